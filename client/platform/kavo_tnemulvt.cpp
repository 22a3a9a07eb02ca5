// TTnEmulVT: the VT100 telnet terminal control: a TKavoTerminal over a
// TKavoTelnet session, with its options kept as one text in the client's
// settings file (section and key given by the owner).
#include "client/platform/kavo_tnemulvt.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/platform/kavo_ini.h"

namespace {

// Joins the terminal and the telnet session by signals: keys flow from the screen to the socket,
// host data flows back, and size and echo changes cross over. Two tables tie each option's key,
// field and caption together, and the text form, its parser and the dialog all loop over them, so
// a new table row reaches all three. Options take effect through SetOptions, which the
// constructor, the settings file and the dialog share.
struct IntField {
  const char* Key;
  int TTnEmulVTOptions::*Field;
  // Both ends are allowed. The parser rejects values outside them and the dialog's spin boxes
  // cannot leave them.
  int Min, Max;
  const char* Caption;
};
// The keys are what the settings file holds, so renaming one makes its saved value unknown and
// ignored. The order here is also the order in the text and the dialog.
const IntField kInts[] = {
    {"Rows", &TTnEmulVTOptions::Rows, 2, 200, "Rows"},
    {"Cols", &TTnEmulVTOptions::Cols, 2, 500, "Columns"},
    {"Scrollback", &TTnEmulVTOptions::Scrollback, 0, TKavoTerminal::kMaxScrollback, "Scroll-back rows"},
    {"LineHeight", &TTnEmulVTOptions::LineHeight, 4, 64, "Line height"},
    {"CharWidth", &TTnEmulVTOptions::CharWidth, 3, 40, "Character width"},
    {"FKeys", &TTnEmulVTOptions::FKeys, 0, 3, "Function-key set"},
    {"RightMargin", &TTnEmulVTOptions::RightMargin, 0, 100, "Right margin"},
    {"BottomMargin", &TTnEmulVTOptions::BottomMargin, 0, 100, "Bottom margin"},
};
struct BoolField {
  const char* Key;
  bool TTnEmulVTOptions::*Field;
  const char* Caption;
};
const BoolField kBools[] = {
    {"LocalEcho", &TTnEmulVTOptions::LocalEcho, "Local echo"},
    {"AutoLF", &TTnEmulVTOptions::AutoLF, "Automatic LF after CR"},
    {"AutoCR", &TTnEmulVTOptions::AutoCR, "Automatic CR after LF"},
    {"Xlat", &TTnEmulVTOptions::Xlat, "Character translation (8-bit characters)"},
    {"Monochrome", &TTnEmulVTOptions::Monochrome, "Monochrome"},
    {"CopyOnClear", &TTnEmulVTOptions::CopyOnClear, "Copy the screen to the scroll-back on clear"},
};

}  // namespace

// Gives "Rows=25;Cols=80;..." with the switches last, as 0 or 1. FromText reads the same form
// back.
QString TTnEmulVTOptions::ToText() const {
  QStringList parts;
  for (const IntField& f : kInts) parts << QString("%1=%2").arg(f.Key).arg(this->*f.Field);
  for (const BoolField& f : kBools) parts << QString("%1=%2").arg(f.Key).arg(this->*f.Field ? 1 : 0);
  return parts.join(';');
}

TTnEmulVTOptions TTnEmulVTOptions::FromText(const QString& text) { return FromText(text, TTnEmulVTOptions{}); }

// Starts from base and overwrites only what parses, so an empty text returns base as it is. When a
// key is repeated, the last good value wins.
TTnEmulVTOptions TTnEmulVTOptions::FromText(const QString& text, const TTnEmulVTOptions& base) {
  TTnEmulVTOptions o = base;
  for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
    const QString key = part.section('=', 0, 0).trimmed(), value = part.section('=', 1).trimmed();
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok) continue;
    // A number out of range is skipped, not clamped: "Rows=500" leaves Rows as base had it.
    for (const IntField& f : kInts)
      if (key == f.Key && n >= f.Min && n <= f.Max) o.*f.Field = n;
    // Switches accept only 0 and 1; "AutoLF=2" changes nothing.
    for (const BoolField& f : kBools)
      if (key == f.Key && (n == 0 || n == 1)) o.*f.Field = n == 1;
  }
  return o;
}

