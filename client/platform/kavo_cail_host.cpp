// TKavoCailHost: what shows an emulator instance's host page, in place of a web
// browser holding the 6530 emulation control.
#include "client/platform/kavo_cail_host.h"

#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "client/platform/kavo_tnemulvt.h"

namespace {

// A page or configuration file larger than this is not one of ours.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// The ampersand is undone last: "&amp;lt;" must become the text "&lt;". Undone first, it would
// turn into "<".
QString Unescape(QString s) {
  s.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
  return s.replace("&amp;", "&");
}

// The value of attribute name in an element's text: quoted or bare.
QString Attribute(const QString& element, const QString& name) {
  static const QRegularExpression::PatternOption ci = QRegularExpression::CaseInsensitiveOption;
  // The name must stand at the start or after white space, so "data" does not match inside a
  // longer name such as "olddata". Group 1 is a double-quoted value, group 2 a single-quoted one,
  // group 3 a bare one.
  const QRegularExpression re("(?:^|\\s)" + name + "\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))", ci);
  const QRegularExpressionMatch m = re.match(element);
  if (!m.hasMatch()) return {};
  // The group that took part is found by its start, not its text, so an empty quoted value counts
  // as found.
  for (int i = 1; i <= 3; ++i)
    if (m.capturedStart(i) >= 0) return Unescape(m.captured(i));
  return {};
}

// Name becomes the button's object name, which Button() searches for; Aid is what a click hands to
// SendAid.
struct KeyDef {
  const char* Name;
  const char* Caption;
  int Aid;
};

// The function keys in the page's two rows: shifted first, then plain.
const KeyDef kShiftKeys[] = {
    {"SFONE", "SF1", 84},       {"SFTWO", "SF2", 85},        {"SFTHREE", "SF3", 86},      {"SFFOUR", "SF4", 87},
    {"SFFIVE", "SF5", 88},      {"SFSIX", "SF6", 89},        {"SFSEVEN", "SF7", 90},      {"SFEIGHT", "SF8", 91},
    {"SFNINE", "SF9", 92},      {"SFTEN", "SF10", 93},       {"SFELEVEN", "SF11", 104},   {"SFTWELVE", "SF12", 105},
    {"SFTHIRTEEN", "SF13", 106}, {"SFFOURTEEN", "SF14", 107}, {"SFFIFTEEN", "SF15", 108}, {"SFSIXTEEN", "SF16", 109},
};
// The codes jump from 68 at F10 to 94 at F11, and KavoCailAidSequence relies on the same ranges.
// Both tables need 16 entries, because Build reads exactly that many.
const KeyDef kKeys[] = {
    {"FONE", "F1", 59},       {"FTWO", "F2", 60},        {"FTHREE", "F3", 61},      {"FFOUR", "F4", 62},
    {"FFIVE", "F5", 63},      {"FSIX", "F6", 64},        {"FSEVEN", "F7", 65},      {"FEIGHT", "F8", 66},
    {"FNINE", "F9", 67},      {"FTEN", "F10", 68},       {"FELEVEN", "F11", 94},    {"FTWELVE", "F12", 95},
    {"FTHIRTEEN", "F13", 96}, {"FFOURTEEN", "F14", 97}, {"FFIFTEEN", "F15", 98}, {"FSIXTEEN", "F16", 99},
};

}  // namespace

