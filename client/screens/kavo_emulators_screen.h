// The Emulators page of the Systems tab (page 4, TFrSystems): up to 21 named
// emulator instances, each a button that starts it. An internal instance
// opens an emulator page (mark 65535, page 5 while current) on the Systems
// tab holding the host widget; an external one starts the viewer program
// kavo-emulator on its own, detached, so that it outlives the client.
// Instances live as a section of KAVO.ini each and as files in the emulator
// data folder KavoData/Cail/ beside it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "client/main/kavo_screen.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TForm_KAVO;
class TKavoCailHost;

inline constexpr int kKavoEmulatorPageMark = 0xFFFF;

class TKavoEmulatorsScreen : public QObject, public TKavoScreen {
  Q_OBJECT
  // The instance button the action menu was opened on, by name (what a
  // right-click sets; the automation hook sets it before it picks the item).
  Q_PROPERTY(QString kavoMenuOn READ MenuOn WRITE SetMenuOn)
  // The process id of the last external instance started (0 none).
  Q_PROPERTY(qint64 kavoLastViewerPid READ LastViewerPid)

 public:
  explicit TKavoEmulatorsScreen(TForm_KAVO& form, QObject* parent = nullptr);
  ~TKavoEmulatorsScreen() override;

  void Create(QWidget* sheet) override;

  // Where things are: the control folder (Cail/ beside the program, with a
  // final "/"), the emulator data folder (KavoData/Cail/ beside KAVO.ini)
  // and the viewer program. Tests set the first and last.
  QString ControlFolder;
  QString ViewerProgram;
  QString DataFolder() const;

  QWidget* SE_RzPanel = nullptr;
  QPushButton* SE_RzButton_New = nullptr;
  QFrame* SE_RzPanel_Create = nullptr;
  QRadioButton* SE_RzRadioButton_Internal = nullptr;
  QRadioButton* SE_RzRadioButton_External = nullptr;
  QComboBox* SE_RzComboBox_Address = nullptr;
  QSpinBox* SE_RzNumericEdit_Port = nullptr;
  QLineEdit* SE_RzEdit_Name = nullptr;
  QLineEdit* SE_RzEdit_Comment = nullptr;
  QLabel* SE_RzPanel_Error = nullptr;
  QPushButton* SE_RzButton_Create = nullptr;
  QPushButton* SE_RzButton_Cancel = nullptr;
  QPushButton* SE_RzButton_Exit = nullptr;
  QMenu* SE_PopupMenu = nullptr;
  QAction* SE_PopupItem_DeletethisEmulator = nullptr;

  void SE_RzButton_NewClick();
  // The name field's key filter: true when the key was replaced by "_".
  bool SE_RzEdit_NameKeyPress(QChar key);
  void SE_RzButton_CreateClick();
  void SE_RzButton_ExitClick();
  void SE_RzBitBtnClick(QPushButton* button);
  void SE_RzButton_FreeClick(QWidget* page);
  void SE_PopupItem_DeletethisEmulatorClick();
  // The application became active: an emulator page that is current gives
  // its terminal the keyboard focus.
  void AppOnActivate();
  // One section of the settings file at start-up (the settings reader's call).
  void Restore(const QString& section);

  // The instance buttons on the panel, and the emulator pages of the Systems tab.
  QList<QPushButton*> Buttons() const;
  QList<QWidget*> EmulatorPages() const;
  static TKavoCailHost* HostOf(QWidget* page);
  int Beeps() const { return beeps_; }
  QString MenuOn() const;
  void SetMenuOn(const QString& button);
  qint64 LastViewerPid() const { return last_pid_; }

  // The warning panel (LB_ShowMessage when not set).
  std::function<void(const QString& l1, const QString& l2, const QString& l3)> ShowMessage;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QPushButton* MakeButton(const QString& name, const QString& type, const QString& desc, int position);
  void Warn(const QString& l1, const QString& l2 = {}, const QString& l3 = {});
  void UpdateCreateEnabled();
  QTabWidget* SystemsTabs() const;

  TForm_KAVO& f_;
  // The window's Systems tab and its tabs, where the emulator pages go.
  QPointer<QWidget> main_sheet_;
  QPointer<QTabWidget> systems_tabs_;
  QPushButton* menu_on_ = nullptr;
  int beeps_ = 0;
  qint64 last_pid_ = 0;
};

// Installs the screen (family "Emulators") and its start-up restore.
TKavoEmulatorsScreen* KavoEmulatorsScreen_Install(TForm_KAVO& form);