TTnEmulVT::TTnEmulVT(QWidget* parent)
    : QWidget(parent), term_(new TKavoTerminal(this)), telnet_(new TKavoTelnet(this)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(term_);
  term_->setObjectName(objectName().isEmpty() ? "TnEmulVT_Screen" : objectName() + "_Screen");
  // Focus given to the control lands on the screen, which is the widget that handles the keys.
  setFocusProxy(term_);
  connect(term_, &TKavoTerminal::Send, telnet_, &TKavoTelnet::Send);
  // The order changes here: the terminal reports rows first, the session takes columns first, so a
  // 43x132 screen is passed on as 132, 43.
  connect(term_, &TKavoTerminal::SizeChanged, telnet_, [this](int rows, int cols) { telnet_->SetWindowSize(cols, rows); });
  connect(telnet_, &TKavoTelnet::DataReceived, term_, &TKavoTerminal::Feed);
  connect(telnet_, &TKavoTelnet::SessionConnected, this, [this] {
    // The session learns the current size before the owner hears of the connection.
    telnet_->SetWindowSize(term_->Cols(), term_->Rows());
    emit SessionConnected();
  });
  connect(telnet_, &TKavoTelnet::SessionClosed, this, &TTnEmulVT::SessionClosed);
  // What the host negotiates changes the terminal but not opts_, so it does not end up in the
  // saved options.
  connect(telnet_, &TKavoTelnet::LocalEchoChanged, this, [this](bool local) {
    term_->SetLocalEcho(local);
    emit LocalEcho();
  });
  SetOptions(opts_);
}

// Keeps the options as given and hands them to the terminal, which applies its own limits. A
// changed size also reaches the session through SizeChanged.
void TTnEmulVT::SetOptions(const TTnEmulVTOptions& o) {
  opts_ = o;
  term_->SetSize(o.Rows, o.Cols);
  term_->SetScrollbackRows(o.Scrollback);
  term_->SetLocalEcho(o.LocalEcho);
  term_->SetAutoLF(o.AutoLF);
  term_->SetAutoCR(o.AutoCR);
  term_->SetMonochrome(o.Monochrome);
  term_->SetCopyOnClear(o.CopyOnClear);
  term_->SetCellSize(o.LineHeight, o.CharWidth);
  // Xlat selects 8-bit characters, which turns UTF-8 decoding off.
  term_->SetEightBit(o.Xlat);
}

// Unlike a change negotiated by the host, this one is recorded in opts_ and is written by the next
// SaveOptions.
void TTnEmulVT::SetLocalEcho(bool on) {
  opts_.LocalEcho = on;
  term_->SetLocalEcho(on);
}

// Parses over fresh design values, not the current options, so a key absent from the file returns
// to its default. Without a file name the options stay as they are.
void TTnEmulVT::RestoreOptions() {
  if (ini_file_.isEmpty()) return;
  TKavoIni ini(ini_file_);
  SetOptions(TTnEmulVTOptions::FromText(ini.ReadString(IniSection, IniKey), TTnEmulVTOptions{}));
}

// Returns false when no file name is set, otherwise the result of the write.
bool TTnEmulVT::SaveOptions() {
  if (ini_file_.isEmpty()) return false;
  TKavoIni ini(ini_file_);
  return ini.WriteString(IniSection, IniKey, opts_.ToText());
}

bool TTnEmulVT::EditOptions() {
  QDialog d(this);
  d.setObjectName("TnEmulVT_OptionsDialog");
  d.setWindowTitle("VT100 Options");
  auto* form = new QFormLayout;
  auto* host = new QLabel(host_ + " : " + port_);
  host->setObjectName("TnEmulVT_Label_Host");
  form->addRow("Host", host);
  // spins and boxes are filled in table order, so index i in each matches row i of its table when
  // the values are read back.
  std::vector<QSpinBox*> spins;
  for (const IntField& f : kInts) {
    auto* s = new QSpinBox;
    s->setObjectName(QString("TnEmulVT_Spin_") + f.Key);
    s->setRange(f.Min, f.Max);
    s->setValue(opts_.*f.Field);
    form->addRow(f.Caption, s);
    spins.push_back(s);
  }
  std::vector<QCheckBox*> boxes;
  for (const BoolField& f : kBools) {
    auto* b = new QCheckBox(f.Caption);
    b->setObjectName(QString("TnEmulVT_Check_") + f.Key);
    b->setChecked(opts_.*f.Field);
    form->addRow(b);
    boxes.push_back(b);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  auto* l = new QVBoxLayout(&d);
  l->addLayout(form);
  l->addWidget(buttons);
  // Cancel leaves both the options and the file untouched, since the widgets hold the edits until
  // OK.
  if (d.exec() != QDialog::Accepted) return false;
  TTnEmulVTOptions o = opts_;
  // The widgets belong to the dialog, which lives until this method returns, so they can still be
  // read after exec.
  for (size_t i = 0; i < std::size(kInts); ++i) o.*kInts[i].Field = spins[i]->value();
  for (size_t i = 0; i < std::size(kBools); ++i) o.*kBools[i].Field = boxes[i]->isChecked();
  SetOptions(o);
  SaveOptions();
  return true;
}

// The port is passed on as text, so it may be a number or a service name such as "telnet".
void TTnEmulVT::Connect() { telnet_->Connect(host_, port_); }

void TTnEmulVT::Disconnect() { telnet_->Disconnect(); }
