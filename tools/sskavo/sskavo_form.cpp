// The screen saver's one window: the monitored system's CPU busy bars, its
// busiest processes and up to 20 buttons that switch between the systems of the
// client's settings file.
#include "tools/sskavo/sskavo_form.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "client/net/kavo_socket.h"
#include "client/platform/kavo_ini.h"

using namespace sskavo;

namespace {
const char* const kNoInfo = "Unable to obtain system info";
const char* const kColumns[6] = {"CPU,PIN", "Process", "Pri", "PFR", "Object", "Busy%"};
// Runs parallel to kColumns. These go into object names, so they leave out the comma and percent
// sign of the headings.
const char* const kColumnNames[6] = {"CpuPin", "Process", "Pri", "PFR", "Object", "Busy"};
const QColor kBack(16, 20, 32);
const QColor kText(230, 230, 230);
}  // namespace

// Builds the controls and the two requests, but opens no connection. The socket is made in
// StartDisplay, after the caller has set ShowDisplay and called FormCreate.
TMain_Form::TMain_Form(const StartAction& action, QWidget* parent) : QWidget(parent), action_(action) {
  setObjectName("Main_Form");
  setWindowTitle("ssKAVO");
  // A tool window: no button of its own in the task bar.
  setWindowFlag(Qt::Tool, true);
  if (action_.FullScreen) setWindowFlag(Qt::FramelessWindowHint, true);
  BuildControls();
  req207_ = Request207();
  req204_ = Request204();
}

TMain_Form::~TMain_Form() = default;

