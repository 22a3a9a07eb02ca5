// The built KAVO program, run as a separate process with a temporary home.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QHash>
#include <QSet>
#include <cmath>

#include "client/main/kavo_timezone.h"

namespace {

QProcessEnvironment Env(const QTemporaryDir& d) {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("HOME", d.path());
  e.insert("XDG_CONFIG_HOME", d.path() + "/config");
  e.insert("XDG_DATA_HOME", d.path() + "/data");
  e.insert("XDG_RUNTIME_DIR", d.path());
  e.insert("KAVO_WINDOWS_DIR", d.path() + "/windows");
  e.insert("QT_QPA_PLATFORM", "offscreen");
  e.insert("TZ", "UTC");
  e.insert("KAVO_DIALOG_AUTOCLOSE_MS", "50");
  return e;
}

QByteArray Read(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Program, UnexpectedExceptionWritesTheCrashLogAndEndsTheClient) {
  QTemporaryDir d;
  QProcess p;
  QProcessEnvironment e = Env(d);
  e.insert("KAVO_TEST_FORCE_EXCEPTION", "1");
  p.setProcessEnvironment(e);
  p.start(QString(KAVO_BIN), {});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 3);
  QByteArray log = Read(d.path() + "/Desktop/KAVO.LOG");
  EXPECT_TRUE(log.contains("==== KAVO Application Error - Version 3.79 - dated 2004/09/29 ====")) << log.constData();
  EXPECT_TRUE(log.contains("Exception: forced test exception"));
  EXPECT_TRUE(log.contains("Call stack:\n  "));
  EXPECT_TRUE(QFile::exists(d.path() + "/windows/KAVO.ini"));  // start-up had finished
}

// A fault (a wild pointer, a stack overflow) writes the same report to the
// crash log as an exception does: title, time, what, call stack.
TEST(Program, AFatalSignalWritesTheCrashLog) {
  for (const char* how : {"segv", "overflow"}) {
    QTemporaryDir d;
    QProcess p;
    QProcessEnvironment e = Env(d);
    e.insert("KAVO_TEST_FORCE_SIGNAL", how);
    // A sanitizer build reports the fault itself.
    e.insert("ASAN_OPTIONS", "handle_segv=0:detect_stack_use_after_return=0");
    p.setProcessEnvironment(e);
    p.start(QString(KAVO_BIN), {});
    ASSERT_TRUE(p.waitForFinished(60000)) << how;
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << how;
    const QByteArray log = Read(d.path() + "/Desktop/KAVO.LOG");
    EXPECT_TRUE(log.contains("==== KAVO Application Error - Version 3.79 - dated 2004/09/29 ====")) << how << log.constData();
    EXPECT_TRUE(log.contains("Exception: Segmentation fault (SIGSEGV)")) << how << log.constData();
    EXPECT_TRUE(QRegularExpression("Date/Time: \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\n").match(log).hasMatch())
        << how << log.constData();
    const QString today = QDateTime::currentDateTimeUtc().toString("yyyy/MM/dd");
    EXPECT_TRUE(log.contains(today.toUtf8()) ||
                log.contains(QDateTime::currentDateTimeUtc().addSecs(-60).toString("yyyy/MM/dd").toUtf8()))
        << how << log.constData();
    EXPECT_TRUE(log.contains("Call stack:\n")) << how;
    EXPECT_TRUE(log.contains("KAVO")) << how;  // frames of the program
  }
}

