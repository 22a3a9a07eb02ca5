// The process screens of the Processes page: All Processes (page 15, 217,
// with its Config panel, AutoUpdate and the process trees), ProcessH Entity
// (page 17, 212: the code-location histogram and its printed listing),
// Process Entity (page 18, 325, a list screen) and VadAru (page 19, 247 and
// the single-process 217: a process's status page).
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_list_screen.h"
#include "client/screens/kavo_process_trees.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKavoFilesScreens;
class TKavoStdRequests;

const KavoListScreenDef& KavoApScreenDef();
const KavoListScreenDef& KavoPeScreenDef();

class TKavoProcessScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoProcessScreens(TForm_KAVO& form, TKavoStdRequests& std_req, TKavoFilesScreens* files,
                      QObject* parent = nullptr);
  ~TKavoProcessScreens() override;

  // TKavoScreen.
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  // ---------------------------------------------------------------- All Processes
  TKavoListScreen* AP = nullptr;
  QLabel* AP_RzPanel_Display = nullptr;
  QCheckBox* AP_CheckBox_AutoUpdate = nullptr;
  QPushButton *AP_Button_Tree = nullptr, *AP_RzButton_Request = nullptr, *AP_Button_Locate = nullptr;
  QRadioButton *AP_RzRadioButton_ALL = nullptr, *AP_RzRadioButton_CPU = nullptr, *AP_RzRadioButton_Object = nullptr,
               *AP_RzRadioButton_User = nullptr, *AP_RzRadioButton_HomeTerm = nullptr,
               *AP_RzRadioButton_Ancestor = nullptr, *AP_RzRadioButton_PName = nullptr,
               *AP_RzRadioButton_NSK = nullptr, *AP_RzRadioButton_OSS = nullptr;
  // The limit radio buttons (CPU ... Process Name) and the type ones (NSK, OSS).
  QButtonGroup *AP_LimitGroup = nullptr, *AP_TypeGroup = nullptr;
  QComboBox* AP_RzComboBox_ID = nullptr;
  // The selection as of the last request: type limit 25 all, 26 Guardian,
  // 27 OSS; the kind (29..35, 28 all) and the value are the Ctrl_def's Code
  // and Items[0].
  int TypeLimit = 25;
  bool Option = true;  // AutoUpdate off
  void AP_RzButton_ConnectClick();
  void AP_RzButton_RequestClick();
  void AP_Button_ConfigClick();
  void AP_RzRadioButton_ALLClick();
  void AP_RzRadioButton_LimitClick(QRadioButton* b);
  void AP_CheckBox_AutoUpdateClick();
  void Request_AP();
  QByteArray Build_AP(const QString& id) const;
  void Process_AP(const QByteArray& block);
  void Display_AP_KavoGrid();
  void Clear_Screen_AP();
  bool AP_CellPress(Qt::MouseButton b, int id, int row);

  // The trees.
  QFrame *AP_RzPanel_Tree = nullptr, *AP_RzPanel_Descendant = nullptr;
  QLabel* AP_RzPanel_Descendant_Caption = nullptr;
  QRadioButton *AP_RzRadioButton_Tree_Descendant = nullptr, *AP_RzRadioButton_Tree_Priority = nullptr,
               *AP_RzRadioButton_Tree_HomeTerm = nullptr, *AP_RzRadioButton_Tree_Object = nullptr,
               *AP_RzRadioButton_Tree_User = nullptr, *AP_RzRadioButton_Tree_Login = nullptr;
  QPushButton *AP_RzButton_Tree_Request = nullptr, *AP_RzButton_Tree_Exit = nullptr,
              *AP_RzButton_Tree_Close = nullptr;
  QTreeWidget* AP_RzTreeView_Descendant = nullptr;
  QLineEdit* AP_RzEdit_Descendant_Find = nullptr;
  QPushButton *AP_RzButton_Descendant_Find = nullptr, *AP_RzButton_Descendant_Next = nullptr,
              *AP_RzButton_Descendant_Expand = nullptr, *AP_RzButton_Descendant_Collapse = nullptr,
              *AP_Button_Descendants_Export = nullptr, *AP_RzButton_Descendant_Exit = nullptr,
              *AP_RzButton_Descendant_Close = nullptr;
  QLabel* AP_RzLabel_DescendantNotFound = nullptr;
  void AP_Button_TreeClick();
  void AP_RzButton_Tree_RequestClick();
  void AP_RzEdit_Descendant_FindChange();
  void AP_RzButton_Descendant_FindClick();
  void AP_RzButton_Descendant_NextClick();
  void AP_RzTreeView_DescendantMouseDown(Qt::MouseButton b, const QPoint& pos);
  // The collected rows as the trees read them (every record of the store).
  std::vector<KavoTreeRow> TreeRows() const;
  KavoTreeContext TreeContext() const;

  // ---------------------------------------------------------------- Process Entity
  TKavoListScreen* PE = nullptr;
  bool PE_CellPress(Qt::MouseButton b, int id, int row);

  // ---------------------------------------------------------------- ProcessH Entity
  QComboBox* MH_RzComboBox_Name = nullptr;
  QRadioButton *MH_RadioButton_User = nullptr, *MH_RadioButton_System = nullptr, *MH_RadioButton_Both = nullptr;
  QPushButton *MH_RzButton_Connect = nullptr, *MH_Button_Clear = nullptr, *MH_Button_PrintList = nullptr;
  QLabel *MH_RzPanel_Connect = nullptr, *MH_Panel_Out = nullptr, *MH_Panel_Status = nullptr;
  QLabel *MH_RzLabel_Process = nullptr, *MH_RzLabel_Guardian = nullptr, *MH_RzLabel_Obj = nullptr,
         *MH_RzLabel_CpuPin = nullptr, *MH_RzLabel_Pri = nullptr, *MH_RzLabel_CodeType = nullptr,
         *MH_RzLabel_User = nullptr, *MH_RzLabel_Memory = nullptr, *MH_RzLabel_PFS_Used = nullptr,
         *MH_RzLabel_PFS_Max = nullptr, *MH_RzLabel_Session = nullptr, *MH_RzLabel_CPUbusy = nullptr,
         *MH_RzLabel_ProcType = nullptr, *MH_RzLabel_PathName = nullptr;
  QTableWidget* MH_StringAlignGrid = nullptr;
  QString MH_Name;
  QByteArray MH_Record;  // the last reply
  void MH_RzButton_ConnectClick();
  void MH_RzComboBox_NameChange();
  void Request_MH();
  QByteArray Build_MH(const QString& id) const;
  void Process_MH(const QByteArray& block);
  void Display_MH_Process();
  void Clear_Screen_MH();
  void MH_Button_ClearClick();
  void MH_RzLabel_ObjClick();
  // The object, Guardian and path labels show as much of their names as
  // their width holds (at every size); the whole names are their hints.
  void MH_FitNames();
  // The printed listing's lines (the local time given).
  QStringList MH_Listing(const QDateTime& now) const;
  void MH_Button_PrintListClick();
  // The printer: false = none installed or the dialog cancelled (tests set a
  // PDF printer here).
  std::function<bool(QPrinter& printer)> AskPrinter;
  // The descendants tree panel's Export: the tree shown saved to a text
  // file the user chooses (SaveFileName: title, suggested name, filter and
  // start folder in, the chosen path out, empty when cancelled; a file
  // dialog when not set). The last failure's text stays in the panel's hint.
  void AP_Button_Descendants_ExportClick();
  void UT_Export_Descendants(const QString& title);
  std::function<QString(const QString& title, const QString& name, const QString& filter, const QString& folder)>
      SaveFileName;
  QString Descendants_Export_Error;

  // ---------------------------------------------------------------- VadAru
  QComboBox* PG_RzComboBox_Name = nullptr;
  QPushButton *PG_RzButton_Connect = nullptr, *PG_Button_Clear = nullptr, *PG_Button_Config = nullptr;
  QLabel *PG_RzPanel_Connect = nullptr, *PG_Panel_Out = nullptr, *PG_Panel_Status = nullptr;
  QPushButton *PG_BitBtn_PageUp = nullptr, *PG_BitBtn_PageDown = nullptr, *PG_BitBtn_LineUp = nullptr,
              *PG_BitBtn_LineDown = nullptr;
  std::array<QToolButton*, 28> PG_SpeedButton{};  // F1..F14, SF1..SF14
  QLabel* PG_RzLabel_PageName = nullptr;
  QTableWidget* PG_StringAlignGrid = nullptr;
  QMenu* PG_PopupMenu = nullptr;
  QFrame* PG_RzPanel_Config = nullptr;
  QComboBox *PG_RzColorComboBox_Back = nullptr, *PG_RzColorComboBox_Fore = nullptr;
  QPushButton *PG_RzButton_Apply = nullptr, *PG_RzButton_Reset = nullptr;
  QLabel *PG_RzLabel_Name = nullptr, *PG_RzLabel_ObjectFile = nullptr, *PG_RzLabel_Ancestor = nullptr,
         *PG_RzLabel_CpuPin = nullptr, *PG_RzLabel_CPriority = nullptr, *PG_RzLabel_IPriority = nullptr,
         *PG_RzLabel_PFRI = nullptr, *PG_RzLabel_Memory = nullptr, *PG_RzLabel_UserId = nullptr,
         *PG_RzLabel_CreateTime = nullptr, *PG_RzLabel_Wait = nullptr, *PG_RzLabel_HomeTerm = nullptr,
         *PG_RzLabel_Busy = nullptr;
  QString PG_Name, PG_Key = "18";
  char PG_Scroll = ' ';
  QByteArray PG_Context = QByteArray(50, ' ');
  QString PG2_Id;  // the process request's slot
  QByteArray PG_Record, PG2_Record;
  void PG_RzButton_ConnectClick();
  void Request_PG();
  void Request_PG2();
  QByteArray Build_PG(const QString& id) const;
  QByteArray Build_PG2(const QString& id) const;
  void Process_PG(const QByteArray& block);
  void Process_PG2(const QByteArray& block);
  void Display_PG_Screen();
  void Display_PG2_Screen();
  // The page title and the name labels in the largest font (from their
  // first sizes down) that their labels hold, at every size.
  void PG_FitTitles();
  void Clear_Screen_PG();
  void PG_BitBtn_ScrollClick(char code);
  void PG_SpeedButton_KeyClick(int index);
  void PG_Button_ClearClick();
  void PG_RzButton_ApplyClick();
  void PG_RzButton_ResetClick();
  // The clipboard text of the page (the local time given).
  QString PG_ClipboardText(const QDateTime& now) const;
  void PG_PopupItem_CopyToClipboardClick();
  // The key code of button index (0..13 F1..F14 "01".."14", 14..27 "17".."30").
  static QString PG_KeyCode(int index);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void CreateAP();
  void CreateTrees();
  void CreatePE();
  void CreateMH();
  void CreatePG();
  void Popup(TKavoListScreen& s, const QString& name, int kind);
  void Popup_Go(const QString& routine);
  void Status(QLabel* panel, const QString& text, bool error);
  void Lamp(QLabel* out, bool green);
  void ApplyPgColours(int back, int text);
  TForm_KAVO& F;
  TKavoStdRequests& Std;
  QPointer<TKavoFilesScreens> Files;
  std::unique_ptr<TKavoListScreen> ap_, pe_;
};

// Puts the process screens into the window (family "Processes").
TKavoProcessScreens* KavoProcessScreens_Install(TForm_KAVO& form, TKavoStdRequests& std_req, TKavoFilesScreens* files);

// A label's font shrunk from size until the text fits its width and height
// (less 2 pixels each), never below 6 points.
void KavoShrinkToFit(QLabel* label, int size);
