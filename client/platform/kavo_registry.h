// A small key/value store in place of the Windows registry, and the auto-start
// entries that the "Run" key stands for.
//
// Each root is one profile file: the current user's is
// $XDG_CONFIG_HOME/kavo/registry.ini, the machine's /etc/xdg/kavo/registry.ini
// (KAVO_REGISTRY_FILE and KAVO_SYSTEM_REGISTRY_FILE put them elsewhere, for
// tests). A key path ("\SOFTWARE\Greymarsh Systems\ssKAVO") is a section, a
// value a "name=data" line of it. Key paths and value names are matched without
// regard to case, as on Windows.
//
// The key "\SOFTWARE\Microsoft\Windows\CurrentVersion\Run" is not kept in the
// file: its one value is the program's XDG auto-start entry kavo-client.desktop
// in $XDG_CONFIG_HOME/autostart (user) or /etc/xdg/autostart (machine), or the
// folders KAVO_USER_AUTOSTART_DIR and KAVO_SYSTEM_AUTOSTART_DIR name. The
// value's name and data are kept in the entry as X-KAVO-Name and X-KAVO-Run,
// and Exec= is the data as a properly quoted command line. A write of another
// value name replaces the entry (one entry per root).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TKavoIni;

enum class KavoRegRoot { CurrentUser, LocalMachine };

class TKavoRegistry {
 public:
  explicit TKavoRegistry(KavoRegRoot root = KavoRegRoot::CurrentUser);
  ~TKavoRegistry();

  static QString FileFor(KavoRegRoot root);
  static QString AutoStartDirFor(KavoRegRoot root);
  static const QString& RunKey();
  // A key path or value name the store can hold (no line end, no ']' in a
  // key, no '=' in a value name, not empty).
  static bool ValidKey(const QString& key);
  static bool ValidValueName(const QString& name);

  KavoRegRoot Root() const { return root_; }
  // Opens a key: false when it does not exist and may not be created, or when
  // a key to be created cannot be written (no rights on the file or folder).
  bool OpenKey(const QString& key, bool can_create);
  // Opens an existing key for reading only.
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  bool KeyExists(const QString& key) const;

  bool ValueExists(const QString& name) const;
  QString ReadString(const QString& name) const;  // empty when missing
  // False when no key is open, the key was opened read-only, the name or the
  // data cannot be held (a line end) or the file cannot be written.
  bool WriteString(const QString& name, const QString& data);
  bool DeleteValue(const QString& name);
  QStringList ValueNames() const;

 private:
  bool IsRun() const;
  TKavoIni& Ini() const;
  bool Writable() const;

  KavoRegRoot root_;
  QString key_;
  bool open_ = false, read_only_ = false;
  mutable std::unique_ptr<TKavoIni> ini_;
};

// The auto-start entry of one root (the value of the "Run" key).
namespace KavoAutoStart {
QString EntryPath(KavoRegRoot root);
// The command line of Exec= for data of the form "exe" "folder": every
// argument in double quotes with ", `, $ and \ escaped, then the desktop
// entry's own escapes (\\ and %%).
QString ExecLine(const QString& data);
}  // namespace KavoAutoStart