TEST(Program, AutomationHookAnswersAndCloses) {
  QTemporaryDir d;
  QString sock = d.path() + "/kavo.sock";
  QProcess p;
  QProcessEnvironment e = Env(d);
  e.insert("KAVO_AUTOMATION", sock);
  p.setProcessEnvironment(e);
  p.start(QString(KAVO_BIN), {"zalarms"});
  ASSERT_TRUE(p.waitForStarted(10000));
  auto ask = [&](const QStringList& words) {
    QProcess c;
    c.start(QString(KAVO_AUTOMATE_BIN), QStringList{sock} + words);
    c.waitForFinished(20000);
    return QString::fromUtf8(c.readAllStandardOutput()).trimmed();
  };
  // The hook answers once the window's start-up is done, which on a busy
  // host takes a while: asked as long as the program runs.
  QString page;
  QDeadlineTimer ready(180000);
  while (page != "ok 83" && !ready.hasExpired() && p.state() == QProcess::Running) {
    page = ask({"page"});
    if (page != "ok 83") QThread::msleep(50);
  }
  EXPECT_EQ(page, "ok 83");
  EXPECT_EQ(ask({"get", "Main_Panel_Status", "text"}), "ok  No system defined yet - Add new system on Configure screen");
  EXPECT_EQ(ask({"close"}), "ok");
  // The close saves the settings and ends the program, slowly on a busy host.
  ASSERT_TRUE(p.waitForFinished(180000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(Read(d.path() + "/windows/KAVO.ini").contains("Client Version=Version 3.79 - dated 2004/09/29"));
}


TEST(Program, PrintTargetsAndTheTimeZoneChoiceThroughTheHook) {
  QTemporaryDir d;
  const QString sock = d.path() + "/kavo.sock";
  QProcessEnvironment e = Env(d);
  e.insert("KAVO_AUTOMATION", sock);
  auto ask = [&](const QStringList& words) {
    QProcess c;
    c.start(QString(KAVO_AUTOMATE_BIN), QStringList{sock} + words);
    c.waitForFinished(20000);
    return QString::fromUtf8(c.readAllStandardOutput()).trimmed();
  };
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(e);
    p.start(QString(KAVO_BIN), {});
    if (!p.waitForStarted(10000)) return false;
    // Start-up done: the first start lands on Define Systems (generous for a busy machine).
    QString page;
    for (QDeadlineTimer until(90000); page != "ok 83" && !until.hasExpired();) {
      page = ask({"page"});
      if (page != "ok 83") QThread::msleep(50);
    }
    return page == "ok 83";
  };
  QProcess p;
  ASSERT_TRUE(start(p));
  // Without printers: "Clipboard", and a click puts a picture of the client area's size there.
  EXPECT_EQ(ask({"noprinters"}), "ok");
  EXPECT_EQ(ask({"get", "Main_Button_Print", "text"}), "ok Clipboard");
  EXPECT_EQ(ask({"resize", "900", "640"}), "ok");
  EXPECT_EQ(ask({"click", "Main_Button_Print"}), "ok");
  EXPECT_EQ(ask({"clipboardsize"}), "ok 900 640");
  // A printer that writes PDF: "Send to Printer", one landscape page.
  const QString pdf = d.path() + "/screen.pdf";
  EXPECT_EQ(ask({"printtopdf", pdf}), "ok");
  EXPECT_EQ(ask({"click", "Main_PopupItem_SendToPrinter"}), "ok");
  EXPECT_EQ(ask({"get", "Main_Button_Print", "text"}), "ok Print Screen");
  EXPECT_EQ(ask({"click", "Main_Button_Print"}), "ok");
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess info;
  info.start("pdfinfo", {pdf});
  if (info.waitForFinished(30000) && info.exitCode() == 0) {
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
    QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(out);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
  }
  // A zone button, then "X": [TimeZone] written, and the next start restores it.
  EXPECT_EQ(ask({"press", "Main_Panel_Time", "left"}), "ok");
  EXPECT_EQ(ask({"click", "TZ_RzRadioButton_a05"}), "ok");
  EXPECT_EQ(ask({"click", "TZ_RzButton_Close"}), "ok");
  EXPECT_EQ(ask({"close"}), "ok");
  ASSERT_TRUE(p.waitForFinished(20000));
  const QByteArray ini = Read(d.path() + "/windows/KAVO.ini");
  EXPECT_TRUE(ini.contains("[TimeZone]\r\nList Index=0\r\nSelected=5") || ini.contains("[TimeZone]\nList Index=0\nSelected=5"))
      << ini.constData();
  QProcess again;
  ASSERT_TRUE(start(again));
  EXPECT_EQ(ask({"get", "TZ_RzRadioButton_a05", "checked"}), "ok true");
  EXPECT_EQ(ask({"get", "TZ_RzComboBox_Cities", "currentIndex"}), "ok 0");
  // Without TimeZone.kav the list is the built-in one: each place's offset
  // is the standard offset of a zone of that city in the tz database.
  {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QHash<QString, QSet<int>> all;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
      all[QString::fromLatin1(id).section('/', -1).replace('_', ' ')] << QTimeZone(id).standardTimeOffset(at);
    const QStringList items = ask({"get", "TZ_RzComboBox_Cities", "items"}).mid(3).split('|');
    ASSERT_GT(items.size(), 100);
    EXPECT_EQ(items[0], "  use map below");
    QStringList wrong;
    for (const QString& item : items.mid(1)) {
      double hours = 0;
      if (!KavoTimeZoneItemOffset(item, &hours) ||
          !all.value(item.left(item.size() - 7).trimmed()).contains(int(std::lround(hours * 3600))))
        wrong << item;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
  }
  // The start-up hints sit on the screens' own controls: a control hint, a
  // grid cell hint, an overview button caption.
  EXPECT_EQ(ask({"hinttext", "SO_Chart_TMF"}),
            "ok Chart of TMF Rate\\n\\nLeft-click on bar to get detail\\nRight-click on background to send to Clipboard");
  EXPECT_EQ(ask({"hinttext", "MH_StringAlignGrid", "1", "2"}), "ok Procedure or Function where time was measured");
  EXPECT_EQ(ask({"hinttext", "C_StringAlignGrid_Ascii", "3", "0"}), "ok ASCII Char\\n\\n Right-Click to sort");
  EXPECT_EQ(ask({"captiontext", "SO_SpeedButton_TMF"}), "ok TMF\\nRate");
  // The page hint of the page shown (Define Systems, no items), hidden again by a page switch.
  EXPECT_EQ(ask({"hintenter"}), "ok");
  EXPECT_EQ(ask({"get", "Main_RzPanel_Hint", "visible"}), "ok true");
  EXPECT_EQ(ask({"get", "Main_Label_HintCaption", "text"}), "ok  Configure : Define Systems");
  EXPECT_EQ(ask({"get", "Main_RzListView_Hint", "visible"}), "ok false");
  EXPECT_EQ(ask({"click", "Config_TabSheet_Status"}), "ok");
  EXPECT_EQ(ask({"get", "Main_RzPanel_Hint", "visible"}), "ok false");
  EXPECT_EQ(ask({"hintenter"}), "ok");
  EXPECT_EQ(ask({"get", "Main_Label_HintCaption", "text"}), "ok  Configure : Status");
  EXPECT_EQ(ask({"hintleave"}), "ok");
  EXPECT_EQ(ask({"get", "Main_RzPanel_Hint", "visible"}), "ok false");
  EXPECT_EQ(ask({"close"}), "ok");
  ASSERT_TRUE(again.waitForFinished(20000));
}

}  // namespace