// Latin-1 gives one character per byte, so no page fails to decode. *object is written only on
// success.
bool KavoCailParsePage(const QByteArray& page, KavoCailObject* object) {
  const QString text = QString::fromLatin1(page);
  static const QRegularExpression obj("<OBJECT\\b([^>]*)>", QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = obj.match(text);
  if (!m.hasMatch()) return false;
  const QString element = m.captured(1);
  QString cls = Attribute(element, "classid");
  if (cls.startsWith("CLSID:", Qt::CaseInsensitive)) cls = cls.mid(6);
  if (cls.isEmpty()) return false;
  object->ClassId = cls;
  object->Data = Attribute(element, "data");
  return true;
}

// The code is first reduced to a key number and a shift flag, from which the sequence is built.
QByteArray KavoCailAidSequence(int aid) {
  // F1..F16 as the VT220 family sends them; Shift adds the modifier 2.
  static const char* const kTilde[] = {"15", "17", "18", "19", "20", "21", "23", "24", "25", "26", "28", "29"};
  // Each range has its own offset: 95 - 83 gives F12, and 105 - 93 gives Shift F12. Zero remains
  // for a code outside the four ranges.
  int key = 0;  // 1..16
  bool shift = false;
  if (aid >= 59 && aid <= 68) key = aid - 58;
  else if (aid >= 94 && aid <= 99) key = aid - 83;
  else if (aid >= 84 && aid <= 93) key = aid - 83, shift = true;
  else if (aid >= 104 && aid <= 109) key = aid - 93, shift = true;
  if (key == 0) return {};
  // F1 to F4 end in the letters P to S: key 3 gives ESC O R, and with Shift ESC [1;2R.
  if (key <= 4) {
    const char last = char('P' + key - 1);
    return shift ? QByteArray("\x1b[1;2") + last : QByteArray("\x1bO") + last;
  }
  // From F5 on the key is a number from the table: key 12 takes entry 7, "24", giving ESC [24~, or
  // ESC [24;2~ with Shift. The numbers are not consecutive, hence the table.
  return QByteArray("\x1b[") + kTilde[key - 5] + (shift ? ";2~" : "~");
}

// The ends hold: increasing "150" gives "150" again, and decreasing "80" gives "80".
QString KavoCailStepColumns(const QString& cols, bool increase) {
  if (increase) return cols == "80" ? "132" : cols == "132" ? "150" : cols;
  return cols == "150" ? "132" : cols == "132" ? "80" : cols;
}

QString KavoCailStepRows(const QString& rows, bool increase) {
  if (increase) return rows == "25" ? "43" : rows == "43" ? "50" : rows;
  return rows == "50" ? "43" : rows == "43" ? "25" : rows;
}

TKavoCailHost::TKavoCailHost(QWidget* parent) : QWidget(parent) { Build(); }

// Only the two tool rows are narrowed; the key rows, status panel and screen keep the full width.
// A negative value counts as 0.
void TKavoCailHost::SetRightRoom(int pixels) {
  if (tool_rows_) tool_rows_->setContentsMargins(0, 0, std::max(0, pixels), 0);
}

// Runs once, from the constructor. The buttons are made before the status panel and the terminal,
// which works because their actions read status_ and vt_ only when clicked.
void TKavoCailHost::Build() {
  setObjectName("Act6530x1_Host");
  // Two tool rows: the session's buttons, then the screen size, file
  // transfers and help (in one row they did not fit the window's first-use width).
  auto* bar = new QHBoxLayout;
  bar->setSpacing(0);
  auto* bar2 = new QHBoxLayout;
  bar2->setSpacing(0);
  // The tool lambda holds this pointer by reference, so assigning bar2 to it further down sends
  // the later buttons to the second row.
  QHBoxLayout* into = bar;
  // Each button is a direct child of this widget under a name of its own; Button() depends on
  // both.
  auto tool = [this, &into](const QString& name, const QString& caption, const QString& alt, auto action) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(alt);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);  // the terminal keeps the keys
    connect(b, &QToolButton::clicked, this, action);
    into->addWidget(b);
    return b;
  };
  // The "Columns" and "Rows" buttons serve as captions: a click only gives the keys back to the
  // terminal.
  auto focus = [this] { vt_->setFocus(); };
  tool("SETUP", "Setup", "Setup", [this] { Config(); });
  tool("SAVE", "Save", "Save Settings", [this] {
    QString why;
    if (!SaveConfig(config_file_, &why)) SetStatus(" Settings not saved: " + why);
  });
  tool("CONNECT", "Connect", "Connect Session", [this] { Connect(); });
  tool("DISCONNECT", "Disconnect", "Disconnect Session", [this] { Disconnect(); });
  tool("RESET", "Reset", "Reset Session (Disconnect then Connect)", [this] { Reset(2); });
  tool("COPY", "Copy", "Copy selected text to clipboard", [this] { Copy(); });
  tool("PASTE", "Paste", "Paste clipboard text at cursor location", [this] { Paste(); });
  tool("PRINT", "Print", "Print to Windows default printer", [this] { Print(4); });
  bar->addStretch(1);
  into = bar2;
  tool("DecreaseColumnSize", "<", "Decrease the number of columns", [this] { DecreaseColumnSize(); });
  tool("COLUMNS", "Columns",
       "Use the buttons to the left (decrease) and right (increase) to change the number of columns", focus);
  tool("IncreaseColumnSize", ">", "Increase the number of columns", [this] { IncreaseColumnSize(); });
  q_ = new QLineEdit(this);
  q_->setObjectName("q");
  q_->setMaxLength(256);
  // The longest text the size steps produce is five blanks and "50 x 150", 13 characters.
  q_->setMaximumWidth(fontMetrics().horizontalAdvance("0") * 14);
  q_->setFocusPolicy(Qt::ClickFocus);
  bar2->addWidget(q_);
  tool("DecreaseRowSize", "<", "Decrease the number of rows", [this] { DecreaseRowSize(); });
  tool("ROWS", "Rows", "Use the buttons to the left (decrease) and right (increase) to change the number of rows",
       focus);
  tool("IncreaseRowSize", ">", "Increase the number of rows", [this] { IncreaseRowSize(); });
  bar2->addSpacing(5);
  tool("FileTransferPCFILE", "PCFILE", "Start a PCFILE file transfer session", [this] { FileTransfer(0, 0, ""); });
  tool("FileTransferIXF", "IXF", "Start an IXF file transfer session", [this] { FileTransfer(1, 0, ""); });
  tool("FileTransferFTP", "FTP", "Start an FTP file transfer session", [this] { FileTransfer(2, 0, ""); });
  bar2->addSpacing(5);
  // The file is looked for at each click, so a help page set or installed later is found.
  tool("HELP", "Help", "Help for CAIL emulator", [this] {
    if (!help_page_.isEmpty() && QFileInfo::exists(help_page_))
      QDesktopServices::openUrl(QUrl::fromLocalFile(help_page_));
    else
      SetStatus(" No help page installed");
  });
  bar2->addStretch(1);

  // Called once per key table, after the tool rows are filled; the shifted flag changes only the
  // tool tips.
  auto keyRow = [this](const KeyDef* keys, bool shifted) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (int i = 0; i < 16; ++i) {
      auto* b = new QToolButton(this);
      b->setObjectName(keys[i].Name);
      b->setText(keys[i].Caption);
      const QString n = QString::number(i + 1);
      b->setToolTip(shifted ? "Simulate Shift F" + n + (i < 9 ? "  keystroke" : " keystroke")
                            : "Simulate F" + n + " keystroke");
      b->setFocusPolicy(Qt::NoFocus);
      b->setMinimumWidth(i < 9 ? 34 : 42);
      // The code is copied into the click action, since the loop variable is gone by the time a
      // button is pressed.
      const int aid = keys[i].Aid;
      connect(b, &QToolButton::clicked, this, [this, aid] { SendAid(aid); });
      row->addWidget(b);
    }
    row->addStretch(1);
    return row;
  };
  status_ = new QLabel(" Disconnected", this);
  status_->setObjectName("Act6530x1_Status");
  status_->setFrameShape(QFrame::Panel);
  status_->setFrameShadow(QFrame::Sunken);
  // The panel shows file names and reasons for closing, which must not be read as markup.
  status_->setTextFormat(Qt::PlainText);
  vt_ = new TTnEmulVT(this);
  vt_->setObjectName("Act6530x1");
  vt_->Terminal()->setObjectName("Act6530x1_Screen");
  // Focus given to this widget goes on to the terminal, so a caller need not know which child
  // takes the keys.
  setFocusProxy(vt_);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  tool_rows_ = new QVBoxLayout;
  tool_rows_->setSpacing(0);
  tool_rows_->addLayout(bar);
  tool_rows_->addLayout(bar2);
  l->addLayout(tool_rows_);
  l->addLayout(keyRow(kShiftKeys, true));
  l->addLayout(keyRow(kKeys, false));
  l->addWidget(status_);
  // The alignment keeps the terminal at its own preferred size in the top left corner; spare room
  // stays empty instead of stretching it.
  l->addWidget(vt_, 1, Qt::AlignLeft | Qt::AlignTop);

  // Here and in SessionClosed the panel is updated before the signal is passed on, so a receiver
  // that calls Status() sees the new text.
  connect(vt_, &TTnEmulVT::SessionConnected, this, [this] {
    SetStatus(" Connected");
    emit SessionConnected();
  });
  connect(vt_, &TTnEmulVT::SessionClosed, this, [this](const QString& reason) {
    SetStatus(reason.isEmpty() ? QString(" Disconnected") : " Disconnected - " + reason);
    emit SessionClosed(reason);
  });
  SetWindowName("");
}

