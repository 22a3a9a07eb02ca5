// TKavoCailHost: what shows an emulator instance's host page, in place of a
// web browser holding the 6530 emulation control. It reads the page only for
// its control element (the class id and the configuration file named by
// data=), reads that configuration file, and performs the page's start-up
// natively: rows and columns into the status field, the five configuration
// items set, then a connection to TCPAddress1:TCPPort1. Its tool bar and its
// 32 function-key buttons are the page's.
//
// The terminal is the VT100 terminal and telnet session of TTnEmulVT in
// conversational mode; this is no 6530 block-mode terminal. SendAid sends a
// VT-style sequence per AID code (KavoCailAidSequence); the file-transfer
// buttons say they are not supported.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class TTnEmulVT;

// The control element of a host page: its class id and configuration file.
struct KavoCailObject {
  QString ClassId;  // without "CLSID:"
  QString Data;     // the data attribute, HTML entities undone
};
// Reads the first OBJECT element of a page's text; false when there is none
// or it has no class id.
bool KavoCailParsePage(const QByteArray& page, KavoCailObject* object);

// The bytes a function key's AID code sends (F1..F16: 59..68 and 94..99;
// Shift F1..F16: 84..93 and 104..109); empty for any other code.
QByteArray KavoCailAidSequence(int aid);

// The next size of the page's size buttons: columns 80, 132, 150 and rows
// 25, 43, 50; any other value stays as it is.
QString KavoCailStepColumns(const QString& cols, bool increase);
QString KavoCailStepRows(const QString& rows, bool increase);

class QBoxLayout;

class TKavoCailHost : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString kavoStatus READ Status)
  Q_PROPERTY(QString kavoConfigFile READ ConfigFile)

 public:
  explicit TKavoCailHost(QWidget* parent = nullptr);

  // Loads a host page and runs its start-up (the connection included).
  // False with the reason in the status panel when the page or its
  // configuration file cannot be used.
  bool Load(const QString& host_page);
  // The window name the page's title shows ("" inside the client).
  void SetWindowName(const QString& name);
  // The help page the Help button opens (the control folder's help page).
  void SetHelpPage(const QString& file) { help_page_ = file; }
  // Room the tool rows leave at their right (the page's close button).
  void SetRightRoom(int pixels);

  // The control's calls.
  QString GetConfigItem(const QString& key) const;
  void SetConfigItem(const QString& key, const QString& value);
  // Writes the items back into file, in the order of the file read (items
  // set that it did not hold follow); CR LF lines of 8-bit text.
  bool SaveConfig(const QString& file, QString* error = nullptr);
  void Connect();
  void Disconnect();
  void Reset(int how);
  void Copy();
  void Paste();
  void Print(int how);
  void Config();
  bool SendAid(int aid);
  void FileTransfer(int kind, int how, const QString& name);

  // The page's functions behind the size buttons.
  void DecreaseColumnSize() { StepSize(true, false); }
  void IncreaseColumnSize() { StepSize(true, true); }
  void DecreaseRowSize() { StepSize(false, false); }
  void IncreaseRowSize() { StepSize(false, true); }

  TTnEmulVT* Terminal() const { return vt_; }
  QString ConfigFile() const { return config_file_; }
  QString Status() const;
  QLineEdit* StatusField() const { return q_; }
  // The button of a tool bar or key image name ("CONNECT", "FONE", ...).
  QToolButton* Button(const QString& name) const;

 signals:
  void SessionConnected();
  void SessionClosed(const QString& reason);

 private:
  void Build();
  void ShowSize();
  void StepSize(bool columns, bool increase);
  void ApplySize();
  void SetStatus(const QString& text);

  TTnEmulVT* vt_ = nullptr;
  QLineEdit* q_ = nullptr;
  QBoxLayout* tool_rows_ = nullptr;
  QLabel* status_ = nullptr;
  QList<QPair<QString, QString>> items_;  // the configuration file's key=value lines in order
  QList<bool> has_value_;                 // whether a line had "=" at all
  QString config_file_, help_page_;
};
