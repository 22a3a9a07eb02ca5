// TKavoFTPClient: the FTP client component of the FTP screen and KavoFTP.
//
// FTP (active mode, PORT) to the monitored system's FTP service with its
// GUARDIAN and OSS file systems, on QTcpSocket and QTcpServer. Nothing
// waits inside the component: every public operation starts and returns at
// once, and completes later through OperationDone with its Boolean result
// (and its text for PWD and LIST); the caller continues in that completion.
// One operation runs at a time; another one asked for meanwhile completes
// with false at once.
//
// Every wait has a time limit (WaitLimitMs, 60 s by default); a limit that
// runs out closes the connection with a "~>" line. Cancel ends the running
// operation the same way.
//
// Log lines (OnInformation): ">" commands, "--->" replies, "~>" errors,
// "--CANCELED--" and "--NOT CONNECTED-- " states, and the transfer report.
// The password is written only as ">PASS " and one "*" per character; it is
// never kept after the logon, and the buffers that held it are cleared.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class QTcpServer;
class QFile;

enum class TTxTypes { Binary, ASCII, Auto };

// One Guardian file of a listing (the end-of-file field is Eof: EOF is a
// macro of the C library).
struct NSK_Dir_def {
  QString FileName, FileCode, Eof, ModDate, ModTime, Owner, Security;
};
// One OSS entry of a listing.
struct OSS_Dir_def {
  QString FileName, Size, ModDate, ModTime, Owner, Group, Attributes;
};

// The line and word cutters of the listings: each trims leading blanks and
// control characters from text, returns what it cuts and leaves the rest.
QString getLinefromString(QString& text);
QString getWordfromString(QString& text);
QString getUserfromString(QString& text);
// The working directory as recorded: "/" and "\" stay, one trailing
// separator is dropped.
QString ExtractDir(const QString& dir);
// ">PASS " and a fixed row of "*", whatever the password (its length is not told).
QString PasswordToAstericks(const QString& password);
// True when a text may go into a command line (no CR, LF or NUL).
bool KavoFTPArgumentSafe(const QString& text);

class TKavoFTPClient : public QObject {
  Q_OBJECT
 public:
  enum Operation { OpOPEN, OpQUIT, OpCWD, OpCDUP, OpPWD, OpLIST, OpGET, OpPUT, OpDELETEFILE, OpRENAMEFILE,
                   OpGUARDIAN, OpOSS, OpMKDIR };
  Q_ENUM(Operation)

  explicit TKavoFTPClient(QObject* parent = nullptr);
  ~TKavoFTPClient() override;

  // Properties.
  QString Host, User, SoundFile;
  int Port = 21;
  TTxTypes DataType = TTxTypes::Auto;
  int WaitLimitMs = 60000;  // every wait's limit
  // Sounds after failures and the logon (Beeps); the desktop sets it. By
  // default a sound file is played by the system's player, else nothing.
  std::function<void()> BeepHandler;

  // State.
  QString CurrentDir, LastInfo, HostAddress, ListText;
  std::vector<NSK_Dir_def> ListFilesNSK;
  std::vector<OSS_Dir_def> ListFilesOSS;
  int ListFilesNSKHigh = 0, ListFilesOSSHigh = 0;
  NSK_Dir_def CurrentNSK;
  OSS_Dir_def CurrentOSS;
  bool GuardianMode() const { return guardian_; }
  bool Closed() const { return closed_; }
  bool Busy() const { return busy_; }
  bool Connected() const;

  // Public operations (each completes through OperationDone).
  void OPEN(const QString& host, const QString& user, int port, const QString& password);
  void QUIT();
  void CWD(const QString& dir);
  void CDUP();
  void PWD();
  void LIST(const QString& dir);
  void GET(const QString& remote, const QString& local);
  void PUT(const QString& local, const QString& remote);
  void DELETEFILE(const QString& remote);
  void RENAMEFILE(const QString& oldName, const QString& newName);
  // Makes a subvolume (a directory in OSS mode): MKD.
  void MKDIR(const QString& dir);
  void GUARDIAN();
  void OSS();
  // Ends the running operation: the connection is closed, the operation
  // answers false.
  void Cancel();

