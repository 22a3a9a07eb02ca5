// The VT100 page of the OSS tab (TFrSubSystems, page 57): a telnet terminal
// to any host, by default the monitored system.
#pragma once

#include <QObject>

#include "client/main/kavo_screen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TForm_KAVO;
class TTnEmulVT;

class TKavoVt100Screen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoVt100Screen(TForm_KAVO& form, QObject* parent = nullptr);

  // Builds the page on the form's VT100 sheet (taking over the host and port
  // fields the settings read), restores the terminal's options and readies it.
  void Create(QWidget* page_frame) override;
  // The page is shown: the start-up runs once the settings have been read.
  void Enter(int page) override { Startup(); }
  // Once, after the settings are read: the terminal's options from the
  // client's settings file, the screen cleared and automatic wrap on.
  void Startup();

  QComboBox* OV_RzComboBox_Host = nullptr;
  QLineEdit* OV_Edit_Port = nullptr;
  QPushButton* OV_Button_Connect = nullptr;
  QPushButton* OV_Button_Disconnect = nullptr;
  QPushButton* OV_Button_Options = nullptr;
  QPushButton* OV_Button_RequestLocalEchoOn = nullptr;
  QPushButton* OV_Button_RequestLocalEchoOff = nullptr;
  QCheckBox* OV_CheckBox_LocalEcho = nullptr;
  QLabel* OV_Panel_Status = nullptr;
  TTnEmulVT* OV_TnEmulVT = nullptr;

  void OV_Button_ConnectClick();
  void OV_Button_DisconnectClick();
  void OV_Button_OptionsClick();
  void OV_Button_RequestLocalEchoOnClick();
  void OV_Button_RequestLocalEchoOffClick();
  void OV_CheckBox_LocalEchoClick();
  void OV_TnEmulVTSessionConnected();
  void OV_TnEmulVTSessionClosed(const QString& reason);
  void OV_TnEmulVTLocalEcho();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // The terminal's cells made to fit its area (at most the options' size).
  void FitTerminal();
  TForm_KAVO& f_;
  QWidget* term_area_ = nullptr;
  bool started_ = false;
};

// Puts the terminal screens into the main window.
void KavoTerminals_Install(TForm_KAVO& form);