// Creates every control once; later code only shows, hides or fills them. The event filters go on
// last, because findChildren sees only the widgets that exist by then.
void TMain_Form::BuildControls() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBack);
  pal.setColor(QPalette::WindowText, kText);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* top = new QHBoxLayout;
  Image_Logo = new QLabel("KAVO", this);
  Image_Logo->setObjectName("Image_Logo");
  Image_Logo->setStyleSheet("font: bold 28pt; color: rgb(120,160,255);");
  Panel_System = new QLabel(this);
  Panel_System->setObjectName("Panel_System");
  // Names from the settings file and failure texts from the server are shown as they are; with
  // automatic format detection, a "<" in them could be taken as markup.
  Panel_System->setTextFormat(Qt::PlainText);
  Panel_System->setStyleSheet("font: bold 22pt; color: rgb(230,230,230);");
  Label_Clock = new QLabel(this);
  Label_Clock->setObjectName("Label_Clock");
  Label_Clock->setStyleSheet("font: 18pt; color: rgb(230,230,230);");
  Button_Exit = new QPushButton("X", this);
  Button_Exit->setObjectName("Button_Exit");
  Button_Exit->setFixedSize(36, 36);
  // StartDisplay shows it only with StayOpen, where a click on the form does not close the window.
  Button_Exit->hide();
  connect(Button_Exit, &QPushButton::clicked, this, &QWidget::close);
  top->addWidget(Image_Logo);
  top->addSpacing(24);
  top->addWidget(Panel_System);
  top->addStretch(1);
  top->addWidget(Label_Clock);
  top->addSpacing(12);
  top->addWidget(Button_Exit);

  auto* middle = new QGridLayout;
  Panel_Failure = new QLabel(kNoInfo, this);
  Panel_Failure->setObjectName("Panel_Failure");
  Panel_Failure->setTextFormat(Qt::PlainText);
  Panel_Failure->setAlignment(Qt::AlignCenter);
  Panel_Failure->setWordWrap(true);
  Panel_Failure->setStyleSheet("font: bold 20pt; color: rgb(255,120,120);");
  Panel_Failure->hide();  // it shows while the chart and the table are hidden
  // Spans both columns of the row that the chart and the process table share. ShowFailure and
  // ShowData make sure that only one side is visible.
  middle->addWidget(Panel_Failure, 0, 0, 1, 2);

  Panel_Chart = new QWidget(this);
  Panel_Chart->setObjectName("Panel_Chart");
  auto* cl = new QVBoxLayout(Panel_Chart);
  cl->setContentsMargins(0, 0, 0, 0);
  Chart = new QCustomPlot(Panel_Chart);
  Chart->setObjectName("Chart");
  Chart->setBackground(kBack);
  for (QCPAxis* ax : {Chart->xAxis, Chart->yAxis}) {
    ax->setBasePen(QPen(kText));
    ax->setTickPen(QPen(kText));
    ax->setSubTickPen(QPen(kText));
    ax->setTickLabelColor(kText);
    ax->setLabelColor(kText);
    ax->grid()->setPen(QPen(QColor(70, 70, 90), 1, Qt::DotLine));
  }
  Chart->xAxis->setLabel("CPU");
  Chart->yAxis->setLabel("Busy %");
  Chart->yAxis->setRange(0, 100);
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  for (int c = 0; c < kCpus; ++c) ticker->addTick(c, QString::number(c));
  Chart->xAxis->setTicker(ticker);
  Chart->xAxis->grid()->setVisible(false);
  // One QCPBars per CPU, since a QCPBars has a single brush for all its bars and each CPU needs
  // its own colour. The four lists are indexed by CPU number and must keep the same length.
  for (int c = 0; c < kCpus; ++c) {
    auto* b = new QCPBars(Chart->xAxis, Chart->yAxis);
    b->setWidth(0.7);
    b->setPen(Qt::NoPen);
    bars_ << b;
    bar_values_ << 0;
    // The thresholds are not read yet; ClearBars sets the real colour once they are.
    bar_colors_ << BarColor(0, 0, 0);
    cpu_ << CpuRecord{};
  }
  cl->addWidget(Chart);
  middle->addWidget(Panel_Chart, 0, 0);

  Panel_Process = new QWidget(this);
  Panel_Process->setObjectName("Panel_Process");
  auto* pl = new QGridLayout(Panel_Process);
  pl->setHorizontalSpacing(14);
  pl->setVerticalSpacing(2);
  // A fixed-width font keeps the blanks inside CPU,PIN and PFR lined up from row to row.
  QFont mono("DejaVu Sans Mono");
  mono.setPointSize(12);
  for (int k = 0; k < 6; ++k) {
    auto* h = new QLabel(kColumns[k], Panel_Process);
    h->setObjectName(QString("Head_") + kColumnNames[k]);
    h->setStyleSheet("font-weight: bold; color: rgb(120,160,255);");
    pl->addWidget(h, 0, k);
  }
  for (int i = 0; i < kProcessLines; ++i) {
    QList<QLabel*> line;
    for (int k = 0; k < 6; ++k) {
      auto* l = new QLabel(Panel_Process);
      // Object names count from 1, so the first row's cells are Proc_CpuPin1 to Proc_Busy1, while
      // process_cells_ counts from 0.
      l->setObjectName(QString("Proc_") + kColumnNames[k] + QString::number(i + 1));
      l->setTextFormat(Qt::PlainText);
      l->setFont(mono);
      l->hide();
      if (k == 2 || k == 5) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      pl->addWidget(l, i + 1, k);
      line << l;
    }
    process_cells_ << line;
  }
  // The empty row below the table takes the spare height, so the lines stay together at the top.
  pl->setRowStretch(kProcessLines + 1, 1);
  middle->addWidget(Panel_Process, 0, 1);
  middle->setColumnStretch(0, 3);
  middle->setColumnStretch(1, 2);

  // Four rows of five buttons; buttons 1-5 are the lowest row.
  auto* rows = new QVBoxLayout;
  for (int n = 1; n <= kMaxSystems; ++n) {
    auto* b = new QToolButton(this);
    b->setObjectName("SpeedButton" + QString::number(n));
    b->setMinimumHeight(30);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->hide();
    // n is captured by value: each button keeps its own number, which is also the system's
    // position counted from 1.
    connect(b, &QToolButton::clicked, this, [this, n] { SpeedButtonClick(n); });
    SpeedButtons << b;
  }
  for (int r = 0; r < 4; ++r) {
    auto* w = new QWidget(this);
    w->setObjectName("Panel_Buttons" + QString::number(r + 1));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 5; ++k) h->addWidget(SpeedButtons[r * 5 + k]);
    button_rows_ << w;
  }
  // Added from the last row to the first, which puts buttons 1-5 at the bottom.
  for (int r = 3; r >= 0; --r) rows->addWidget(button_rows_[r]);

  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(middle, 1);
  all->addLayout(rows);

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(5000);
  connect(Timer, &QTimer::timeout, this, &TMain_Form::TimerTimer);
  ClockTimer = new QTimer(this);
  ClockTimer->setObjectName("ClockTimer");
  ClockTimer->setInterval(1000);
  connect(ClockTimer, &QTimer::timeout, this,
          [this] { Label_Clock->setText(QDateTime::currentDateTime().toString("yyyy/MM/dd hh:mm:ss")); });

  // A click anywhere but on a button, or a key on the chart, is a click of
  // the form.
  for (QWidget* w : findChildren<QWidget*>())
    if (!qobject_cast<QAbstractButton*>(w)) w->installEventFilter(this);
}

