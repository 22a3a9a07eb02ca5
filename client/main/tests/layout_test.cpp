// Every page readable as a user sees it: what `make run` runs
// (first_use_run.h), every page visited and its figures shown, then at the
// first-use size (796 by 568) and enlarged (1280 by 800) the hook's
// "layout" finds nothing a user cannot read: no controls over one another
// but those the client's table allows, no text cut, no name for a caption,
// no character without a glyph, no grid hiding its first row, no legend
// outside its plot. With KAVO_LAYOUT_SHOTS set to a folder, a picture of
// each page at each size goes there (page<n>-<width>x<height>.png); with
// KAVO_LAYOUT_FAULTS set to a file, the faults found are written to it.
#include <QLocalSocket>
#include <QSize>

#include "client/main/tests/first_use_run.h"

namespace first_use {
namespace {

// The hook's answer of n lines after its "ok <n>" line, those n lines.
QStringList AskLines(const QString& sock, const QString& line, QString* first) {
  QLocalSocket s;
  s.connectToServer(sock);
  QStringList out;
  if (!s.waitForConnected(20000)) {
    *first = "error no hook";
    return out;
  }
  s.write((line + "\n").toUtf8());
  s.flush();
  QDeadlineTimer until(60000);
  auto next = [&]() -> QString {
    while (!s.canReadLine() && !until.hasExpired()) s.waitForReadyRead(50);
    return QString::fromUtf8(s.readLine()).trimmed();
  };
  *first = next();
  if (!first->startsWith("ok ")) return out;
  for (int n = first->mid(3).toInt(); n > 0 && !until.hasExpired(); --n) out << next();
  return out;
}

const QSize kSizes[] = {{796, 568}, {1280, 800}};

TEST_F(FirstUseRun, EveryPageIsReadableAtTheFirstUseSizeAndEnlarged) {
  StartAndLogOn();
  if (HasFatalFailure()) return;
  const QString shots = qEnvironmentVariable("KAVO_LAYOUT_SHOTS");
  QFile faultsFile(qEnvironmentVariable("KAVO_LAYOUT_FAULTS"));
  if (!faultsFile.fileName().isEmpty()) {
    ASSERT_TRUE(faultsFile.open(QIODevice::WriteOnly | QIODevice::Text));
  }
  for (const PAGE& pg : Pages()) {
    // The pages before the history ones take longer here (each is laid out
    // and checked at two sizes): the history's records get their own time
    // from the first history page on.
    if (pg.page == 71) history = QDeadlineTimer(kHistoryMs);
    VisitPage(pg);
    for (const QSize& size : kSizes) {
      const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE("page " + std::to_string(pg.page) + " at " + at);
      EXPECT_EQ(Ask(QString("resize %1 %2").arg(size.width()).arg(size.height())), "ok");
      EXPECT_EQ(Ask("get Form_KAVO width"), QString("ok %1").arg(size.width()));
      EXPECT_EQ(Ask("get Form_KAVO height"), QString("ok %1").arg(size.height()));
      QString first;
      const QStringList faults = AskLines(sock, "layout", &first);
      EXPECT_TRUE(first.startsWith("ok ")) << first.toStdString();
      // An overlap placed on purpose is in the client's own table
      // (kavo_automation_layout.cpp); every other fault is one.
      EXPECT_EQ(faults.join("\n").toStdString(), "");
      if (faultsFile.isOpen())
        for (const QString& f : faults) faultsFile.write(QString("%1 %2 %3\n").arg(pg.page).arg(at.c_str(), f).toUtf8());
      if (!shots.isEmpty()) {
        EXPECT_EQ(Ask(QString("grab %1/page%2-%3.png").arg(shots).arg(pg.page).arg(at.c_str())), "ok");
      }
    }
    faultsFile.flush();
  }
}

}  // namespace
}  // namespace first_use
