// The View Job screen (SV, page 48): the lines of one spooler job (request
// 230) in the text grid, with or without the spooler's control and set-mode
// records, page limits, search, font size, the clipboard, printing, export
// to a text file and mail.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/platform/kavo_mail.h"
#include "client/screens/kavo_text_grid.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class TForm_KAVO;
class TKavoPanel;

// Request 230: empty when the job is not a whole number from 0 to 99999 (or
// the spooler is empty); a start page of "F" and a stop page of "L" (any
// case) or empty ones are left blank.
QByteArray KavoBuildViewJob(const QString& spooler, const QString& job, const QString& start, const QString& stop,
                            const QString& id);
// A job text is a whole number the field holds.
bool KavoJobNumberValid(const QString& job);

class TKavoViewJob : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoViewJob(TForm_KAVO& form, QObject* parent = nullptr);

  // TKavoScreen.
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;
  void Leave(int page) override;
  // Members of other screens found through this page's code (the job
  // actions' menu items).
  std::function<void(const QString& member, const QStringList& args)> OtherDrill;

  QComboBox* SV_RzComboBox_Spooler = nullptr;
  QLineEdit* SV_Edit_Job = nullptr;
  QLabel *SV_Panel_Count = nullptr, *SV_Panel_Out = nullptr, *SV_Panel_Status = nullptr, *SV_Panel_Found = nullptr,
         *SV_Panel_Download = nullptr, *SV_RzPanel_Connect = nullptr;
  QProgressBar* SV_ProgressBar = nullptr;
  QPushButton *SV_RzButton_Connect = nullptr, *SV_Button_Clear = nullptr, *SV_Button_Config = nullptr,
              *SV_Button_ExportTools = nullptr;
  QLineEdit* SV_Edit_Search = nullptr;
  QPushButton *SV_Button_Search = nullptr, *SV_BitBtn_Forward = nullptr, *SV_BitBtn_Previous = nullptr,
              *SV_BitBtn_SearchClear = nullptr;
  TKavoPanel* SV_RzPanel_Config = nullptr;
  QCheckBox *SV_RzCheckBox_Ctrl = nullptr, *SV_RzCheckBox_LimitPages = nullptr;
  QPushButton *SV_Button_Bigger = nullptr, *SV_Button_Smaller = nullptr, *SV_RzButton_Request = nullptr;
  QLineEdit *SV_RzEdit_StartPage = nullptr, *SV_RzEdit_StopPage = nullptr;
  QLabel *SV_Label_StartPage = nullptr, *SV_Label_StopPage = nullptr;
  TKavoPanel* SV_RzPanel_ExportTools = nullptr;
  QPushButton *SV_Button_Print = nullptr, *SV_Button_EMail = nullptr, *SV_Button_ExportJob = nullptr;
  QMenu* SV_PopupMenu = nullptr;
  TKavoTextGrid* SV_StringAlignGrid = nullptr;

  // The desktop facilities, replaced in tests: the printer (false: none
  // installed, or the dialog cancelled), the save dialog (title, proposed
  // name, filter, folder in; the path out, empty when cancelled), the mail.
  std::function<bool(QPrinter&)> AskPrinter;
  std::function<QString(const QString&, const QString&, const QString&, const QString&)> SaveFileName;
  TKavoMail Mail;
  // Whether the security needs a logon first (true: a user is logged on).
  std::function<bool()> LoggedOn;
  std::function<void(const QString& why)> OpenSecurity;

  // Handlers and routines.
  void SV_RzButton_ConnectClick();
  void Request_SV();
  void Process_SV(const QByteArray& block);
  void Clear_Grid_SV();
  void Clear_Screen_SV();
  void SV_Button_ClearClick();
  void SV_Button_ConfigClick();
  void SV_RzCheckBox_LimitPagesClick();
  void SV_Button_BiggerClick();
  void SV_Button_SmallerClick();
  void SV_Edit_SearchChange();
  void SV_Button_SearchClick();
  void SV_BitBtn_ForwardClick();
  void SV_BitBtn_PreviousClick();
  void SV_BitBtn_SearchClearClick();
  void SV_PopupItem_CopytoClipboardClick();
  void SV_Button_PrintClick();
  void SV_Button_ExportJobClick();
  void SV_Button_EMailClick();
  void Status(const QString& text, bool error);
  static TKavoTextGrid::PrintRules Rules();

  int Last_Page = 0;
  QString Export_Error;
  int Blocks = 0;  // reply blocks taken (tests)

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool Prepare();
  void Create();
  bool NothingToGive() const;
  TForm_KAVO& F;
  QString spooler_, job_, start_, stop_;
};
