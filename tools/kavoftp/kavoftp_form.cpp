// TForm_FTP: the installation wizard.
#include "tools/kavoftp/kavoftp_form.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include "client/grid/kavo_resizer.h"

using kavoftp::ListLine;
using kavoftp::TandemNames;

namespace {

// Drives the installation wizard: connect, choose a subvolume, then put the listed files on the
// Tandem. Every FTP step is asynchronous: Ftp stores one continuation and starts the operation,
// and OnOperationDone runs that continuation, which usually starts the next step. running_ blocks
// the buttons' actions while such a chain is under way, so each chain must clear it at its end. A
// Put walks the rows of gridPC_, uploads each marked file under a temporary name and then renames
// it into place, while remote_ tracks which names the subvolume holds.
constexpr int kDesignWidth = 820, kDesignHeight = 640;
const QColor kRed(Qt::red), kGreen(0, 128, 0);

// The code below addresses these columns by number: 0 is the mark, 1 to 5 are the five list
// fields, 6 is the status and 7 the new name.
const QStringList kPcTitles{"X", "PC FileName", "Tandem FileName", "Type", "FileCode", "Config", "Status",
                            "New FileName"};
const QStringList kPcHints{"X=Send this file",
                           "PC File Name",
                           "Tandem File Name",
                           "Transfer Type (B=Binary / A=Ascii)",
                           "Tandem File Code",
                           "File contains Config Information (Not to be updated)",
                           "Transfer Status",
                           "New FileName if name changes to protect user modified Config file. Note that original "
                           "file was not changed"};
const QVector<int> kPcWidths{24, 110, 110, 40, 64, 52, 220, 120};
const QStringList kTanTitles{" FileName ", " Code ", " EOF ", " Last ", " Modified ", " Owner ", " RWEP "};
const QStringList kTanHints{"FileName",           "FileCode",   "File EOF",
                            "Last Modified Date", "Last Modified Time", "File Owner",
                            "File Security (Read/Write/Execute/Purge)"};
const QVector<int> kTanWidths{130, 60, 100, 110, 90, 90, 70};

QTableWidget* MakeGrid(QWidget* parent, const QString& name, const QStringList& titles, const QStringList& hints) {
  // Two rows are the smallest grid used: the titles and one blank data row.
  auto* g = new QTableWidget(2, int(titles.size()), parent);
  g->setObjectName(name);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  // Row 0 is the grid's fixed header row.
  for (int c = 0; c < titles.size(); ++c) {
    auto* it = new QTableWidgetItem(titles[c]);
    it->setToolTip(hints[c]);
    it->setBackground(QApplication::palette().button());
    QFont f = it->font();
    f.setBold(true);
    it->setFont(f);
    g->setItem(0, c, it);
  }
  return g;
}

// Looks for a 550 reply whose text also says that the file does not exist. A 550 with some other
// text leaves the question open, and PutRow then sends nothing.
bool SaysMissing(const QStringList& replies) {
  for (const QString& l : replies)
    if (l.startsWith("--->550") && l.contains("No such file", Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

// Sets up only the FTP component. FormCreate must run before the form is shown, because showEvent
// leads to code that uses the log, the grids and the host field.
TForm_FTP::TForm_FTP(int port, QWidget* parent) : QWidget(parent), port_(port) {
  setObjectName("Form_FTP");
  ftp_ = new TKavoFTPClient(this);
  ftp_->setObjectName("FTPClient");
  ftp_->DataType = TTxTypes::Auto;
  ftp_->Port = 21;
  connect(ftp_, &TKavoFTPClient::OnConnected, this, &TForm_FTP::FTPClientConnected);
  connect(ftp_, &TKavoFTPClient::OnConnectionClosed, this, &TForm_FTP::FTPClientConnectionClosed);
  connect(ftp_, &TKavoFTPClient::OnInformation, this,
          [this](QObject*, const QString& line) { FTPClientInformation(line); });
  connect(ftp_, &TKavoFTPClient::OperationDone, this, &TForm_FTP::OnOperationDone);
}

TForm_FTP::~TForm_FTP() {
  // Late completions of the component reach nothing of a form that goes.
  if (ftp_) ftp_->disconnect(this);
  pending_ = nullptr;
}

// ------------------------------------------------------------ the form

void TForm_FTP::BuildControls() {
  resize(kDesignWidth, kDesignHeight);
  auto button = [this](QWidget* parent, const QString& name, const QString& text, const QRect& r) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    return b;
  };
  auto edit = [](QWidget* parent, const QString& name, const QRect& r) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(r);
    return e;
  };
  auto label = [](QWidget* parent, const QString& name, const QString& text, const QRect& r) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  auto group = [this](const QString& name, const QString& title, const QRect& r) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(name);
    g->setGeometry(r);
    return g;
  };

  page1_ = group("RzGroupBox_Connect", "1st Connect to Tandem", {10, 10, 800, 380});
  label(page1_, "RzLabel_Host", "Host Address", {20, 40, 150, 22});
  host_ = edit(page1_, "RzEdit_Host", {180, 40, 300, 24});
  label(page1_, "RzLabel_UserID", "User ID", {20, 75, 150, 22});
  user_ = edit(page1_, "RzEdit_UserID", {180, 75, 300, 24});
  label(page1_, "RzLabel_Password", "Password", {20, 110, 150, 22});
  password_ = edit(page1_, "RzEdit_Password", {180, 110, 300, 24});
  password_->setEchoMode(QLineEdit::Password);
  password_->setStyleSheet("lineedit-password-character: 42");  // "*"
  label(page1_, "RzLabel_InitLoc", "$Vol.SubVol (optional)", {20, 145, 150, 22});
  initLoc_ = edit(page1_, "RzEdit_TandemLocInit", {180, 145, 300, 24});
  connect_ = button(page1_, "RzButton_Connect", "Connect to Tandem", {180, 190, 180, 30});
  connected_ = label(page1_, "RzLabel_Connected", "NOT Connected", {380, 195, 400, 22});

  page2_ = group("RzGroupBox_Location", "2nd Select $Vol.SubVol on Tandem", {10, 10, 800, 380});
  label(page2_, "RzLabel_Loc", "Current $Vol.SubVol", {20, 35, 140, 22});
  loc_ = edit(page2_, "RzEdit_TandemLoc", {160, 35, 250, 24});
  change_ = button(page2_, "RzButton_ChangeLoc", "Change", {420, 33, 90, 28});
  label(page2_, "RzLabel_Files", "Files", {530, 35, 60, 22});
  fileCount_ = label(page2_, "RzLabel_FileCount", "", {590, 35, 100, 22});
  gridTAN_ = MakeGrid(page2_, "StringAlignGrid_TANFiles", kTanTitles, kTanHints);
  gridTAN_->setGeometry(20, 70, 760, 295);

  page3_ = group("RzGroupBox_Install", "3rd Select New Install or Update", {10, 10, 800, 70});
  update_ = new QRadioButton("Update Installation (Do NOT Update config files)", page3_);
  update_->setObjectName("RzRadioButton_Update");
  update_->setGeometry(20, 30, 370, 24);
  // Update is the default, so existing config files are kept unless the user chooses a new
  // installation.
  update_->setChecked(true);
  newInstall_ = new QRadioButton("New Installation (Update config files - if found)", page3_);
  newInstall_->setObjectName("RzRadioButton_New");
  newInstall_->setGeometry(400, 30, 380, 24);

  page4_ = group("RzGroupBox_Put", "4th Put Files on Tandem", {10, 85, 800, 305});
  gridPC_ = MakeGrid(page4_, "StringAlignGrid_PCFiles", kPcTitles, kPcHints);
  gridPC_->setGeometry(20, 25, 760, 230);
  put_ = button(page4_, "RzButton_Put", "Put Files on Tandem", {300, 262, 200, 32});
  put_->setToolTip(kavoftp::PutHint());

  back_ = button(this, "RzButton_Back", "<< Back", {250, 398, 100, 28});
  next_ = button(this, "RzButton_Next", "Next >>", {360, 398, 100, 28});
  exit_ = button(this, "RzButton_Exit", "Exit", {710, 398, 100, 28});

  status_ = new QWidget(this);
  status_->setObjectName("RzPanel_Status");
  status_->setGeometry(10, 432, 800, 26);
  label(status_, "RzLabel_StatusTitle", "Status", {0, 2, 60, 22});
  good_ = label(status_, "RzLabel_GoodPut", "", {70, 2, 170, 22});
  skippedL_ = label(status_, "RzLabel_Skipped", "", {250, 2, 170, 22});
  failedL_ = label(status_, "RzLabel_PutFailed", "", {430, 2, 170, 22});
  missingL_ = label(status_, "RzLabel_Missing", "", {610, 2, 180, 22});
  status_->hide();

  log_ = new QTextEdit(this);
  log_->setObjectName("RzMemo_Log");
  log_->setReadOnly(true);
  log_->setAcceptRichText(false);
  log_->setLineWrapMode(QTextEdit::NoWrap);
  log_->setGeometry(10, 462, 800, 168);

  for (int c = 0; c < kPcWidths.size(); ++c) gridPC_->setColumnWidth(c, kPcWidths[c]);
  for (int c = 0; c < kTanWidths.size(); ++c) gridTAN_->setColumnWidth(c, kTanWidths[c]);
  // A table's mouse presses are delivered to its viewport, not to the table, so the filter has to
  // sit there.
  gridPC_->viewport()->installEventFilter(this);
  loc_->installEventFilter(this);
  // The filter on the two location fields lets eventFilter see the mouse enter and leave them.
  initLoc_->installEventFilter(this);

  for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(10000);  // hints stay 10 s

  connect(connect_, &QPushButton::clicked, this, &TForm_FTP::RzButton_ConnectClick);
  connect(change_, &QPushButton::clicked, this, &TForm_FTP::RzButton_ChangeLocClick);
  connect(next_, &QPushButton::clicked, this, &TForm_FTP::RzButton_NextClick);
  connect(back_, &QPushButton::clicked, this, &TForm_FTP::RzButton_BackClick);
  connect(put_, &QPushButton::clicked, this, &TForm_FTP::RzButton_PutClick);
  connect(exit_, &QPushButton::clicked, this, &TForm_FTP::RzButton_ExitClick);
  connect(host_, &QLineEdit::textChanged, this, &TForm_FTP::RzEdit_ConnectChange);
  connect(user_, &QLineEdit::textChanged, this, &TForm_FTP::RzEdit_ConnectChange);
  for (QLineEdit* e : {host_, user_, password_, initLoc_, loc_})
    connect(e, &QLineEdit::returnPressed, this, [this, e] { EnterIn(e); });
}

void TForm_FTP::FormCreate() {
  BuildControls();
  setWindowTitle(kavoftp::Caption());
  setMinimumSize(kDesignWidth, kDesignHeight);
  resizer_ = new TFormResizer_KAVO(this);
  resizer_->ResizeFonts = true;
  resizer_->MinFontSize = 8;
  resizer_->MaxFontSize = 48;
  resizer_->EnforceMinSize = true;
  resizer_->OnPostResize = [this](TFormResizer_KAVO*, QWidget* c, double hr, double wr) {
    FormResizerPostResize(c, hr, wr);
  };
  resizer_->InitializeForm();
  ShowPage(1);
  ResetConnection();
  // These calls must follow ResetConnection, which enables Connect. Host and user are still empty,
  // and RzEdit_ConnectChange turns the button on once both are filled.
  connect_->setEnabled(false);
  next_->setEnabled(false);
  back_->setEnabled(false);
  host_->setFocus();
}

void TForm_FTP::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormActivate();
}