void TMain_Form::SetInterval(int ms) { Timer->setInterval(ms); }

// To be called once, after ShowDisplay is set. It goes to StartDisplay at once, or by way of the
// folder dialog's finished signal.
void TMain_Form::FormCreate() {
  if (!action_.FolderDialog) {
    StartDisplay();
    return;
  }
  // The dialog runs on the event loop; the display follows once it is done.
  folder_dialog_ = new QFileDialog(this, "Select KAVO.ini File Location", SettingsFolder());
  folder_dialog_->setObjectName("FolderDialog");
  folder_dialog_->setFileMode(QFileDialog::Directory);
  folder_dialog_->setOption(QFileDialog::ShowDirsOnly, true);
  // Qt's own dialog is used, so the label texts set below do not depend on what the desktop's
  // dialog supports.
  folder_dialog_->setOption(QFileDialog::DontUseNativeDialog, true);
  folder_dialog_->setLabelText(QFileDialog::FileName, "Folder Name");
  folder_dialog_->setLabelText(QFileDialog::LookIn, "Folders");
  folder_dialog_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Cancel leaves the stored folder alone; the display starts either way.
  connect(folder_dialog_, &QFileDialog::finished, this, [this](int result) {
    if (result == QDialog::Accepted && !folder_dialog_->selectedFiles().isEmpty())
      WriteSettingsFolder(folder_dialog_->selectedFiles().first());
    // The dialog is still sending this signal, so it must not be deleted on the spot. The pointer
    // is cleared before StartDisplay because eventFilter takes a set pointer to mean that the
    // dialog is open.
    folder_dialog_->deleteLater();
    folder_dialog_ = nullptr;
    StartDisplay();
  });
  // open returns at once, so main can go on to start the event loop.
  folder_dialog_->open();
}

// The order matters: the socket must exist before ReadSettingsFile gives it an address, and the
// settings must be in place before ConnectSystem.
void TMain_Form::StartDisplay() {
  if (ShowDisplay) ShowDisplay();
  if (action_.StayOpen) {
    Button_Exit->setToolTip("Close the program");
    Button_Exit->show();
  }
  Image_Logo->setToolTip("Greymarsh Systems\nKAVO Screensaver\nVersion 1.08 - dated 2004/06/21");
  KavoSocket = new TKavoSocket(this);
  connect(KavoSocket, &TKavoSocket::OnConnect, this, [this](TKavoSocket*) { KavoSocketConnect(); });
  connect(KavoSocket, &TKavoSocket::OnError, this,
          [this](TKavoSocket*, int code, const QString& text) { KavoSocketError(code, text); });
  connect(KavoSocket, &TKavoSocket::OnMsgRecv, this,
          [this](TKavoSocket*, const QByteArray& m) { KavoSocketMsgRecv(m); });
  // Looked up only now, since the dialog may just have stored another folder.
  settings_path_ = SettingsFile(SettingsFolder());
  ReadSettingsFile();
  Label_Clock->setText(QDateTime::currentDateTime().toString("yyyy/MM/dd hh:mm:ss"));
  ClockTimer->start();
  Timer->start();
  // Connects at once; otherwise the first figures would wait for a full timer interval.
  ConnectSystem();
}

// Leaves port_problem_ empty if the default system can be connected to, else with the text to
// show. The first two cases set it themselves; in the last one PortNumber sets or clears it.
void TMain_Form::ReadSettingsFile() {
  TKavoIni ini(settings_path_);
  settings_ = ReadSettings(ini);
  if (!QFile::exists(settings_path_)) port_problem_ = "There is no settings file " + settings_path_;
  else if (settings_.Default.Addr.trimmed().isEmpty())
    port_problem_ = "No system address (Collector_Default) is set in " + settings_path_;
  else
    KavoSocket->SetHostPort(PortNumber(settings_.Default, &port_problem_));
  KavoSocket->SetHostAddr(settings_.Default.Addr.trimmed());
  // SpeedButtonClick compares this name to tell whether the chosen system is already the current
  // one.
  KavoSocket->SetSysName(settings_.Default.Name);
  Panel_System->setText(settings_.Default.Name);
  for (int n = 1; n <= kMaxSystems; ++n) {
    QToolButton* b = SpeedButtons[n - 1];
    if (n <= settings_.Systems.size()) {
      b->setText(settings_.Systems[n - 1].Name);
      // The default system may also be one of the buttons; the one with the same name is marked as
      // chosen from the start.
      b->setStyleSheet(settings_.Systems[n - 1].Name == settings_.Default.Name ? "font-weight: bold; color: purple;"
                                                                               : QString());
      b->show();
    } else {
      b->hide();
    }
  }
  LayoutButtonRows();
  // Comes after the settings are read, because the bar colours depend on the thresholds.
  ClearBars();
}

