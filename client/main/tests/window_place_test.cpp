// The main window's place and size as the built KAVO program shows them: a
// first start with an empty settings folder, its close, a second start on
// the file the close wrote and its close. Under the offscreen platform, on
// an X display of 1600 by 1000 pixels (Xvfb), and there with a window
// manager's frame (openbox).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "client/platform/kavo_ini.h"

namespace {

struct Bounds {
  int left = -1, top = -1, height = -1, width = -1;
  QString state;
  bool operator==(const Bounds&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Bounds& b) {
  return o << b.state.toStdString() << " left " << b.left << " top " << b.top << " height " << b.height << " width "
           << b.width;
}

class Client {
 public:
  explicit Client(const QTemporaryDir& home, const QString& display) : sock_(home.path() + "/kavo.sock") {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", home.path());
    e.insert("XDG_CONFIG_HOME", home.path() + "/config");
    e.insert("XDG_DATA_HOME", home.path() + "/data");
    e.insert("XDG_RUNTIME_DIR", home.path());
    e.insert("KAVO_WINDOWS_DIR", home.path() + "/windows");
    e.insert("KAVO_AUTOMATION", sock_);
    e.insert("KAVO_DIALOG_AUTOCLOSE_MS", "50");
    e.insert("TZ", "UTC");
    e.remove("QT_SCALE_FACTOR");
    if (display.isEmpty()) {
      e.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      e.insert("QT_QPA_PLATFORM", "xcb");
      e.insert("DISPLAY", display);
    }
    p_.setProcessEnvironment(e);
    p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }

  // Starts the program and waits for the end of its start-up: without a
  // system it lands on Define Systems (generous for a busy machine).
  bool Start() {
    p_.start(QString(KAVO_BIN), {});
    if (!p_.waitForStarted(10000)) return false;
    QString page;
    for (QDeadlineTimer until(90000); page != "ok 83" && !until.hasExpired();) {
      page = Ask({"page"});
      if (page != "ok 83") QThread::msleep(50);
    }
    return page == "ok 83";
  }

  QString Ask(const QStringList& words) {
    QProcess c;
    c.start(QString(KAVO_AUTOMATE_BIN), QStringList{sock_} + words);
    c.waitForFinished(20000);
    return QString::fromUtf8(c.readAllStandardOutput()).trimmed();
  }

  int Int(const QString& property) {
    const QString a = Ask({"get", "Form_KAVO", property});
    bool ok = false;
    const int v = a.startsWith("ok ") ? a.mid(3).toInt(&ok) : 0;
    return ok ? v : -99999;
  }

  // The window as the settings file measures it: the place of its frame on
  // the desktop and the size of the window itself.
  Bounds Window() {
    Bounds b{Int("x"), Int("y"), Int("height"), Int("width"), {}};
    b.state = Ask({"get", "Form_KAVO", "maximized"}) == "ok true" ? "MAXIMIZED" : "NORMAL";
    return b;
  }

  bool Close() { return Ask({"close"}) == "ok" && p_.waitForFinished(30000) && p_.exitCode() == 0; }

  ~Client() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(10000);
    }
  }

 private:
  QString sock_;
  QProcess p_;
};

Bounds Written(const QString& ini_path) {
  TKavoIni ini(ini_path);
  const QString us = "User Settings";
  return {ini.ReadInteger(us, "WindowLeft", -1), ini.ReadInteger(us, "WindowTop", -1),
          ini.ReadInteger(us, "WindowHeight", -1), ini.ReadInteger(us, "WindowWidth", -1),
          ini.ReadString(us, "WindowState")};
}