void TForm_FTP::FormActivate() {
  // The list files are read once, when the form first shows.
  if (activated_) return;
  // A form that is hidden and shown again keeps its rows, marks and statuses, since reading the
  // lists again would rebuild the grid.
  activated_ = true;
  setWindowTitle(kavoftp::Caption());
  LoadListFiles();
  host_->setFocus();
}

void TForm_FTP::LoadListFiles() {
  // Drops every data row and keeps the titles.
  gridPC_->setRowCount(1);
  QVector<ListLine> all;
  for (const char* name : {"TanFiles", "PCFiles"}) {
    bool found = false;
    const QVector<ListLine> lines = kavoftp::ReadListFile(QDir::current().filePath(name), &found);
    if (!found) {
      // One absent list is enough to stop the installation: page 1 is disabled and
      // RzButton_ConnectClick refuses to start. The loop still goes on, so a second absent list is
      // reported too and a list that was found is still shown.
      listMissing_ = true;
      QPalette p = log_->palette();
      p.setColor(QPalette::Text, kRed);
      log_->setPalette(p);
      for (const QString& l : kavoftp::MissingListBlock(name)) AddLog(l);
      page1_->setEnabled(false);
      continue;
    }
    all += lines;
  }
  // List line r goes to grid row r + 1, below the titles. Three lines make four rows; no lines
  // still leave two.
  gridPC_->setRowCount(std::max(2, int(all.size()) + 1));
  for (int r = 0; r < all.size(); ++r) {
    const ListLine& l = all[r];
    const QString cells[] = {QString(), l.PcName, l.TandemName, l.Type, l.FileCode, l.Config};
    // The status and new name columns get empty items; only the first six have a source in cells.
    for (int c = 0; c < 8; ++c) gridPC_->setItem(r + 1, c, new QTableWidgetItem(c < 6 ? cells[c] : QString()));
    SetMark(r + 1, true);
  }
}