void TMain_Form::LayoutButtonRows() {
  // The rows that no system needs give their room to the chart; the lowest
  // row stays.
  const int count = int(settings_.Systems.size());
  // With 7 systems, 7 > 5 shows the second row, while 7 > 10 fails and hides the third.
  for (int r = 0; r < 4; ++r) button_rows_[r]->setVisible(r == 0 || count > 5 * r);
}

// Makes no attempt while port_problem_ holds a text. The timer calls this again as long as the
// socket is not active, so the message is put back at each tick.
void TMain_Form::ConnectSystem() {
  if (!port_problem_.isEmpty()) {
    ShowFailure(port_problem_);
    return;
  }
  KavoSocket->Connect();
}

void TMain_Form::SendRequests() {
  if (!KavoSocket) return;
  // If the first request cannot be sent, the second is not tried.
  if (!KavoSocket->SendStr(req207_)) return;
  KavoSocket->SendStr(req204_);
}

// Polls on a live connection and retries a lost one, so the display recovers without user action.
// After a reconnect, KavoSocketConnect sends the requests without waiting for the next tick.
void TMain_Form::TimerTimer() {
  ++ticks_;
  if (KavoSocket->IsActive())
    SendRequests();
  else
    ConnectSystem();
}

void TMain_Form::KavoSocketConnect() { SendRequests(); }

// The old figures are cleared as well as hidden: the first good reply brings back both panels, and
// the one it does not fill would otherwise show stale data.
void TMain_Form::KavoSocketError(int, const QString& text) {
  ShowFailure(text);
  ClearBars();
  ClearProcesses();
}

void TMain_Form::ShowFailure(const QString& text) {
  Panel_Chart->hide();
  Panel_Process->hide();
  Panel_Failure->setText(text);
  Panel_Failure->show();
}

// Counterpart of ShowFailure. It also puts the general text back, so an old error does not linger
// in the hidden panel.
void TMain_Form::ShowData() {
  Panel_Failure->setText(kNoInfo);
  Panel_Failure->hide();
  Panel_Chart->show();
  Panel_Process->show();
}

void TMain_Form::KavoSocketMsgRecv(const QByteArray& message) {
  ReplyHeader h = DecodeHeader(message);
  // A message that is not a reply leaves the screen as it is. A failure reply hides the panels but
  // keeps their contents.
  if (!h.Valid) return;
  if (h.Failure) {
    ShowFailure(h.FailureText);
    return;
  }
  ShowData();
  if (h.Code == 204) {
    QList<ProcessLine> lines = DecodeProcesses(message);
    for (int i = 0; i < kProcessLines; ++i) {
      const ProcessLine& l = lines[i];
      const QString t[6] = {l.CpuPin, l.Process, l.Pri, l.PFR, l.Object, l.Busy};
      for (int k = 0; k < 6; ++k) {
        // Unused lines are emptied and hidden, so a shorter list leaves no rows from the one
        // before.
        process_cells_[i][k]->setText(l.Shown ? t[k] : QString());
        process_cells_[i][k]->setVisible(l.Shown);
      }
    }
    ++process_fills_;
  } else if (h.Code == 207) {
    cpu_ = DecodeCpus(message);
    // Finds the last CPU with a record. If that is CPU 3, the span is 4 and the axis runs from
    // -0.5 to 3.5; a CPU without a record below it still keeps its place. With no records at all,
    // all 16 places are shown.
    int highest = -1;
    for (int c = 0; c < kCpus; ++c) {
      if (cpu_[c].Code != 101) highest = c;
      // A state without a busy figure leaves the bar at its last height and colour.
      if (cpu_[c].Redraw) SetBar(c, cpu_[c].Value);
    }
    // The chart spans the CPUs the system has.
    bar_span_ = highest < 0 ? kCpus : highest + 1;
    Chart->xAxis->setRange(-0.5, bar_span_ - 0.5);
    Chart->replot();
  }
}

// Does not redraw the chart; callers set all the bars and then replot once.
void TMain_Form::SetBar(int cpu, int value) {
  bar_values_[cpu] = value;
  bar_colors_[cpu] = BarColor(value, settings_.CpuYellow, settings_.CpuRed);
  // The old point must go first, because adding a value at the same key does not replace it.
  bars_[cpu]->data()->clear();
  bars_[cpu]->addData(cpu, value);
  bars_[cpu]->setBrush(bar_colors_[cpu]);
}

