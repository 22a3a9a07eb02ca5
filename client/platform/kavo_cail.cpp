// The 6530 emulation control's registration, in place of the Windows class
// entries: the control module act6530x.ocx is a shared object of this project
// in the folder "Cail/" beside the program.
#include "client/platform/kavo_cail.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/platform/kavo_registry.h"

namespace {

// Keys are passed relative to the class entries, so reading and writing share this one prefix:
// "A\B" becomes "\SOFTWARE\Classes\A\B".
QString ClassesKey(const QString& key) { return "\\SOFTWARE\\Classes\\" + key; }

// A mode of 0755 passes and 0775 fails, since either write bit, group or others, is enough to
// refuse. A path that cannot be examined is refused too.
bool NotWritableByOthers(const QString& path, QString* why) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    if (why) *why = path + " cannot be read";
    return false;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    if (why) *why = path + " is writable by others";
    return false;
  }
  return true;
}

// The module loaded with the checks; closed by the destructor.
class Module {
 public:
  // The checks come first because dlopen already runs the module's initializers. Every failure
  // leaves h_ null, and Symbol() then answers null. RTLD_NOW makes an unresolved function fail
  // here instead of at its first call.
  Module(const QString& path, const QString& folder, QString* why) {
    if (!KavoCailModuleSafe(path, folder, why)) return;
    h_ = ::dlopen(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h_ && why) *why = QString::fromLocal8Bit(::dlerror());
  }
  // Pointers got through Symbol(), and texts that lie in the module, must not be used after this.
  ~Module() {
    if (h_) ::dlclose(h_);
  }
  bool Loaded() const { return h_ != nullptr; }
  void* Symbol(const char* name) const { return h_ ? ::dlsym(h_, name) : nullptr; }

 private:
  void* h_ = nullptr;
};

}  // namespace

// "4, 0, 0, 12" loses its blanks, its last three characters are ",12", and the part after the
// comma gives 12. For "1,0,0,5" they are "0,5", which gives 5.
int KavoCailVersionFromText(const QString& text) {
  QString v = text;
  v.remove(' ');
  const QString last = v.right(3);
  const int c = last.indexOf(',');
  bool ok = false;
  const int n = (c >= 0 ? last.mid(c + 1) : last).toInt(&ok);
  return ok ? n : -1;
}

// A value that exists but is empty under the user's entries still hides the machine's value.
QString KavoClassesRead(const QString& key, const QString& name) {
  for (KavoRegRoot root : {KavoRegRoot::CurrentUser, KavoRegRoot::LocalMachine}) {
    TKavoRegistry r(root);
    if (r.OpenKeyReadOnly(ClassesKey(key)) && r.ValueExists(name)) return r.ReadString(name);
  }
  return {};
}

// Only the user's entries are written; KavoClassesRead looks there first.
bool KavoClassesWrite(const QString& key, const QString& name, const QString& data) {
  TKavoRegistry r(KavoRegRoot::CurrentUser);
  return r.OpenKey(ClassesKey(key), true) && r.WriteString(name, data);
}

bool KavoCailModuleSafe(const QString& module, const QString& control_folder, QString* why) {
  const QFileInfo m(module), f(control_folder);
  if (!m.isAbsolute() || !f.isAbsolute()) {
    if (why) *why = "not an absolute path";
    return false;
  }
  if (!m.isFile()) {
    if (why) *why = module + " is not a file";
    return false;
  }
  // Canonical paths resolve symbolic links, so a link in the folder that points to a module
  // elsewhere is refused, as is a module in a subfolder. A missing folder gives an empty dir.
  const QString dir = QDir(f.absoluteFilePath()).canonicalPath(), in = QFileInfo(m.canonicalFilePath()).absolutePath();
  if (dir.isEmpty() || in != dir) {
    if (why) *why = module + " is not in " + control_folder;
    return false;
  }
  // The folder is checked as well, because whoever may write it could replace a file that is
  // itself read-only.
  return NotWritableByOthers(dir, why) && NotWritableByOthers(m.canonicalFilePath(), why);
}

int UT_CailInstalledVersion(const QString& control_folder) {
  const QString path = KavoClassesRead(kKavoCailClassKey);
  if (path.isEmpty() || !QFileInfo(path).isFile()) return -1;
  // The version text is the module's answer: only our own folder's module is asked.
  Module m(path, control_folder, nullptr);
  using VersionFn = const char* (*)();
  auto fn = reinterpret_cast<VersionFn>(m.Symbol("KavoCailFileVersion"));
  if (!fn) return -1;
  const char* text = fn();
  // The text is parsed before m is destroyed, while the module's memory is still mapped.
  return text ? KavoCailVersionFromText(QString::fromLatin1(text)) : -1;
}

KavoCailState KavoCailValidate(const QString& control_folder, int* version, QString* why) {
  int v = UT_CailInstalledVersion(control_folder);
  if (version) *version = v;
  // A version such as 120 parses well but falls outside the range, so registration is tried again.
  if (v >= 0 && v <= 99) return KavoCailState::Registered;
  const QString module = QDir(control_folder).absoluteFilePath(kKavoCailModule);
  if (!QFileInfo::exists(module)) return KavoCailState::NoModule;
  {
    // This inner block closes the module before the version is read again below.
    Module m(module, control_folder, why);
    if (!m.Loaded()) return KavoCailState::RegisterFailed;
    using RegisterFn = long (*)();
    auto fn = reinterpret_cast<RegisterFn>(m.Symbol("DllRegisterServer"));
    if (!fn) {
      if (why) *why = "no DllRegisterServer";
      return KavoCailState::RegisterFailed;
    }
    const long rc = fn();
    if (rc != 0) {
      if (why) *why = QString("DllRegisterServer answered %1").arg(rc);
      return KavoCailState::RegisterFailed;
    }
  }
  // The entry just written is read back. The result stays RegisteredNow even when this gives -1.
  v = UT_CailInstalledVersion(control_folder);
  if (version) *version = v;
  return KavoCailState::RegisteredNow;
}
