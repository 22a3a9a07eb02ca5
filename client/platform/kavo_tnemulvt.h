// TTnEmulVT: the VT100 telnet terminal control: a TKavoTerminal over a
// TKavoTelnet session, with its options kept as one text in the client's
// settings file (section and key given by the owner).
#pragma once

#include <QString>
#include <QWidget>

#include "client/platform/kavo_telnet.h"
#include "client/platform/kavo_terminal.h"

// The control's options; its text is "Key=value" pairs joined by ";".
struct TTnEmulVTOptions {
  int Rows = 25, Cols = 80, Scrollback = 1000;
  bool LocalEcho = false, AutoLF = false, AutoCR = false, Xlat = true, Monochrome = false, CopyOnClear = true;
  int LineHeight = 16, CharWidth = 10, FKeys = 1, RightMargin = 6, BottomMargin = 4;

  QString ToText() const;
  // Unknown keys and bad values are ignored (the field keeps its value).
  static TTnEmulVTOptions FromText(const QString& text);
  static TTnEmulVTOptions FromText(const QString& text, const TTnEmulVTOptions& base);
};

class TTnEmulVT : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString kavoScreenText READ ScreenText)
  Q_PROPERTY(QString kavoLastError READ LastError)

 public:
  explicit TTnEmulVT(QWidget* parent = nullptr);

  TKavoTerminal* Terminal() const { return term_; }
  TKavoTelnet* Telnet() const { return telnet_; }

  void SetHostName(const QString& h) { host_ = h; }
  QString HostName() const { return host_; }
  void SetPort(const QString& p) { port_ = p; }
  QString Port() const { return port_; }
  void SetIniFilename(const QString& f) { ini_file_ = f; }
  QString IniFilename() const { return ini_file_; }
  QString IniSection = "VT100";
  QString IniKey = "TnEmulVT";

  // The options of the settings file (the design values when there are none).
  void RestoreOptions();
  bool SaveOptions();
  TTnEmulVTOptions Options() const { return opts_; }
  void SetOptions(const TTnEmulVTOptions& o);
  // The options dialog; OK applies and saves them. Returns whether OK was pressed.
  bool EditOptions();

  void Connect();
  void Disconnect();
  bool Connected() const { return telnet_->IsConnected(); }
  void RequestLocalEcho(bool on) { telnet_->RequestLocalEcho(on); }
  bool GetLocalEcho() const { return term_->LocalEcho(); }
  void SetLocalEcho(bool on);
  void Clear() { term_->Clear(); }
  void WriteStr(const QString& s) { term_->WriteStr(s); }
  QString ScreenText() const { return term_->ScreenText(); }
  QString LastError() const { return telnet_->LastError(); }

 signals:
  void SessionConnected();
  void SessionClosed(const QString& reason);
  void LocalEcho();

 private:
  TKavoTerminal* term_;
  TKavoTelnet* telnet_;
  TTnEmulVTOptions opts_;
  QString host_ = "localhost", port_ = "telnet", ini_file_;
};
