// The File Detail screen (page 24): one file's row (request 301 for one
// name) and, for an Enscribe file, its partitions (303), alternate keys (305)
// and alternate-key files (304), asked one after the other on one request
// slot, each when the previous answer is complete, into four grids.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "client/main/kavo_screen.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TForm_KAVO;
class TFrKavoGrid;
class TKavoFileListScreens;

class TKavoFileDetailScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoFileDetailScreen(TForm_KAVO& form, TKavoFileListScreens& files, QObject* parent = nullptr);

  // TKavoScreen.
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  QComboBox* FD_RzComboBox_FileName = nullptr;
  QPushButton *FD_RzButton_Connect = nullptr, *FD_Button_Clear = nullptr;
  QLabel *FD_RzPanel_Connect = nullptr, *FD_Panel_Out = nullptr, *FD_Panel_Status = nullptr;
  QWidget *FD_Panel_File = nullptr, *FD_Panel_Part = nullptr, *FD_Panel_AltKey = nullptr,
          *FD_Panel_AltKeyFiles = nullptr;

  QString Name;
  void FD_RzButton_ConnectClick();
  void Request_FDF();
  void Request_FDP();
  void Request_FDA();
  void Request_FDAF();
  void Process_FDF(const QByteArray& block);
  // The partition, alternate-key and alternate-key-file answers (kind, next request).
  void Process_List(const QString& kind, int size, const QByteArray& block);
  void Display_List(const QString& kind);
  void Clear_Screen_FD();
  void Connect_Button_State_FD(int state);
  // The order of the requests sent (tests): "301 303 305 304".
  QStringList Chain;

 signals:
  void ChainDone();

 private:
  void Send(int code, const QByteArray& m, int size, const std::function<void(const QByteArray&)>& reply);
  void Text(const QString& text, bool error = false);
  void NoneFound(TFrKavoGrid* g, bool enscribe);
  void WireFDF(TFrKavoGrid* frame);
  TForm_KAVO& F;
  TKavoFileListScreens& Files;
};

TKavoFileDetailScreen* KavoFileDetailScreen_Install(TForm_KAVO& form, TKavoFileListScreens& files);