void TForm_FTP::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TForm_FTP::FormResize() {
  // Resize events can arrive before FormCreate has made the resizer, or while it is still being
  // set up.
  if (resizer_ && resizer_->FormInitialized) resizer_->ResizeAll(0);
}

void TForm_FTP::FormResizerPostResize(QWidget* control, double, double wr) {
  // The two grids keep their columns' share of the width.
  if (control == gridPC_)
    for (int c = 0; c < kPcWidths.size(); ++c) gridPC_->setColumnWidth(c, int(kPcWidths[c] * wr));
  if (control == gridTAN_)
    for (int c = 0; c < kTanWidths.size(); ++c) gridTAN_->setColumnWidth(c, int(kTanWidths[c] * wr));
}

bool TForm_FTP::eventFilter(QObject* o, QEvent* e) {
  if (o == gridPC_->viewport() && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QModelIndex ix = gridPC_->indexAt(me->position().toPoint());
    if (ix.isValid()) StringAlignGrid_PCFilesMouseDown(me->button(), ix.column(), ix.row());
    // The press is consumed here, so the table does no handling of its own, even for a click
    // outside the cells.
    return true;
  }
  if (auto* ed = qobject_cast<QLineEdit*>(o); ed && (ed == loc_ || ed == initLoc_)) {
    if (e->type() == QEvent::Enter) RzEdit_TandemLocMouseEnter(ed);
    if (e->type() == QEvent::Leave) RzEdit_TandemLocMouseLeave(ed);
  }
  return QWidget::eventFilter(o, e);
}