  // The listing routines.
  bool LoadNSKFileName(int index);
  bool LoadOSSFileName(int index);
  void ClearListFilesNSK();
  void ClearListFilesOSS();
  void PutIntoListFilesNSK(QString text);
  void PutIntoListFilesOSS(QString text);

  // The ASCII line-size conversion of one block of an upload (the line
  // counter runs on across the blocks of one transfer).
  QByteArray S_ASCII_LineSize(const QByteArray& block);
  void ResetLineSize() { lineCount_ = 0; }
  // The transfer report's lines for a name, bytes and milliseconds.
  static QStringList TransferReport(const QString& name, qint64 bytes, qint64 ms);

 signals:
  void OnConnectionClosed();
  void OnConnected();
  void OnError();
  void OnFileGet();
  void OnFilePut();
  void OnInformation(QObject* sender, const QString& info);
  // text: PWD the directory, LIST the raw listing; empty otherwise.
  void OperationDone(TKavoFTPClient::Operation op, bool result, const QString& text);

 private:
  using K = std::function<void()>;
  using KB = std::function<void(bool)>;
  using KL = std::function<void(const QStringList&)>;  // a reply's lines; empty when none came
  using KS = std::function<void(QTcpSocket*)>;

  void SetInfo(const QString& line);
  void Beeps();
  bool Begin(Operation op);
  void Finish(bool result, const QString& text = QString());
  void FinishPublic(bool result, bool raiseError, const QString& text = QString());

  // Waits.
  void StartWait();
  void StopWait();
  void WaitExpired();
  void AbortAll(const QString& line);

  // Control connection.
  void OnCtlReadyRead();
  void OnCtlDisconnected();
  void ReadSocket(std::function<void(const QString&)> k);
  void ReadReply(KL k);
  void SendCommand(const QString& text, KB k);
  void Drain();
  void CloseControl();

  // Commands.
  void ConnectToServer(const QString& host, const QString& user, int port, std::shared_ptr<QByteArray> password,
                       KB k);
  void LoggedOn(KB k);
  void NotConnected(KB k);
  void Cancelled(KB k);
  void Simple(const QString& command, const QString& logCommand, bool drain,
              std::function<bool(const QString&)> success, const QString& failure, std::function<void(bool)> k,
              std::function<void(const QString&)> onReply = nullptr);
  void cmdCWD(const QString& dir, KB k);
  void cmdCDUP(KB k);
  void cmdPWD(std::function<void(const QString&)> k);
  void cmdTYPE(QChar type, KB k);
  void cmdQUIT(KB k);
  void cmdGUARDIAN(KB k);
  void cmdOSS(KB k);
  void cmdDELETEFILE(const QString& name, KB k);
  void cmdMKDIR(const QString& dir, KB k);
  void cmdRENAME(const QString& from, const QString& to, KB k);
  void SelectXferType(KB k);
  void cmdLIST(const QString& dir, std::function<void(const QString&)> k);
  void GetListenSocket(std::function<void(bool)> k);
  void AcceptSocket(KS k);
  void GetList(QTcpSocket* data, K k);
  void cmdGET(const QString& remote, const QString& local, KB k);
  void cmdPUT(const QString& local, const QString& remote, KB k);
  void ReadOneMoreAndLog(K k);
  void CloseData();

  QTcpSocket* ctl_ = nullptr;
  QPointer<QTcpServer> listener_;
  QPointer<QTcpSocket> data_;
  QByteArray rx_;
  std::function<void()> onCtlChange_;  // the waiting step of the control connection
  QTimer waitTimer_;
  bool closed_ = false, guardian_ = true, listing_ = false, busy_ = false, ourClose_ = false;
  Operation op_ = OpOPEN;
  int lineCount_ = 0;
  quint64 generation_ = 0;  // bumped when an operation ends, so late steps of it do nothing
};
