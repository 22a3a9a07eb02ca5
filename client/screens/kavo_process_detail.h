// The Process Detail screen (page 16, family "ProcessDetail"): one process in
// depth. Its header from the one-process status (217), the Measure process
// entity counters (325) on five entity pages or, in the Simple View, as 24
// counters, and the sub-grids of what the process does with files: the
// files it has open (MPFE, 323), the processes that have it open (MPFE2),
// its disk opens (MPDO, 322), its SQL statements (MPSQS, 324) and, for a
// disk process, the disk it serves (MPDE, 320); the Simple View has one grid
// (MPSFE). Every stream repeats itself every "Refresh Rate" seconds.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_list_screen.h"
#include "server/wire/layouts/wire_layouts.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class TKavoFilesScreens;
class TKavoStdRequests;

// How a field of the two replies is shown in its label.
enum class KavoMpConv {
  T,           // the text, trimmed
  Z,           // leading zeros removed
  ZC,          // as Z, the digits grouped by three with ","
  ZPct,        // Z and "%"
  ZPctBlank,   // Z and "%", the label empty when the field is blank
  ZCPctBlank,  // ZC and "%", the label empty when the field is blank
  AsIs,        // the characters as they stand
  First,       // the first character
  DateTime,    // YYYY/MM/DD HH:MM:SS, empty when the stamp begins with a blank
  CpuPin,      // the ancestor CPU (field) "," its PIN (the next 5 bytes); empty when the CPU is blank
};

// One label of the 325 tables: the rated field and the raw field with their
// conversions (raw null: the same field either way).
struct KavoMpCounter {
  const char* Page;     // the entity tab sheet's caption
  const char* Caption;  // the caption beside the value
  const char* Stem;     // MP_RzLabel_<Stem> (and MPS_RzLabel_<Stem> in the Simple View)
  const WIRE_FIELD* Rated;
  KavoMpConv RatedConv;
  const WIRE_FIELD* Raw;
  KavoMpConv RawConv;
  bool Simple;          // also one of the Simple View's 24 counters
  const char* Label = nullptr;  // the label's name when it is not MP_RzLabel_<Stem>
};
const std::vector<KavoMpCounter>& KavoMpCounters();

// One label of the 217 table that a plain conversion fills.
struct KavoMpHeaderField {
  const char* Label;
  const WIRE_FIELD* Field;
  KavoMpConv Conv;
  bool FullOnly;  // the full view only
};
const std::vector<KavoMpHeaderField>& KavoMpHeaderFields();

// A field of a reply block shown by its conversion (a block shorter than the
// field reads as blanks; a number field that holds no number shows empty).
QString KavoMpShow(const QByteArray& rec, const WIRE_FIELD& f, KavoMpConv conv);
// A field of a block (a block shorter than the field reads as blanks) and a
// server text with its control characters made blanks.
QByteArray KavoMpFieldBytes(const QByteArray& rec, int off, int w);
QString KavoMpPlain(QString s);

class TKavoProcessDetailScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoProcessDetailScreen(TForm_KAVO& form, TKavoStdRequests& std_req, TKavoFilesScreens* files,
                           QObject* parent = nullptr);
  ~TKavoProcessDetailScreen() override;

  // TKavoScreen.
  void BeforeTabs(int page) override;
  void Enter(int page) override;
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;
  void SystemChanged() override;
  void Resized(const QString& routine) override;

  // One sub-grid: a list screen of the framework on its tab with the
  // process's name, no Request button of its own.
  struct SubGrid {
    const char* Code;      // grid code ("MPFE")
    const char* Record;    // its request record ("MP_SS" for MPSQS)
    const char* Caption;   // tab caption
    int RequestCode;
    int SortCol;
    bool OpenList;         // the open-list name ("$* (name)" unless a disk process)
    bool Simple;           // the Simple View's grid
    TKavoListScreen* List = nullptr;
    QWidget* Sheet = nullptr;
    QCheckBox* GetIt = nullptr;
    QPushButton* NoFilter = nullptr;
    bool Requested = false;
    bool Continue_Errs = false;
  };
  std::vector<SubGrid> Subs;
  SubGrid* Sub(const QString& code);

  // Controls.
  QWidget* Page = nullptr;
  QComboBox* MP_RzComboBox_Name = nullptr;
  QPushButton *MP_RzButton_Connect = nullptr, *MP_Button_Clear = nullptr, *MP_Button_Config = nullptr,
              *MP_BitBtn_Resize = nullptr, *MP_RzButton_Exit = nullptr, *MP_RzButton_Cancel = nullptr;
  QLabel *MP_RzPanel_Connect = nullptr, *MP_Panel_Out = nullptr, *MP_Panel_Status = nullptr;
  QFrame* MP_RzPanel_Config = nullptr;
  QCheckBox *MP_RzCheckBox_Simple = nullptr, *MP_RzCheckBox_AllRecs = nullptr, *MP_RzCheckBox_Continue = nullptr,
            *MP_RzCheckBox_Rated = nullptr;
  QGroupBox *MP_GroupBox1 = nullptr, *MP_GroupBox_ProcessEntity = nullptr, *MP_GroupBox_Simple = nullptr;
  QTabWidget *MP_dxPageControl_Process = nullptr, *MP_dxPageControl_Files = nullptr;
  QFrame *MP_RzPanel_Complex = nullptr, *MP_RzPanel_Simple = nullptr;
  QGroupBox* MP_RzGroupBox_Files = nullptr;
  QMenu* MP_PopupMenu = nullptr;
  QMenu* MPDO_PopupMenu = nullptr;
  // Every value label by name ("MP_RzLabel_Pri", "MPS_RzLabel_dispatches", ...).
  QLabel* L(const QString& name) const;

  // The request records' fields.
  QString Name;                      // the process of the last Request
  int Dev_Type = 0;                  // 2 process, 3 disk process (MP; MPS keeps its own)
  int MPS_Dev_Type = 0;
  bool Continue_Errs = false, First_Reply = false, MPS_First_Reply = false, Large_View = false;
  bool Simple_At_Request = false;    // the view of the last Request
  QByteArray Rec_MP_Process, Rec_MP_Entity, Rec_MPS_Process, Rec_MPS_Entity;
  QString MP_PE_Id, MPS_Id, MPSPE_Id;  // the other header slots (MP's is its Ctrl_def's)
  int Requests217 = 0, Requests325 = 0;

  // Routines.
  void MP_RzComboBox_NameChange();
  void MP_RzButton_ConnectClick();
  // The Request button's steps before the controller (also before a drill-down's request); false: no name.
  bool PrepareRequest();
  void Request_MP();
  void Request_MPS();
  void Request_MP_PE();
  void Request_MPSPE();
  QByteArray Build_217(const QString& id) const;
  QByteArray Build_325(const QString& id) const;
  void Process_MP(const QByteArray& block);
  void Process_MPS(const QByteArray& block);
  void Process_MP_PE(const QByteArray& block);
  void Process_MPSPE(const QByteArray& block);
  void Display_MP_Process();
  void Display_MPS();
  void Display_MP_Process_PE();
  void Display_MPSPE();
  void Clear_Screen_MP_All();
  void Clear_Screen_MP();
  void Clear_Screen_MPS();
  void Clear_Screen_MP_PE();
  void Clear_Screen_MPSPE();
  void MP_Button_ClearClick();
  void MP_Button_ConfigClick();
  void MP_RzCheckBox_RatedClick();
  void MP_BitBtn_ResizeClick();
  void Set_MP_Sizing();
  void LayoutSubRow(SubGrid& s);  // the row of controls below a sub-grid
  void PlaceViews();              // the files or simple grid between the counters and the controls row
  void Connect_Button_State_MP(int state);
  void MP_RzLabel_ProcessMouseDown(Qt::MouseButton button, const QPoint& global);
  void MP_RzLabel_oss_pgm_pathname_ShortClick();

  // Sub-grids.
  void Request_Sub(SubGrid& s);
  void Clear_Sub(SubGrid& s, bool get_it);
  void GetItClick(SubGrid& s);
  void MPDE_CheckBox_VolumeViewClick();
  QCheckBox* MPDE_CheckBox_VolumeView = nullptr;
  // The name an open-list request carries.
  QString OpenListName(bool disk) const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Create();
  void CreateHeader();
  void CreateEntity();
  void CreateSubGrids();
  void CreatePopup();
  void WireSub(SubGrid& s);
  bool SubPress(SubGrid& s, Qt::MouseButton b, int col, int row);
  // The first reply of a Request: the device type; false when it is neither a process nor a disk process.
  bool FirstReply(bool simple, const QByteArray& rec);
  void HeaderLabels(const QByteArray& r, bool full);
  void EntityLabels(const QByteArray& r, bool simple);
  void Status(QLabel* panel, const QString& text, bool error);
  void FreeSlot(QString& id);
  QLabel* MakeLabel(QWidget* parent, const QString& name, int l, int t, int w, int h);
  TForm_KAVO& F;
  TKavoStdRequests& Std;
  QPointer<TKavoFilesScreens> Files;
  std::vector<std::unique_ptr<TKavoListScreen>> lists_;
  std::vector<std::unique_ptr<KavoListScreenDef>> defs_;
  QHash<QString, QLabel*> labels_;
};

// Puts the Process Detail screen into the window (family "ProcessDetail").
TKavoProcessDetailScreen* KavoProcessDetail_Install(TForm_KAVO& form, TKavoStdRequests& std_req,
                                                   TKavoFilesScreens* files);