void TForm_FTP::ShowPage(int page) {
  page_ = page;
  page1_->setVisible(page == 1);
  page2_->setVisible(page == 2);
  // The third step shows two group boxes at once, the installation kind above the file grid; page_
  // never becomes 4.
  page3_->setVisible(page == 3);
  page4_->setVisible(page == 3);
}

// ------------------------------------------------------------ the log

void TForm_FTP::AddLog(const QString& line, const QColor& color) {
  QTextCursor cur(log_->document());
  cur.movePosition(QTextCursor::End);
  // A new document already holds one empty block, which takes the first line. Later lines each
  // need a block of their own.
  if (logStarted_) cur.insertBlock();
  logStarted_ = true;
  QTextCharFormat fmt;
  if (color.isValid()) fmt.setForeground(color);
  // Set for every line, because a new block inherits the format before it: a plain line after a
  // red one would otherwise stay red.
  cur.setBlockCharFormat(fmt);
  cur.insertText(line, fmt);
  log_->setTextCursor(cur);
  log_->ensureCursorVisible();
}

QStringList TForm_FTP::LogLines() const {
  // Without the flag an empty log would come back as one empty line, since the document has a
  // block from the start.
  if (!logStarted_) return {};
  QStringList out;
  for (QTextBlock b = log_->document()->begin(); b.isValid(); b = b.next()) out << b.text();
  return out;
}

QColor TForm_FTP::LogColor() const { return log_->palette().color(QPalette::Text); }

// ------------------------------------------------------------ FTP operations

void TForm_FTP::Ftp(const std::function<void()>& start, K k) {
  replies_.clear();
  pending_ = std::move(k);
  start();
}

// The continuation is taken out of the slot before it runs, because it usually calls Ftp, which
// fills pending_ anew; clearing the slot afterwards would lose that next step. A completion nobody
// waits for is ignored.
void TForm_FTP::OnOperationDone(TKavoFTPClient::Operation, bool ok, const QString& text) {
  if (!pending_) return;
  K k = std::move(pending_);
  pending_ = nullptr;
  k(ok, text);
}

void TForm_FTP::FTPClientConnected() {
  connected_->setText("Connected to " + host_->text().trimmed());
  connected_->setStyleSheet("color: rgb(0,128,0)");
  put_->setEnabled(true);
  connect_->setEnabled(false);
}

void TForm_FTP::FTPClientConnectionClosed() { ResetConnection(); }

void TForm_FTP::FTPClientInformation(const QString& line) {
  // Kept besides the log so that PutRow can read the reason for a failed rename.
  replies_ << line;
  AddLog(line);
}

// Brings the form to its unconnected state. It serves a closed connection, the start of a connect
// and a failed one, and it leaves running_ and Next to its callers.
void TForm_FTP::ResetConnection() {
  ClearListing();
  connected_->setText("NOT Connected");
  connected_->setStyleSheet("color: red");
  change_->setEnabled(false);
  put_->setEnabled(false);
  connect_->setEnabled(true);
}

// ------------------------------------------------------------ page 1

void TForm_FTP::RzEdit_ConnectChange() {
  // A changed host or user no longer matches the session, so Next waits for another successful
  // connect.
  next_->setEnabled(false);
  connect_->setEnabled(!host_->text().trimmed().isEmpty() && !user_->text().trimmed().isEmpty());
}

// Enter moves from host to user to password; in the password or initial location field it
// connects, and in the location field of page 2 it changes the subvolume.
void TForm_FTP::EnterIn(QLineEdit* edit) {
  if (edit == host_) user_->setFocus();
  else if (edit == user_) password_->setFocus();
  else if (edit == password_ || edit == initLoc_) RzButton_ConnectClick();
  else if (edit == loc_) ChangeLocation(loc_);
}