// Sets the bars to 0 and forgets the CPU records, so DrawnBars gives 0 until the next 207 reply
// with busy figures.
void TMain_Form::ClearBars() {
  for (int c = 0; c < kCpus; ++c) {
    SetBar(c, 0);
    cpu_[c] = CpuRecord{};
  }
  bar_span_ = kCpus;
  Chart->xAxis->setRange(-0.5, kCpus - 0.5);
  Chart->replot();
}

void TMain_Form::ClearProcesses() {
  for (auto& line : process_cells_)
    for (QLabel* l : line) {
      l->clear();
      l->hide();
    }
}

// Switches to system number tag, counted from 1. The range check comes first because both lists
// are then indexed with tag - 1.
void TMain_Form::SpeedButtonClick(int tag) {
  if (tag < 1 || tag > settings_.Systems.size() || !KavoSocket) return;
  for (QToolButton* b : SpeedButtons) b->setStyleSheet(QString());
  SpeedButtons[tag - 1]->setStyleSheet("font-weight: bold; color: purple;");
  Panel_System->setText(SpeedButtons[tag - 1]->text().trimmed());
  Panel_Failure->setText(kNoInfo);
  const System_Info_def& sys = settings_.Systems[tag - 1];
  // If this system is already the current one, the connection and the figures stay.
  if (KavoSocket->SysName() == sys.Name) return;
  // The figures belong to the system being left, so they are hidden and cleared; ShowData brings
  // the panels back with the first good reply.
  Panel_Chart->hide();
  Panel_Process->hide();
  Panel_Failure->show();
  ClearBars();
  ClearProcesses();
  // The old connection ends before the address changes, so the new address applies to the next
  // Connect.
  KavoSocket->DisConnect();
  KavoSocket->SetHostAddr(sys.Addr.trimmed());
  KavoSocket->SetSysName(sys.Name);
  if (sys.Addr.trimmed().isEmpty())
    port_problem_ = "No address is set for system " + sys.Name.trimmed() + " in KAVO.ini";
  else
    KavoSocket->SetHostPort(PortNumber(sys, &port_problem_));
  ConnectSystem();
  SendRequests();
}

// Counts the CPUs whose latest record had a busy figure. A bar that only keeps its earlier height
// does not count.
int TMain_Form::DrawnBars() const {
  int n = 0;
  for (int c = 0; c < bar_span_; ++c)
    if (cpu_[c].Redraw) ++n;
  return n;
}

// Gives the heights as drawn, for example "12,0,57" for a span of three CPUs, including those kept
// from an earlier reply.
QString TMain_Form::BarValues() const {
  QStringList v;
  for (int c = 0; c < bar_span_; ++c) v << QString::number(bar_values_[c]);
  return v.join(',');
}

QString TMain_Form::BarColors() const {
  QStringList v;
  for (int c = 0; c < bar_span_; ++c) v << bar_colors_[c].name();
  return v.join(',');
}

// isHidden tells the label's own state, whereas isVisible would be false for every row while
// Panel_Process is hidden. One cell is enough, as the six cells of a row are shown and hidden
// together.
int TMain_Form::ProcessRows() const {
  int n = 0;
  for (const auto& line : process_cells_)
    if (!line[0]->isHidden()) ++n;
  return n;
}

void TMain_Form::FormClick() {
  if (!action_.StayOpen) close();
}

// Closing a tool window does not by default end a Qt program, so main connects Closed to quit.
void TMain_Form::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (Timer) Timer->stop();
  emit Closed();
}

void TMain_Form::mousePressEvent(QMouseEvent* e) {
  FormClick();
  QWidget::mousePressEvent(e);
}

// Takes the keys that reach the form itself; those pressed while the chart has the focus come
// through eventFilter.
void TMain_Form::keyPressEvent(QKeyEvent* e) {
  FormClick();
  QWidget::keyPressEvent(e);
}

bool TMain_Form::eventFilter(QObject* o, QEvent* e) {
  // Clicks inside the folder dialog belong to it and must not close the form. The isWidgetType
  // test has to come before the cast.
  if (folder_dialog_ && o->isWidgetType() && folder_dialog_->isAncestorOf(static_cast<QWidget*>(o)))
    return false;
  if (e->type() == QEvent::MouseButtonPress || (o == Chart && e->type() == QEvent::KeyPress)) {
    FormClick();
    // When the form closes, the event is consumed, so it does not travel up to the form and call
    // FormClick a second time. With StayOpen it goes on to the widget as usual.
    return action_.StayOpen ? false : true;
  }
  return false;
}
