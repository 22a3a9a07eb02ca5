// The Enscribe listing screens of the Files page: Volumes (page 20, request
// 302), SubVolumes (page 21, 383) and Files (page 22, 301) with its limits
// panel, its pop-up menu and the file alter actions (request 307) for the
// pop-up file or every marked file in turn, through the window's shared
// change panels.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_list_screen.h"

class QAction;
class QCheckBox;
class QSpinBox;
class TKavoChangePanels;
class TKavoFilesScreens;

const std::vector<KavoListScreenDef>& KavoFileListScreenDefs();

// One file alter action: its code, its menu item, its dialog and captions
// and the request bytes it sets.
struct KavoFileAlter {
  int Code;
  const char* Item;    // component name of the item ("FF_PopupItem_PurgeFile")
  const char* Caption; // the item's (sub-item's) caption
  char Dialog;         // 'n' none, 't' text, 'd' number
  const char* Only;    // "Change ONLY" caption, the file follows
  const char* All;     // "Change ALL" caption
  int Flag;            // offset of the action's 'T'
  int Value;           // offset of its 'T'/'F' value, -1 none
  char ValueChar;      // the value byte
};
const std::vector<KavoFileAlter>& KavoFileAlters();
const KavoFileAlter* KavoFileAlterOf(int code);

// The file alter request's control record.
struct Ctrl_FFA_def {
  qint32 Action_Code = 0;
  QString Req_Id;
  qint32 Number = 0;
  QString Name, Object_Name;
  QString Text_1, Text_2, Text_3, Text_4, Text_5;  // max extents, allocated extents, code, owner, security
};

// The 723 bytes of request 307 for the record's file and action; an empty
// array and the reason when the file, the new name, the security or the
// owner does not fit its field, or the code is not an alter code.
QByteArray KavoBuildFileAlter(const Ctrl_FFA_def& c, const QString& id, QString* refused);

class TKavoFileListScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoFileListScreens(TForm_KAVO& form, QObject* parent = nullptr);
  ~TKavoFileListScreens() override;

  // TKavoScreen.
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  TKavoListScreen* Screen(const QString& code) const;
  TKavoListScreen *FV = nullptr, *FS = nullptr, *FF = nullptr;
  // The Files page's screens: the name editor and the OSS path panel the
  // lists open (handed by the install).
  TKavoFilesScreens* Files = nullptr;
  QCheckBox* FS_CheckBox_NoDetail = nullptr;

  // The Files screen's limits panel.
  QCheckBox *FF_RzCheckBox_LimitNone = nullptr, *FF_RzCheckBox_LimitRollForward = nullptr,
            *FF_RzCheckBox_LimitBroken = nullptr, *FF_RzCheckBox_LimitCorrupt = nullptr,
            *FF_RzCheckBox_LimitFileCode = nullptr, *FF_RzCheckBox_LimitCrashOpen = nullptr,
            *FF_RzCheckBox_LimitFileFull = nullptr;
  QSpinBox *FF_RzNumericEdit_FileCode = nullptr, *FF_RzNumericEdit_FileFull = nullptr;
  QPushButton* FF_RzButton_Request = nullptr;
  // The Files pop-up's items the screen drives itself (the menu makes them).
  QAction *FF_PopupItem_ViewFileDetail = nullptr, *FF_PopupItem_ViewFile = nullptr,
          *FF_PopupItem_ViewFileOpener = nullptr, *FF_PopupItem_PurgeDataFile = nullptr,
          *FF_PopupItem_RenameFile = nullptr, *FF_PopupItem_ShowallProcesses = nullptr;
  QLabel* FF_RzPanel_Display = nullptr;
  void FF_RzCheckBox_LimitNoneClick();
  void FF_RzCheckBox_LimitSetClick(QCheckBox* sender);
  int FF_Number = 0, FF_Row = 0;  // the file-code and "% full" limits of the last Request

  // File alters.
  Ctrl_FFA_def Ctrl_FFA;
  TKavoChangePanels& Panels;
  void FF_PopupItem_FileAlterClick(const QString& item);
  void FF_PopupItem_DialogClick(int code);
  void Request_FFA();
  void Request_FFA_Next();
  void Process_FF_Alter(const QByteArray& block);
  // The marked records of the Files dataset (all of them, not only the page shown).
  int MarkedCount(int* first = nullptr) const;
  QString RecordField(int rec, int col) const;
  // Alter requests sent (tests).
  int AlterRequests = 0;
  // The File Detail page's side of the alters (set by that screen).
  QLabel *FD_Out = nullptr, *FD_Status = nullptr;
  std::function<void(int)> FD_State;
  std::function<void()> FD_Request;
  // The pop-up menu for the File Detail page's file row.
  void FD_Popup(int row, const QString& name, const QString& code);

 private:
  void WireFV();
  void WireFS();
  void WireFF();
  void MakeLimits();
  void MakeFFMenu();
  void FF_Popup(int row);
  void Confirm(QWidget* host);
  // The change panels' handlers of the alter codes 36 to 64.
  void WireAlters();
  // After an alter's Change: "Change ALL" offered while files are marked
  // (run at once without confirmation), else the confirmation or Change ONLY.
  void OfferChange(QWidget* host);
  void UnmarkFile(const QString& name);
  void Status(const QString& text);
  QWidget* AlterHost() const;
  TForm_KAVO& F;
  std::vector<std::unique_ptr<TKavoListScreen>> screens_;
  QString altering_;  // the file of the alter request outstanding
};

// files: the window's Files screens (without: the one made before on the window).
TKavoFileListScreens* KavoFileListScreens_Install(TForm_KAVO& form, TKavoFilesScreens* files = nullptr);