void TForm_FTP::RzButton_ConnectClick() {
  if (running_ || listMissing_) return;
  if (host_->text().trimmed().isEmpty()) return host_->setFocus();
  if (user_->text().trimmed().isEmpty()) return user_->setFocus();
  ResetConnection();
  const QString loc = initLoc_->text().trimmed();
  // An empty location is allowed here and means the subvolume the service starts in.
  if (!loc.isEmpty() && !kavoftp::IsGuardianSubvolume(loc)) {
    AddLog("Refused: " + loc + " is not a $Vol.SubVol name", kRed);
    return initLoc_->setFocus();
  }
  loc_->setText(loc);
  running_ = true;
  const QString host = host_->text().trimmed(), user = user_->text().trimmed();
  Ftp([this, host, user] { ftp_->OPEN(host, user, port_, password_->text()); },
      [this, loc](bool ok, const QString&) {
        if (!ok) {
          running_ = false;
          return host_->setFocus();
        }
        change_->setEnabled(true);
        // The common end of both paths below: it lists the subvolume, opens the way to page 2 and
        // only then releases running_.
        auto listed = [this] {
          ListSubvolume([this] {
            put_->setEnabled(true);
            next_->setEnabled(true);
            next_->setFocus();
            running_ = false;
          });
        };
        if (loc.isEmpty()) {
          return Ftp([this] { ftp_->PWD(); }, [this, listed](bool ok2, const QString& dir) {
            // If PWD fails the field stays empty, and RzButton_PutClick refuses an empty location.
            if (ok2) loc_->setText(dir.trimmed());
            listed();
          });
        }
        // A location that was asked for is made or refused, never replaced
        // by the service's current subvolume.
        EnterSubvolume(loc, [this, loc, listed](bool entered) {
          if (entered) return listed();
          AddLog("Stopped: the subvolume " + loc + " could not be made or entered; nothing is put on the node", kRed);
          // The connect step failed as a whole: the session ends, the form
          // says "NOT Connected" and Connect tries again with the location
          // the user gives next.
          Ftp([this] { ftp_->QUIT(); }, [this](bool, const QString&) {
            ResetConnection();
            // ResetConnection always enables Connect; this call then sets it by whether host and
            // user are filled, and turns Next off.
            RzEdit_ConnectChange();
            running_ = false;
            initLoc_->setFocus();
          });
        });
      });
}

void TForm_FTP::EnterSubvolume(const QString& loc, std::function<void(bool)> done) {
  // The outcome of MKDIR is ignored, since it may fail just because the subvolume exists. Whether
  // CWD succeeds decides what done receives.
  Ftp([this, loc] { ftp_->MKDIR(loc); }, [this, loc, done](bool, const QString&) {
    Ftp([this, loc] { ftp_->CWD(loc); }, [done](bool ok, const QString&) { done(ok); });
  });
}

// ------------------------------------------------------------ page 2

void TForm_FTP::ClearListing() {
  // Going down to one row deletes the old data items; going back to two leaves a blank row under
  // the titles.
  gridTAN_->setRowCount(1);
  gridTAN_->setRowCount(2);
  fileCount_->setText("");
}

// Asks for the current directory and then lists it into gridTAN_. done is called on success and on
// failure alike, because the callers clear running_ in it.
void TForm_FTP::ListSubvolume(std::function<void()> done) {
  ClearListing();
  Ftp([this] { ftp_->PWD(); }, [this, done](bool ok, const QString& dir) {
    // Lists where the session really is; the text of the field stands in only when PWD fails.
    const QString d = ok ? dir.trimmed() : loc_->text().trimmed();
    Ftp([this, d] { ftp_->LIST(d); }, [this, done](bool listed, const QString&) {
      if (!listed && page_ == 2) {
        loc_->setFocus();
        return done();
      }
      // ListFilesNSKHigh is the highest index, not a count: 4 means five files and six grid rows,
      // and -1 means none.
      const int n = listed ? ftp_->ListFilesNSKHigh + 1 : 0;
      gridTAN_->setRowCount(std::max(2, n + 1));
      for (int i = 0; i < n; ++i) {
        // An entry that cannot be loaded leaves its row blank, so the others keep the row of their
        // index.
        if (!ftp_->LoadNSKFileName(i)) continue;
        const NSK_Dir_def& e = ftp_->CurrentNSK;
        const QString v[] = {e.FileName, e.FileCode, e.Eof, e.ModDate, e.ModTime, e.Owner, e.Security};
        for (int c = 0; c < 7; ++c) gridTAN_->setItem(i + 1, c, new QTableWidgetItem(" " + v[c] + " "));
      }
      fileCount_->setText(n == 0 ? "0 " : QString::number(n) + " ");
      done();
    });
  });
}

void TForm_FTP::RzButton_ChangeLocClick() { ChangeLocation(loc_); }

// Remembers the text so that leaving the field starts a change only if it was edited meanwhile; a
// difference in case alone does not count.
void TForm_FTP::RzEdit_TandemLocMouseEnter(QLineEdit* edit) { locAtEnter_ = edit->text(); }

void TForm_FTP::RzEdit_TandemLocMouseLeave(QLineEdit* edit) {
  // Only a connected form changes its location.
  if (change_->isEnabled() && edit->text().compare(locAtEnter_, Qt::CaseInsensitive) != 0) ChangeLocation(edit);
}

