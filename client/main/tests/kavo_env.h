// A temporary home for one window test: HOME, the XDG folders and the
// Windows-folder stand-in point into a fresh temporary folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/main/kavo_form.h"

struct KavoHome {
  QTemporaryDir dir;
  KavoHome() {
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    qputenv("KAVO_WINDOWS_DIR", (dir.path() + "/windows").toUtf8());
    qputenv("TZ", "UTC");
  }
  QString Path(const QString& rel) const { return dir.path() + "/" + rel; }
  QString Windows() const { return Path("windows/"); }
  QString Desktop() const { return Path("Desktop/"); }
  static QByteArray Read(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& p, const QByteArray& d) {
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(d);
  }
};

// Builds the window and runs its start-up as the first activation does.
inline std::unique_ptr<TForm_KAVO> StartKavo(const QStringList& args = {}) {
  auto f = std::make_unique<TForm_KAVO>(args);
  f->ShowMessage = [p = f.get()](const QString&, const QString& t) { p->setProperty("kavoShown", t); };
  f->G_Activated = true;
  f->Main();
  return f;
}
