// The configuration screen's "Status" page (page 82): the connected
// server's configuration and state from request 300 on its inner tabs
// "Server Info 1" and "Server Info 2", the history fill bar, and the change
// of a history database's maximum extents (request 307).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "client/main/kavo_screen.h"
#include "server/wire/layouts/wire_layouts.h"

class QLabel;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QGroupBox;
class TForm_KAVO;

// How a field of the 300 reply is shown.
enum class KavoCnfFormat { Trim, TrimZero, TrimZeroComma, Char, DateTime };

// A field of the 300 reply at its offset (from the message's start).
struct KavoCnfField {
  const char* Panel;  // the value panel's name
  const char* Caption;
  const char* Group;  // "Priorities", "Flags", "System", "Versions / Info"
  int Offset;
  int Width;
  KavoCnfFormat Format;
};
extern const std::vector<KavoCnfField> kKavoCnfFields;

// A field's text as its panel shows it (TrimZero and TrimZeroComma values
// with one blank after them); fields past the reply's end are empty.
QString KavoCnfText(const QByteArray& reply, int offset, int width, KavoCnfFormat format);

// The history grid's fill: the per cent of current of max size (both with
// blanks and commas dropped); -1 when either is empty or max is not above 0.
int KavoHistoryFullPercent(const QString& current, const QString& max);

// Request 307: set the maximum extents of a history database file. The name
// is trimmed and loses a final "."; the number is held to 16 to 978.
QByteArray KavoRequest307(const QString& id, const QString& file, int extents);

class TKavoConfigStatusScreen final : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  static constexpr int kReplyLength = L300::LENGTH;
  explicit TKavoConfigStatusScreen(TForm_KAVO& f);
  void Create(QWidget* page_frame) override;
  void Clear(const QString& code, const QStringList& args) override;
  bool eventFilter(QObject* o, QEvent* e) override;

  void Request_SC1();
  void Process_SC1(const QByteArray& reply);
  void Display_SC1_Screen();
  // The handshake's system panels and the threads panels of the last 207 reply.
  void Display_System_Info();
  void Display_Threads();
  void Clear_Screen_C();
  void Request_FFAH();
  void Process_FFAH(const QByteArray& reply);
  // The history grid's handlers.
  void C_StringAlignGrid_HistoryMouseMove(int row, int col);
  void C_StringAlignGrid_HistoryMouseDown(int row, int col, const QPoint& global);
  void C_PopupItem_SetMaxExtentsClick();

  // "Save Config Info to File": the save dialog, then request 300; the
  // report is written after the next good reply.
  void C_Button_ExportInfoClick();
  // Writes the report to ReportFile; false, with "Data Export Failed"
  // shown, when it could not be written (an earlier report stays).
  bool Export_ServerInfo();
  // The save dialog (title, folder, file name, filter): the chosen file,
  // empty when cancelled; QFileDialog when not set.
  std::function<QString(const QString& title, const QString& folder, const QString& name, const QString& filter)>
      ChooseReportFile;
  QString ReportFile;
  bool ReportRequested = false;
  QString ReportOutcome;       // "written <file>" or the failure's text
  QString OriginalShortDate;   // the locale's short date format at start

  const QByteArray& Record() const { return record_; }
  const QString& AlterFile() const { return alter_file_; }

  QTabWidget* C_PageControl_ServerInfo = nullptr;
  QPushButton *C_RzButton_Update = nullptr, *C_Button_ExportInfo = nullptr;
  QLabel *C_RzPanel_Connect = nullptr, *C_Panel_ServerInfoOut = nullptr, *C_Panel_ServerStatus = nullptr;
  QLabel* C_Panel_JQTCPName = nullptr;
  QTableWidget *C_StringAlignGrid_TCPIP = nullptr, *C_StringAlignGrid_Spooler = nullptr,
               *C_StringAlignGrid_SpoolerPlus = nullptr, *C_StringAlignGrid_History = nullptr;
  QGroupBox* C_RzGroupBox_History = nullptr;
  QMenu* C_PopupMenu = nullptr;
  QAction* C_PopupItem_SetMaxExtents = nullptr;

 private:
  QLabel* Panel(const QString& name) const;
  void ShowLogonTabs(bool logons_allowed);
  TForm_KAVO& f_;
  QByteArray record_;
  QString id_sc1_, id_ffah_;
  QString alter_file_;
  int alter_row_ = 0;
  std::vector<QLabel*> panels_;
};