void TForm_FTP::ChangeLocation(QLineEdit* edit) {
  if (running_) return;
  const QString loc = edit->text().trimmed();
  if (loc.isEmpty()) return edit->setFocus();
  if (!kavoftp::IsGuardianSubvolume(loc)) {
    AddLog("Refused: " + loc + " is not a $Vol.SubVol name", kRed);
    // A refused name stays in the field, so Put is turned off rather than left to act on it.
    put_->setEnabled(false);
    return edit->setFocus();
  }
  ClearListing();
  // The edited field may be the one on page 1, while RzButton_PutClick reads the location from
  // loc_.
  loc_->setText(loc);
  page4_->setTitle("4th Put Files on Tandem at  " + loc + ".* ");
  running_ = true;
  EnterSubvolume(loc, [this, loc](bool ok) {
    if (!ok) {
      AddLog("Stopped: the subvolume " + loc + " could not be made or entered; nothing is put on the node", kRed);
      loc_->setFocus();
      put_->setEnabled(false);
      running_ = false;
      return;
    }
    // Put is enabled after the listing, whether or not the listing succeeded, because the
    // subvolume itself has been entered.
    ListSubvolume([this] {
      put_->setEnabled(true);
      running_ = false;
    });
  });
}

// ------------------------------------------------------------ navigation

void TForm_FTP::RzButton_NextClick() {
  if (running_) return;
  if (page_ == 1) {
    ShowPage(2);
    back_->setEnabled(true);
    next_->setEnabled(true);
    running_ = true;
    // Next and Back do nothing until the listing ends, so no second operation can take over the
    // pending slot.
    ListSubvolume([this] { running_ = false; });
  } else if (page_ == 2) {
    ShowPage(3);
    back_->setEnabled(true);
    next_->setEnabled(false);
  }
}

void TForm_FTP::RzButton_BackClick() {
  if (running_) return;
  if (page_ == 2) {
    ShowPage(1);
    back_->setEnabled(false);
    next_->setEnabled(true);
  } else if (page_ == 3) {
    ShowPage(2);
    back_->setEnabled(true);
    next_->setEnabled(true);
    running_ = true;
    ListSubvolume([this] { running_ = false; });
  }
}

void TForm_FTP::RzButton_ExitClick() { close(); }

// ------------------------------------------------------------ marking

QString TForm_FTP::Cell(int row, int col) const {
  const QTableWidgetItem* it = gridPC_->item(row, col);
  // A cell that was never filled has no item; it reads as empty text, so a blank row counts as
  // unmarked and without a name.
  return it ? it->text() : QString();
}

bool TForm_FTP::Marked(int row) const { return Cell(row, 0) == "X"; }

void TForm_FTP::SetMark(int row, bool on) {
  auto* it = gridPC_->item(row, 0);
  // The table takes ownership of the new item, and the pointer is kept to set its text below.
  if (!it) gridPC_->setItem(row, 0, it = new QTableWidgetItem);
  it->setText(on ? "X" : "");
  QFont f = it->font();
  f.setBold(true);
  it->setFont(f);
}

// Left marks and right unmarks, in the first column only. A click on its title does the same to
// every row, so a right click there clears all marks.
void TForm_FTP::StringAlignGrid_PCFilesMouseDown(Qt::MouseButton button, int col, int row) {
  if (col != 0 || (button != Qt::LeftButton && button != Qt::RightButton)) return;
  const bool on = button == Qt::LeftButton;
  if (row == 0) {
    for (int r = 1; r < gridPC_->rowCount(); ++r) SetMark(r, on);
  } else if (row < gridPC_->rowCount()) {
    SetMark(row, on);
  }
}

// ------------------------------------------------------------ Put

void TForm_FTP::SetStatus(int row, const QString& text, bool red) {
  auto* it = new QTableWidgetItem(text);
  if (red) it->setForeground(kRed);
  // Replacing the item, rather than changing its text, also drops the red colour of an earlier
  // failure.
  gridPC_->setItem(row, 6, it);
}

void TForm_FTP::ShowCounters() {
  good_->setText("Good Put: " + QString::number(completed_));
  skippedL_->setText("Skipped: " + QString::number(skipped_));
  failedL_->setText("Put Failed: " + QString::number(failed_));
  missingL_->setText("Missing: " + QString::number(missing_));
  failedL_->setStyleSheet(failed_ ? "color: red" : "");
  missingL_->setStyleSheet(missing_ ? "color: red" : "");
}

