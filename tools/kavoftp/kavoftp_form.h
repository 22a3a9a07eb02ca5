// TForm_FTP: the installation wizard. Four steps on one form: connect to the
// node's FTP service, choose $VOL.SUBVOL, choose update or new installation,
// put the files named by the list files TanFiles and PCFiles (in the current
// folder) from its folder Tandem/.
//
// Every FTP operation of the component completes later (OperationDone); the
// form's flows (connect, listing, change of location, Put) are chains of
// such completions on the event loop, one at a time.
#pragma once

#include <QColor>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

#include "client/net/kavo_ftpclient.h"
#include "tools/kavoftp/kavoftp_core.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTextEdit;
class TFormResizer_KAVO;

class TForm_FTP : public QWidget {
  Q_OBJECT
 public:
  // port: the FTP port the connection uses (21 unless told).
  explicit TForm_FTP(int port = 21, QWidget* parent = nullptr);
  ~TForm_FTP() override;

  void FormCreate();
  void FormActivate();

  // What the tests read.
  QStringList LogLines() const;
  QColor LogColor() const;
  bool PutRunning() const { return putting_; }
  bool FlowRunning() const { return running_; }
  int Completed() const { return completed_; }
  int Skipped() const { return skipped_; }
  int Failed() const { return failed_; }
  int Missing() const { return missing_; }
  QTableWidget* FileGrid() const { return gridPC_; }
  QTableWidget* ListingGrid() const { return gridTAN_; }
  // A mouse button on a cell of the file grid (as StringAlignGrid_PCFilesMouseDown).
  void StringAlignGrid_PCFilesMouseDown(Qt::MouseButton button, int col, int row);
  // The mouse entering or leaving a location edit.
  void RzEdit_TandemLocMouseEnter(QLineEdit* edit);
  void RzEdit_TandemLocMouseLeave(QLineEdit* edit);
  // Enter in an edit, as the key handlers take it.
  void EnterIn(QLineEdit* edit);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  using K = std::function<void(bool ok, const QString& text)>;

  void BuildControls();
  void FormResize();
  void FormResizerPostResize(QWidget* control, double hr, double wr);

  // Button and edit events.
  void RzButton_ConnectClick();
  void RzButton_ChangeLocClick();
  void RzButton_NextClick();
  void RzButton_BackClick();
  void RzButton_PutClick();
  void RzButton_ExitClick();
  void RzEdit_ConnectChange();
  // Component events.
  void FTPClientConnected();
  void FTPClientConnectionClosed();
  void FTPClientInformation(const QString& line);

  // One FTP operation and what follows its completion.
  void Ftp(const std::function<void()>& start, K k);
  void OnOperationDone(TKavoFTPClient::Operation op, bool ok, const QString& text);

  // MKD then CWD: the subvolume made when it is not there yet; done(false)
  // when it could neither be made nor entered.
  void EnterSubvolume(const QString& loc, std::function<void(bool)> done);
  // One step of a Put that only makes sense for a file that is there: run
  // when the listing taken at the Put's start shows it (or could not be
  // taken), else answered false at once.
  void IfThere(const QString& name, const std::function<void()>& start, K k);
  // The file part of a name, upper case.
  static QString FilePart(const QString& name);

  void ResetConnection();
  void ShowPage(int page);
  void ListSubvolume(std::function<void()> done);
  void ClearListing();
  void ChangeLocation(QLineEdit* edit);
  void LoadListFiles();
  void AddLog(const QString& line, const QColor& color = QColor());
  void SetStatus(int row, const QString& text, bool red);
  void ShowCounters();

  // Put, one row at a time.
  void PutRow(int row);
  void PutNext(int row);
  void PutKept(int row, const QString& local, const kavoftp::TandemNames& n);
  void PutRotating(int row, const QString& local, const kavoftp::TandemNames& n, const QString& code);
  void PutFailed(int row, const kavoftp::TandemNames& n, bool dropTemp);
  void PutCompleted(int row, const QString& newName);
  void PutSummary();
  QString Cell(int row, int col) const;
  bool Marked(int row) const;
  void SetMark(int row, bool on);

  int port_;
  TKavoFTPClient* ftp_ = nullptr;
  TFormResizer_KAVO* resizer_ = nullptr;
  K pending_;
  bool running_ = false, putting_ = false, listMissing_ = false, activated_ = false, logStarted_ = false;
  QString putLoc_;
  QSet<QString> remote_;       // the files of putLoc_ (their file parts) as the Put goes
  bool remoteKnown_ = false;   // the listing at the Put's start was taken
  int page_ = 1;
  QStringList replies_;  // the reply lines of the running operation
  int completed_ = 0, skipped_ = 0, failed_ = 0, missing_ = 0;
  QString locAtEnter_;

  QGroupBox *page1_ = nullptr, *page2_ = nullptr, *page3_ = nullptr, *page4_ = nullptr;
  QLineEdit *host_ = nullptr, *user_ = nullptr, *password_ = nullptr, *initLoc_ = nullptr, *loc_ = nullptr;
  QPushButton *connect_ = nullptr, *change_ = nullptr, *next_ = nullptr, *back_ = nullptr, *put_ = nullptr,
              *exit_ = nullptr;
  QRadioButton *update_ = nullptr, *newInstall_ = nullptr;
  QLabel *connected_ = nullptr, *fileCount_ = nullptr;
  QWidget* status_ = nullptr;
  QLabel *good_ = nullptr, *skippedL_ = nullptr, *failedL_ = nullptr, *missingL_ = nullptr;
  QTableWidget *gridPC_ = nullptr, *gridTAN_ = nullptr;
  QTextEdit* log_ = nullptr;
};
