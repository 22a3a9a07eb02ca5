// The spooler list screens (Spool tab: SS Spooler 224, SC Collector 225, SD
// Device 226, SJ Job 227, SL Loc 228, SP Print 229) and the TCP/IP list
// screens (TCP/IP tab: TPI Process Info 235, TPS Process Status 238, TSI
// Subnet 236, TR Route 237) as one family: each screen is a row of
// KavoSubsysListDefs (request, name boxes and their fields, record size,
// mode) plus its rows in the hint, press and menu tables. The family also
// runs the name-list chain (326: spoolers, collectors, TCP/IP processes)
// that fills the screens' name boxes after each connection.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TForm_KAVO;
class TFrKavoGrid;

// One name box of a screen and the request field it fills.
struct KavoSubsysBox {
  const char* Name;  // "SC_RzComboBox_Spooler"
  int Offset, Width;  // its request field
  bool History;       // remembered (UT_Save_Item_Wild, upper case)
  const char* Hint;
};

// The facts of one list screen.
struct KavoSubsysListDef {
  const char* Code;    // "SC"
  int Page;            // 43
  const char* TabSheet;
  int RequestCode;     // 225
  int RequestLength;   // 257 ("<" included)
  int RecordSize;      // the local reply buffer (454)
  bool Dataset;        // rows in the grid's row dataset (SJ, TPS)
  bool Tcpip;          // the TCP/IP tab (clearing keeps the second box)
  std::vector<KavoSubsysBox> Boxes;  // in the order the screen reads them
};
const std::vector<KavoSubsysListDef>& KavoSubsysListDefs();

// One list screen at run time: its controls and its request state.
struct TKavoSubsysList {
  const KavoSubsysListDef* Def = nullptr;
  QPushButton* Button_Clear = nullptr;
  QCheckBox* CheckBox_AutoUpdate = nullptr;
  QPushButton* RzButton_Connect = nullptr;
  QLabel* RzPanel_Connect = nullptr;
  QLabel* Panel_Out = nullptr;
  QLabel* Panel_Status = nullptr;
  std::vector<QComboBox*> Boxes;
  QMenu* PopupMenu = nullptr;
  // The selections of the last request (trimmed, " *" as "*"), in box order.
  QStringList Names;
  int Option = 15;        // SJ: 15 all users' jobs, 0 the logged-on user's
  int AutoUpdateOff = 1;  // 1 while AutoUpdate is unchecked
  int RecordCount = 0;    // records stored since the first block
  int Requests = 0, Displays = 0;  // counts for tests and the hook
  bool Wired = false;
};

class TKavoSubsysLists : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoSubsysLists(TForm_KAVO& form, QObject* parent = nullptr);
  ~TKavoSubsysLists() override;

  // TKavoScreen.
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  TKavoSubsysList* Screen(const QString& code);
  TFrKavoGrid* Grid(const TKavoSubsysList& s) const;
  QCheckBox* SJ_CheckBox_AllJobs = nullptr;

  // The screen pattern, <X> given by the screen.
  void RzButton_ConnectClick(TKavoSubsysList& s);
  void CheckBox_AutoUpdateClick(TKavoSubsysList& s);
  void Request_List(TKavoSubsysList& s);
  QByteArray BuildRequest(const TKavoSubsysList& s, const QString& id) const;
  void Process_List(TKavoSubsysList& s, const QByteArray& block);
  void Display_KavoGrid(TKavoSubsysList& s);
  void Clear_Screen(TKavoSubsysList& s);
  void SJ_CheckBox_AllJobsClick();
  // The All Users box follows the logon: shown unchecked while a user is
  // logged on, hidden and checked while nobody is.
  void FollowLogon();

  // The name-list chain.
  void Request_SS_Names();
  void Request_SC_Names();
  void Request_TPI_Names();
  void Process_SS_Names(const QByteArray& block);
  void Process_SC_Names(const QByteArray& block);
  void Process_TPI_Names(const QByteArray& block);
  void DropBoxes_Clear_SS();
  void DropBoxes_Load_SS(const QString& name);
  void DropBoxes_Clear_SC();
  void DropBoxes_Load_SC(const QString& name);
  void DropBoxes_Clear_TPI();
  void DropBoxes_Load_TPI(const QString& name);
  static QByteArray NamesRequest(char selector, const QString& id);

  // Mouse handlers of the grids.
  void KavoGridGridMouseDown(TKavoSubsysList& s, Qt::MouseButton button, int x, int y);
  void KavoGridGridMouseMove(TKavoSubsysList& s, int x, int y);
  void OpenMenu(TKavoSubsysList& s, int row);
  // The trimmed text of a data cell by column id ("" outside the grid).
  QString CellText(const TKavoSubsysList& s, int row, int id) const;
  static int Popup_Row, Popup_TopRow;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Create(TKavoSubsysList& s);
  void WireGrid(TKavoSubsysList& s, TFrKavoGrid* frame);
  void MenuItemClick(TKavoSubsysList& s, int item);
  void Chain(void (TKavoSubsysLists::*next)());
  QStringList SpoolerBoxes() const;
  TForm_KAVO& F;
  std::vector<std::unique_ptr<TKavoSubsysList>> screens_;
  QString names_id_[3];
};

// Makes the family and puts it into the page registry ("SubSysLists").
TKavoSubsysLists* KavoSubsysLists_Install(TForm_KAVO& form);