void TForm_FTP::RzButton_PutClick() {
  if (running_) return;
  const QString loc = loc_->text().trimmed();
  if (!kavoftp::IsGuardianSubvolume(loc)) {
    AddLog("Refused: " + loc + " is not a $Vol.SubVol name", kRed);
    return loc_->setFocus();
  }
  // A Put with no row marked (all of them went with the last Put) puts
  // every file again: skipping them all is never what the button means.
  bool anyMarked = false;
  // Marks on rows without a PC name do not count, since there is nothing to send for them.
  for (int r = 1; r < gridPC_->rowCount() && !anyMarked; ++r) anyMarked = Marked(r) && !Cell(r, 1).isEmpty();
  if (!anyMarked) {
    for (int r = 1; r < gridPC_->rowCount(); ++r)
      if (!Cell(r, 1).isEmpty()) SetMark(r, true);
  }
  running_ = putting_ = true;
  // The location is fixed for the whole run, so typing in the field meanwhile cannot spread the
  // files over two subvolumes.
  putLoc_ = loc;
  status_->show();
  completed_ = skipped_ = failed_ = missing_ = 0;
  ShowCounters();
  put_->setEnabled(false);
  back_->setEnabled(false);
  for (int r = 1; r < gridPC_->rowCount(); ++r) {
    gridPC_->setItem(r, 6, new QTableWidgetItem);
    gridPC_->setItem(r, 7, new QTableWidgetItem);
  }
  // What the subvolume holds: the generations that are not there yet are
  // neither deleted nor renamed.
  remote_.clear();
  // Stays false when LIST fails. IfThere then attempts every delete and rename, and config files
  // are tested one by one.
  remoteKnown_ = false;
  Ftp([this, loc] { ftp_->LIST(loc); }, [this](bool listed, const QString&) {
    remoteKnown_ = listed;
    // The index is held within both the reported highest index and the actual size of the list.
    for (int i = 0; listed && i <= ftp_->ListFilesNSKHigh && i < int(ftp_->ListFilesNSK.size()); ++i)
      if (ftp_->LoadNSKFileName(i)) remote_.insert(FilePart(ftp_->CurrentNSK.FileName.trimmed()));
    PutRow(1);
  });
}

// Reduces a name to its last part in capitals, so that listed and built names compare equal:
// "$DATA.KAVO.Config" and "CONFIG" both give "CONFIG".
QString TForm_FTP::FilePart(const QString& name) { return name.section('.', -1).toUpper(); }

void TForm_FTP::IfThere(const QString& name, const std::function<void()>& start, K k) {
  // A name known to be absent skips the operation and reports false at once, as a failed operation
  // would. Without a listing the operation is tried, and its own failure gives the same answer.
  if (remoteKnown_ && !remote_.contains(FilePart(name))) return k(false, QString());
  Ftp(start, std::move(k));
}

void TForm_FTP::PutNext(int row) {
  // The next row starts from the event loop, so no chain grows the stack.
  QTimer::singleShot(0, this, [this, row] { PutRow(row + 1); });
}

// Handles one row and picks its path. Every path ends in exactly one PutNext, perhaps several
// operations later, or in PutSummary after the last row; a path without it would leave the run
// hanging with running_ set.
void TForm_FTP::PutRow(int row) {
  if (row >= gridPC_->rowCount()) return PutSummary();
  const ListLine line{Cell(row, 1), Cell(row, 2), Cell(row, 3), Cell(row, 4), Cell(row, 5)};
  if (line.PcName.isEmpty()) {
    SetMark(row, false);
    SetStatus(row, "", false);
    return PutNext(row);
  }
  if (!Marked(row)) {
    SetStatus(row, "Skipped", false);
    // An unmarked row is counted as skipped and left alone; this covers files completed by an
    // earlier Put.
    ++skipped_;
    ShowCounters();
    return PutNext(row);
  }
  // Names from the list files are checked before anything is sent.
  const QString why = kavoftp::ListLineProblem(line);
  const QString local = QDir::current().filePath("Tandem/" + line.PcName);
  if (!why.isEmpty() || !QFileInfo(local).isFile()) {
    SetStatus(row, why.isEmpty() ? "Missing" : why, true);
    // Counts refused lines as well as absent files; the status cell tells which it was.
    ++missing_;
    ShowCounters();
    return PutNext(row);
  }
  // Set anew for each row because the component is shared by all transfers. Only an exact "B"
  // selects binary.
  ftp_->DataType = line.Type == "B" ? TTxTypes::Binary : TTxTypes::ASCII;
  const TandemNames n = kavoftp::NamesOf(putLoc_, line.TandemName);
  // Only a config file in an update needs the question whether it is already there. In a new
  // installation it rotates like any other file.
  if (update_->isChecked() && line.Config == "YES") {
    if (remoteKnown_)
      return remote_.contains(FilePart(n.Current)) ? PutKept(row, local, n)
                                                   : PutRotating(row, local, n, line.FileCode);
    // Without a listing, a rename of the file to its own name tells whether
    // it exists.
    Ftp([this, n] { ftp_->RENAMEFILE(n.Current, n.Current); }, [this, row, local, n, line](bool ok, const QString&) {
      if (ok) return PutKept(row, local, n);
      // Must be asked here, before another operation clears the replies. Only a clear statement
      // that the file is absent allows the normal path, so an existing config file is not replaced
      // on a guess.
      if (SaysMissing(replies_)) return PutRotating(row, local, n, line.FileCode);
      AddLog("Not sent: cannot tell whether the config file " + n.Current + " exists", kRed);
      // Nothing was uploaded yet, so there is no temporary file to delete.
      PutFailed(row, n, false);
    });
    return;
  }
  PutRotating(row, local, n, line.FileCode);
}

