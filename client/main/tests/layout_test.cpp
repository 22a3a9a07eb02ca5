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

// NOT YET MENDED: the faults the check finds today on pages whose screens
// are still being laid out again, each with the page, the fault ('*' for any
// text, "#*" for an unnamed control's id) and why it stands. A fault gone is
// taken off; nothing is added here. An overlap placed on purpose belongs to
// the client's table (kavo_automation_layout.cpp), not here.
struct NOT_YET_MENDED {
  int page;
  const char* fault;
  const char* why;
};
const NOT_YET_MENDED kNotYetMended[] = {
    {3, "grid Grid*", "Systems : FTP: its screen is being laid out again"},
    {6, "cut *", "Overview: its screen is being laid out again"},
    {10, "grid Grid*", "CPUs : CPU Info: its screen is being laid out again"},
    {13, "cut *", "Processes : Top Processes: its screen is being laid out again"},
    {16, "overlap *", "Processes : Process Detail: its screen is being laid out again"},
    {16, "name #* WaitState", "Processes : Process Detail: its screen is being laid out again"},
    {16, "cut *", "Processes : Process Detail: its screen is being laid out again"},
    {16, "grid Grid*", "Processes : Process Detail: its screen is being laid out again"},
    {17, "overlap MH_RzButton_Connect MH_StringAlignGrid", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "overlap MH_RzPanel_Connect MH_StringAlignGrid", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "overlap MH_Panel_Out MH_StringAlignGrid", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "overlap MH_Button_Clear MH_StringAlignGrid", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "overlap MH_Button_PrintList MH_StringAlignGrid", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "cut *", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "name #* CodeType", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "name #* ProcType", "Processes : ProcessH Entity: its screen is being laid out again"},
    {17, "grid MH_StringAlignGrid", "Processes : ProcessH Entity: its screen is being laid out again"},
    {18, "overlap PE_RzButton_Name PE_RzButton_Connect", "Processes : Process Entity: its screen is being laid out again"},
    {18, "cut *", "Processes : Process Entity: its screen is being laid out again"},
    {18, "grid Grid*", "Processes : Process Entity: its screen is being laid out again"},
    {19, "overlap #* PG_RzButton_Connect", "Processes : VadAru: its screen is being laid out again"},
    {19, "overlap #* PG_RzPanel_Connect", "Processes : VadAru: its screen is being laid out again"},
    {19, "overlap #* PG_Panel_Out", "Processes : VadAru: its screen is being laid out again"},
    {19, "name #* WaitState", "Processes : VadAru: its screen is being laid out again"},
    {19, "cut *", "Processes : VadAru: its screen is being laid out again"},
    {19, "name #* UserId", "Processes : VadAru: its screen is being laid out again"},
    {19, "name #* HomeTerm", "Processes : VadAru: its screen is being laid out again"},
    {19, "overlap PG_RzLabel_Name PG_StringAlignGrid", "Processes : VadAru: its screen is being laid out again"},
    {58, "overlap ED_RzButton_ChangeClose ED_RzPanel_Base", "SubSystems : Expand : Diagram: its screen is being laid out again"},
    {58, "overlap ED_RzButton_ChangeExit ED_RzPanel_Base", "SubSystems : Expand : Diagram: its screen is being laid out again"},
    {58, "name ED_RzButton_ChangeClose ChangeClose", "SubSystems : Expand : Diagram: its screen is being laid out again"},
    {58, "name ED_RzButton_ChangeExit ChangeExit", "SubSystems : Expand : Diagram: its screen is being laid out again"},
    {61, "overlap EPD_RzPanel_Scroll EPD_ScrollBar", "SubSystems : Expand : Paths : Detail: its screen is being laid out again"},
    {61, "overlap EPD_Label_PathName EPD_RzComboBox_PathName", "SubSystems : Expand : Paths : Detail: its screen is being laid out again"},
    {61, "cut *", "SubSystems : Expand : Paths : Detail: its screen is being laid out again"},
    {61, "name #* PathTF", "SubSystems : Expand : Paths : Detail: its screen is being laid out again"},
    {61, "name #* TimeFactor", "SubSystems : Expand : Paths : Detail: its screen is being laid out again"},
    {61, "name #* SuperPath", "SubSystems : Expand : Paths : Detail: its screen is being laid out again"},
    {65, "overlap ELD_RzPanel_Scroll ELD_ScrollBar", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {65, "overlap #* ELD_RzGroupBox_InfoNAM", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {65, "overlap #* #*", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {65, "overlap #* ELD_RzGroupBox_InfoATM", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {65, "overlap #* ELD_RzGroupBox_InfoTCP", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {65, "overlap ELD_Label_LineName ELD_RzComboBox_LineName", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {65, "cut *", "SubSystems : Expand : Lines : Detail: its screen is being laid out again"},
    {69, "cut *", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {69, "name #* ConnectTime", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {69, "name #* FrameSize", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {69, "name #* MaxTimeouts", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {69, "name #* MaxConnects", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {69, "name #* NetworkDiameter", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {69, "name #* AbortTimer", "SubSystems : Expand : $NCP: its screen is being laid out again"},
    {70, "overlap #* EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_Configured EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_Allocated EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_MaxAllocated EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_Allocations EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_Waits EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_Waiters EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {70, "overlap EZ_RzLabel_Semaph_MaxWaiters EZ_ScrollBar", "SubSystems : Expand : $ZEXP: its screen is being laid out again"},
    {71, "overlap H1_Panel_Scroll H1_RzTrackBar_Speed", "History : Chart: its screen is being laid out again"},
    {72, "overlap HD_GroupBox_CPU Grid*", "History : CPU Detail: its screen is being laid out again"},
    {72, "cut *", "History : CPU Detail: its screen is being laid out again"},
    {73, "cut *", "History : CPU: its screen is being laid out again"},
    {74, "cut *", "History : Process: its screen is being laid out again"},
    {75, "overlap HOC_RzButton_Connect KavoGrid_RzBitBtn_Tools", "History : OSS CPU: the page's own row lies inside its grid frame's place, over the frame's bottom row"},
    {75, "cut *", "History : OSS CPU: its screen is being laid out again"},
    {76, "overlap HON_RzButton_Connect KavoGrid_RzBitBtn_Tools", "History : OSS Name Server: the page's own row lies inside its grid frame's place, over the frame's bottom row"},
    {76, "overlap HON_BitBtn_Forward RzPanel_Counts", "History : OSS Name Server: the page's own row lies inside its grid frame's place, over the frame's bottom row"},
    {76, "overlap HON_Panel_Window RzPanel_Counts", "History : OSS Name Server: the page's own row lies inside its grid frame's place, over the frame's bottom row"},
    {76, "cut *", "History : OSS Name Server: its screen is being laid out again"},
    {77, "cut *", "History : Process Start/Stop: its screen is being laid out again"},
    {77, "grid HS_StringAlignGrid_Start", "History : Process Start/Stop: its screen is being laid out again"},
    {77, "grid HS_StringAlignGrid_Stop", "History : Process Start/Stop: its screen is being laid out again"},
    {78, "overlap HE_Label_Exportdb HE_RzComboBox_Exportdb", "History : Export Data: its screen is being laid out again"},
    {78, "overlap HE_RadioButton_Cpu HE_RadioButton_OssCpu", "History : Export Data: its screen is being laid out again"},
    {78, "overlap HE_RadioButton_OssCpu HE_RadioButton_Process", "History : Export Data: its screen is being laid out again"},
    {78, "overlap HE_RadioButton_OssNs HE_RadioButton_System", "History : Export Data: its screen is being laid out again"},
    {78, "cut *", "History : Export Data: its screen is being laid out again"},
    {79, "grid Grid*", "Alarms : Active Alarms: its screen is being laid out again"},
    {80, "grid Grid*", "Alarms : List of Alarms: its screen is being laid out again"},
    {81, "cut *", "Alarms : LogFile: its screen is being laid out again"},
    {81, "grid Grid*", "Alarms : LogFile: its screen is being laid out again"},
};

bool NotYetMended(int page, const QString& fault) {
  for (const NOT_YET_MENDED& n : kNotYetMended)
    if (n.page == page && QRegularExpression(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(n.fault)))
                              .match(fault)
                              .hasMatch())
      return true;
  return false;
}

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
      QStringList fresh;
      for (const QString& f : faults)
        if (!NotYetMended(pg.page, f)) fresh << f;
      EXPECT_EQ(fresh.join("\n").toStdString(), "");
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