void TKavoCailHost::SetWindowName(const QString& name) { setWindowTitle("CTT ActiveX 6530 Emulator, " + name); }

QString TKavoCailHost::Status() const { return status_->text(); }

void TKavoCailHost::SetStatus(const QString& text) { status_->setText(text); }

// Only direct children are searched, so a button inside the terminal widget is not found. The
// result is null for an unknown name.
QToolButton* TKavoCailHost::Button(const QString& name) const {
  return findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

// The page is checked first, then the configuration file is read into items_, and only then are
// the size, the fixed items and the connection dealt with. Each refusal ends through fail, which
// puts the reason in the status panel.
bool TKavoCailHost::Load(const QString& host_page) {
  auto fail = [this](const QString& why) {
    SetStatus(" Disconnected - " + why);
    return false;
  };
  QFile page(host_page);
  if (!page.open(QIODevice::ReadOnly)) return fail("cannot read " + host_page + ": " + page.errorString());
  // The size is tested before reading, and the read itself has the same limit in case the file
  // grows in between.
  if (page.size() > kMaxFileBytes) return fail(host_page + " is not a host page");
  KavoCailObject obj;
  if (!KavoCailParsePage(page.read(kMaxFileBytes), &obj))
    return fail(host_page + " holds no emulation control");
  // The page's id is compared without braces and in either letter case.
  if (obj.ClassId.compare("3914E4C6-F8BF-11D2-9AA7-00609750273B", Qt::CaseInsensitive) != 0)
    return fail("the page's control is not the 6530 emulation control");
  config_file_ = obj.Data;
  QFile cfg(config_file_);
  if (!cfg.open(QIODevice::ReadOnly)) return fail("cannot read " + config_file_ + ": " + cfg.errorString());
  if (cfg.size() > kMaxFileBytes) return fail(config_file_ + " is too large");
  // items_ and has_value_ run in parallel by index: whatever clears or adds to one must do the
  // same to the other.
  items_.clear();
  has_value_.clear();
  for (QByteArray line : cfg.read(kMaxFileBytes).split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    // The piece after the final line break is empty and would otherwise become an item. Blank
    // lines are dropped here too, so SaveConfig does not write them back.
    if (line.isEmpty()) continue;
    const QString t = QString::fromLatin1(line);
    // Only the first "=" divides: "A=b=c" gives the key "A" and the value "b=c". A line "A" keeps
    // an empty value and a false flag, so it can be saved without "=".
    const qsizetype eq = t.indexOf('=');
    items_.append(qMakePair(eq < 0 ? t : t.left(eq), eq < 0 ? QString() : t.mid(eq + 1)));
    has_value_.append(eq >= 0);
  }
  // The page's start-up: rows x columns shown, the five items set, connect.
  ApplySize();
  ShowSize();
  // These five replace what the file said, but only in memory; the file changes when SaveConfig is
  // called.
  SetConfigItem("EscapeFunction", "99");
  SetConfigItem("ShiftEscapeFunction", "109");
  SetConfigItem("BlinkInterval", "1000");
  SetConfigItem("AutoFontSize", "2");
  SetConfigItem("ReturnFunction", "1");
  Connect();
  // True means that both files were usable, not that the session is up. A missing host address
  // shows only in the status panel, and the outcome of a connection arrives through the signals.
  return true;
}

// Keys are compared with case, and the first matching line answers.
QString TKavoCailHost::GetConfigItem(const QString& key) const {
  for (const auto& [k, v] : items_)
    if (k == key) return v;
  // What the terminal uses when the file does not say.
  if (key == "NumberRows") return QString::number(vt_->Terminal()->Rows());
  if (key == "NumberColumns") return QString::number(vt_->Terminal()->Cols());
  return {};
}

// A key that occurs on several lines gets the value on all of them, so GetConfigItem and the saved
// file agree. An unknown key is added at the end.
void TKavoCailHost::SetConfigItem(const QString& key, const QString& value) {
  if (key.isEmpty() || key.contains('=') || key.contains('\r') || key.contains('\n') || value.contains('\r') ||
      value.contains('\n'))
    return;  // would add or change lines of the file
  bool found = false;
  for (qsizetype i = 0; i < items_.size(); ++i)
    if (items_[i].first == key) {
      items_[i].second = value;
      // A line that was a bare key is now saved with "=" and its value.
      has_value_[i] = true;
      found = true;
    }
  if (!found) {
    items_.append(qMakePair(key, value));
    has_value_.append(true);
  }
  // A new size reaches the terminal at once; other items are only stored here.
  if (key == "NumberRows" || key == "NumberColumns") ApplySize();
}

// Rows and columns are judged separately. With rows "43" and columns "abc" the terminal gets 43
// rows and keeps its present columns; zero and negative numbers are passed over in the same way.
void TKavoCailHost::ApplySize() {
  bool r_ok = false, c_ok = false;
  const int rows = GetConfigItem("NumberRows").toInt(&r_ok), cols = GetConfigItem("NumberColumns").toInt(&c_ok);
  TKavoTerminal* t = vt_->Terminal();
  t->SetSize(r_ok && rows > 0 ? rows : t->Rows(), c_ok && cols > 0 ? cols : t->Cols());
}

void TKavoCailHost::ShowSize() {
  q_->setText("     " + GetConfigItem("NumberRows") + " x " + GetConfigItem("NumberColumns"));
}

// The present size may come from the terminal when the file has no such item. A step then adds the
// item, even if the value is not in the step list and stays the same.
void TKavoCailHost::StepSize(bool columns, bool increase) {
  const QString rows = GetConfigItem("NumberRows"), cols = GetConfigItem("NumberColumns");
  if (columns)
    SetConfigItem("NumberColumns", KavoCailStepColumns(cols, increase));
  else
    SetConfigItem("NumberRows", KavoCailStepRows(rows, increase));
  // The tool buttons take no focus themselves, but the size field may hold it after a click.
  vt_->setFocus();
  ShowSize();
}

// QSaveFile writes to a temporary file and replaces the old one only at commit, so a failed save
// leaves the previous configuration as it was.
bool TKavoCailHost::SaveConfig(const QString& file, QString* error) {
  QSaveFile out(file);
  if (file.isEmpty() || !out.open(QIODevice::WriteOnly)) {
    if (error) *error = file.isEmpty() ? "no configuration file" : out.errorString();
    return false;
  }
  QByteArray text;
  // Latin-1 matches the decoding in Load, so bytes that were not changed are written back the
  // same.
  for (qsizetype i = 0; i < items_.size(); ++i)
    text += (has_value_[i] ? items_[i].first + "=" + items_[i].second : items_[i].first).toLatin1() + "\r\n";
  out.write(text);
  // commit() also fails when the write before it failed, so this one test covers both.
  const bool ok = out.commit();
  if (!ok && error) *error = out.errorString();
  vt_->setFocus();
  return ok;
}

// Address and port are read from the items on each call, so a change made with SetConfigItem
// counts from the next connection.
void TKavoCailHost::Connect() {
  const QString host = GetConfigItem("TCPAddress1").trimmed(), port = GetConfigItem("TCPPort1").trimmed();
  if (host.isEmpty()) {
    SetStatus(" Disconnected - no host address");
    return;
  }
  // Set before the call, so that a signal raised during vt_->Connect() has the last word in the
  // panel.
  SetStatus(" Connecting");
  vt_->SetHostName(host);
  vt_->SetPort(port);
  vt_->Connect();
}

// The status text is left to the SessionClosed handler set up in Build.
void TKavoCailHost::Disconnect() {
  vt_->Disconnect();
  vt_->setFocus();
}

// Connect() is used instead of the terminal's own call, so the host items are read again and the
// missing address is checked.
void TKavoCailHost::Reset(int) {
  vt_->Disconnect();
  Connect();
  vt_->setFocus();
}

void TKavoCailHost::Copy() {
  vt_->Terminal()->CopyToClipboard();
  vt_->setFocus();
}

void TKavoCailHost::Paste() {
  vt_->Terminal()->PasteFromClipboard();
  vt_->setFocus();
}

// Prints the screen's text at once, without a dialog. The fixed-pitch font keeps the terminal's
// columns aligned.
void TKavoCailHost::Print(int) {
  const QPrinterInfo def = QPrinterInfo::defaultPrinter();
  if (def.isNull()) {
    SetStatus(" No default printer");
  } else {
    QPrinter printer(def);
    QTextDocument doc;
    doc.setPlainText(vt_->Terminal()->ScreenText());
    doc.setDefaultFont(QFont("Courier New", 9));
    doc.print(&printer);
  }
  vt_->setFocus();
}

void TKavoCailHost::Config() {
  vt_->EditOptions();
  vt_->setFocus();
}

// The result tells whether the code has a sequence, not whether the host received it. An unknown
// code sends nothing but still returns the focus.
bool TKavoCailHost::SendAid(int aid) {
  const QByteArray seq = KavoCailAidSequence(aid);
  // Straight to the host: a key's sequence is not text to echo.
  if (!seq.isEmpty()) vt_->Telnet()->Send(seq);
  vt_->setFocus();
  return !seq.isEmpty();
}

// The kind is an index into the names, so it is checked first; 3 or -1 gives "This file transfer
// is not supported by this terminal".
void TKavoCailHost::FileTransfer(int kind, int, const QString&) {
  static const char* const kNames[] = {"PCFILE", "IXF", "FTP"};
  SetStatus(QString(" ") + (kind >= 0 && kind <= 2 ? kNames[kind] : "This") +
            " file transfer is not supported by this terminal");
  vt_->setFocus();
}
