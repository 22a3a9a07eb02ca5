// The View File screen (page 25, request 306): the lines of an EDIT file, or
// the records of any other file with every unprintable byte shown as "~",
// as the server reads them (one line per reply block, only for a logged-on
// user), in the shared text viewer (kavo_text_viewer.h).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "client/main/kavo_screen.h"

class QComboBox;
class QLabel;
class QPushButton;
class TForm_KAVO;
class TKavoTextViewer;

// Every byte below 32 or above 126 as "~"; the rest as it is.
QString UT_Format_BinaryFile(const QByteArray& text);

// The line of a 306 reply block: as many bytes as its length field gives
// (0 when the field is not a number), never more than 4096 nor more than the
// block holds after the line's offset; cut is set when the field asked for
// more than that.
QByteArray KavoViewFileLine(const QByteArray& block, bool* cut = nullptr);

class TKavoFileViewScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoFileViewScreen(TForm_KAVO& form, QObject* parent = nullptr);

  // TKavoScreen.
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  TKavoTextViewer* Viewer = nullptr;
  QComboBox* FVF_RzComboBox_FileName = nullptr;
  QPushButton *FVF_RzButton_Connect = nullptr, *FVF_Button_Clear = nullptr, *FVF_RzBmpButton_Locate = nullptr;
  QLabel *FVF_RzPanel_Connect = nullptr, *FVF_Panel_Out = nullptr, *FVF_Panel_Status = nullptr;

  QString Name;
  void FVF_RzButton_ConnectClick();
  void Request_FVF();
  void Process_FVF(const QByteArray& block);
  void Clear_Screen_FVF();
  void Connect_Button_State_FVF(int state);
  void FVF_Button_ClearClick();
  // Requests sent (tests).
  int Requests = 0;

 signals:
  // The end block or an error block has arrived.
  void AnswerDone();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Text(const QString& text, bool error);
  TForm_KAVO& F;
};

TKavoFileViewScreen* KavoFileViewScreen_Install(TForm_KAVO& form);