// An X display of 1600 by 1000 pixels (Xvfb), optionally with a window
// manager that frames the windows (openbox), for the life of the object.
class XDisplay {
 public:
  explicit XDisplay(bool framed) {
    x_.setProcessChannelMode(QProcess::SeparateChannels);
    x_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1600x1000x24"});
    if (!x_.waitForStarted(10000)) {
      error_ = "Xvfb (package xvfb) does not start";
      return;
    }
    QByteArray number;
    for (QDeadlineTimer until(30000); !number.contains('\n') && !until.hasExpired();)
      if (x_.waitForReadyRead(500)) number += x_.readAllStandardOutput();
    if (!number.contains('\n')) {
      error_ = "Xvfb gives no display: " + QString::fromLocal8Bit(x_.readAllStandardError());
      return;
    }
    name_ = ":" + QString::fromLatin1(number.trimmed());
    if (!framed) return;
    // The manager's own settings (none: its built-in ones) in a folder of
    // its own; it says when it manages the display.
    const QString ready = home_.path() + "/ready";
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", name_);
    e.insert("HOME", home_.path());
    e.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    wm_.setProcessEnvironment(e);
    wm_.setProcessChannelMode(QProcess::ForwardedChannels);
    wm_.start("openbox", {"--sm-disable", "--startup", "touch " + ready});
    if (!wm_.waitForStarted(10000)) {
      error_ = "openbox (package openbox) does not start";
      return;
    }
    for (QDeadlineTimer until(30000); !QFile::exists(ready) && !until.hasExpired();) QThread::msleep(50);
    if (!QFile::exists(ready)) error_ = "openbox does not start managing the display";
  }
  ~XDisplay() {
    for (QProcess* p : {&wm_, &x_})
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(10000)) p->kill();
        p->waitForFinished(10000);
      }
  }
  const QString& Name() const { return name_; }
  const QString& Error() const { return error_; }

 private:
  QTemporaryDir home_;
  QProcess x_, wm_;
  QString name_, error_;
};

// Starts the program on the settings folder of `home` and closes it, `starts`
// times: each time the window opens with `bounds` and the close writes them.
// The hook's picture of the window has the window's size.
void StartAndClose(const QTemporaryDir& home, const QString& display, const Bounds& bounds, int starts) {
  const QString ini = home.path() + "/windows/KAVO.ini";
  for (int start = 1; start <= starts; ++start) {
    SCOPED_TRACE(QFile::exists(ini) ? "a start on the file the last close wrote" : "a first start, no settings file");
    Client c(home, display);
    ASSERT_TRUE(c.Start());
    EXPECT_EQ(c.Window(), bounds);
    const QString shot = home.path() + "/window" + QString::number(start) + ".png";
    ASSERT_EQ(c.Ask({"grab", shot}), "ok");
    const QImage picture(shot);
    EXPECT_EQ(picture.width(), bounds.width);
    EXPECT_EQ(picture.height(), bounds.height);
    ASSERT_TRUE(c.Close());
    EXPECT_EQ(Written(ini), bounds);
  }
}

const Bounds kFirstUse{0, 0, 568, 796, "NORMAL"};

TEST(WindowPlace, FirstUseAtTheTopLeftAndTheCloseWritesItBack) {
  QTemporaryDir home;
  StartAndClose(home, QString(), kFirstUse, 2);
}

// On a real X display larger than the window (no window manager): the
// window is not centred.
TEST(WindowPlace, FirstUseAtTheTopLeftOfA1600By1000Display) {
  XDisplay x(false);
  ASSERT_TRUE(x.Error().isEmpty()) << x.Error().toStdString();
  QTemporaryDir home;
  StartAndClose(home, x.Name(), kFirstUse, 2);
}

// With a window manager's frame: the place is the frame's and the size the
// window's own, and starts and closes leave both where they were (the
// frame does not push the window down and left a frame's width each time).
TEST(WindowPlace, AFramedWindowKeepsItsPlaceAndSizeOverStartsAndCloses) {
  XDisplay x(true);
  ASSERT_TRUE(x.Error().isEmpty()) << x.Error().toStdString();
  QTemporaryDir home;
  StartAndClose(home, x.Name(), kFirstUse, 2);
  const QString ini = home.path() + "/windows/KAVO.ini";
  {
    TKavoIni file(ini);
    ASSERT_TRUE(file.WriteInteger("User Settings", "WindowLeft", 300));
    ASSERT_TRUE(file.WriteInteger("User Settings", "WindowTop", 200));
    ASSERT_TRUE(file.WriteInteger("User Settings", "WindowWidth", 900));
    ASSERT_TRUE(file.WriteInteger("User Settings", "WindowHeight", 640));
  }
  StartAndClose(home, x.Name(), {300, 200, 640, 900, "NORMAL"}, 2);
}

}  // namespace