void TForm_FTP::PutKept(int row, const QString& local, const TandemNames& n) {
  // The user's config file stays; the new one lies beside it as N0.
  Ftp([this, local, n] { ftp_->PUT(local, n.Temp); }, [this, row, n](bool ok, const QString&) {
    if (!ok) return PutFailed(row, n, true);
    // Removes the kept copy of an earlier update, if there is one. The outcome is not looked at,
    // because the rename that follows decides whether the row succeeds.
    IfThere(n.Kept, [this, n] { ftp_->DELETEFILE(n.Kept); }, [this, row, n](bool, const QString&) {
      remote_.remove(FilePart(n.Kept));
      Ftp([this, n] { ftp_->RENAMEFILE(n.Temp, n.Kept); }, [this, row, n](bool moved, const QString&) {
        if (moved) remote_.insert(FilePart(n.Kept));
        // The new name is shown in the last column, so the user can find the delivered file beside
        // the untouched one.
        moved ? PutCompleted(row, n.KeptName) : PutFailed(row, n, true);
      });
    });
  });
}

// Moves the generations from the oldest on, so that each rename finds its target name free. For
// ABC: upload to ZZKFTTMP, delete ABC2, rename ABC1 to ABC2, ABC to ABC1, and ZZKFTTMP to ABC. The
// former ABC2 is lost.
void TForm_FTP::PutRotating(int row, const QString& local, const TandemNames& n, const QString& code) {
  // The new file arrives whole under the temporary name before any
  // generation moves.
  Ftp([this, local, n, code] { ftp_->PUT(local, n.Temp + "," + code); }, [this, row, n](bool ok, const QString&) {
    if (!ok) return PutFailed(row, n, true);
    // A false result here or in the next two steps does not stop the chain: on a first
    // installation none of these names exist, and the upload is simply renamed into place.
    IfThere(n.Gen2, [this, n] { ftp_->DELETEFILE(n.Gen2); }, [this, row, n](bool gone, const QString&) {
      if (gone) remote_.remove(FilePart(n.Gen2));
      IfThere(n.Gen1, [this, n] { ftp_->RENAMEFILE(n.Gen1, n.Gen2); }, [this, row, n](bool moved, const QString&) {
        if (moved) {
          // remote_ follows each successful move, because later rows decide by it and the
          // subvolume is not listed again during the run.
          remote_.remove(FilePart(n.Gen1));
          remote_.insert(FilePart(n.Gen2));
        }
        // rotated records whether the current file really moved, which decides below whether there
        // is something to put back.
        IfThere(n.Current, [this, n] { ftp_->RENAMEFILE(n.Current, n.Gen1); }, [this, row, n](bool rotated, const QString&) {
          if (rotated) {
          remote_.remove(FilePart(n.Current));
          remote_.insert(FilePart(n.Gen1));
        }
          Ftp([this, n] { ftp_->RENAMEFILE(n.Temp, n.Current); }, [this, row, n, rotated](bool placed, const QString&) {
            if (placed) remote_.insert(FilePart(n.Current));
            if (placed) return PutCompleted(row, QString());
            // The current file was not moved, so there is nothing to restore; only the upload has
            // to go.
            if (!rotated) return PutFailed(row, n, true);
            // The current file goes back to its name.
            Ftp([this, n] { ftp_->RENAMEFILE(n.Gen1, n.Current); }, [this, row, n](bool back, const QString&) {
              if (back) {
          remote_.remove(FilePart(n.Gen1));
          remote_.insert(FilePart(n.Current));
        }
              // The row has failed even when the old file is back under its name, since the new
              // one was not placed. The older generations stay where they were moved.
              PutFailed(row, n, true);
            });
          });
        });
      });
    });
  });
}

// Ends a row that went wrong, first deleting the upload if there may be one. The outcome of that
// delete does not matter, and the row fails either way. The mark stays, so the next Put tries the
// file again.
void TForm_FTP::PutFailed(int row, const TandemNames& n, bool dropTemp) {
  auto mark = [this, row] {
    SetStatus(row, "Failed", true);
    ++failed_;
    ShowCounters();
    PutNext(row);
  };
  if (!dropTemp) return mark();
  Ftp([this, n] { ftp_->DELETEFILE(n.Temp); }, [mark](bool, const QString&) { mark(); });
}

void TForm_FTP::PutCompleted(int row, const QString& newName) {
  SetStatus(row, "Completed", false);
  gridPC_->setItem(row, 7, new QTableWidgetItem(newName));
  ++completed_;
  // Without its mark a finished row is skipped by the next Put, which then retries just the rows
  // still marked. Once no mark is left, RzButton_PutClick marks them all again.
  SetMark(row, false);
  ShowCounters();
  PutNext(row);
}

void TForm_FTP::PutSummary() {
  // The total is the number of grid rows without the titles.
  for (const QString& l : kavoftp::SummaryLines(gridPC_->rowCount() - 1, completed_, skipped_, failed_, missing_))
    AddLog(l);
  put_->setEnabled(true);
  back_->setEnabled(true);
  // Released at the very end of the run; until then connecting, navigation, location changes and
  // another Put are refused.
  running_ = putting_ = false;
}
