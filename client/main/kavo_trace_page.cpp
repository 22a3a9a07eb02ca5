// The Trace Log page: the grid shows the trace ring (its lines come masked:
// the logon request's user and password bytes never reach the ring), a
// right click decodes the header of a Send or Recv row, Ctrl and the left
// button toggle the export panel.
#include "client/main/kavo_trace_page.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/main/kavo_config_screens.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_trace.h"
#include "client/net/kavo_wire.h"
#include "wire/wire_dispatch.h"

namespace {
// A traced message's byte at offset o stands in column kTraceMessage + o of
// its row (columns from 1).
constexpr int kTraceMessage = 23;
}  // namespace

// clang-format off
const std::array<KavoTraceField, kKavoTraceFieldCount> kKavoTraceFields = {{
    {"C_RzLabel_DC_Type", 17, 4},
    {"C_RzLabel_DC_Msg_Length", kTraceMessage + kavo::kHdrMsgLength, 6},
    {"C_RzLabel_DC_Msg_Nbr", kTraceMessage + kavo::kHdrMsgNbr, 6},
    {"C_RzLabel_DC_Sub_Msg_Nbr", kTraceMessage + kavo::kHdrSubMsgNbr, 6},
    {"C_RzLabel_DC_Header_Length", kTraceMessage + kavo::kHdrHeaderLength, 6},
    {"C_RzLabel_DC_Filler1", kTraceMessage + kavo::kHdrHeaderLength + 6, 5},
    {"C_RzLabel_DC_Flag_Single_Response", kTraceMessage + kavo::kHdrSingleResponse, 1},
    {"C_RzLabel_DC_Maximum_Nbr_Responses", kTraceMessage + kavo::kHdrMaxResponses, 4},
    {"C_RzLabel_DC_Flag_Aio", kTraceMessage + kavo::kHdrFlagAio, 1},
    {"C_RzLabel_DC_Flag_Stream", kTraceMessage + kavo::kHdrFlagStream, 1},
    {"C_RzLabel_DC_Directed_Server_Indicator", kTraceMessage + kavo::kHdrDirected, 1},
    {"C_RzLabel_DC_FlagFirst_Response", kTraceMessage + kavo::kHdrFirstResponse, 1},
    {"C_RzLabel_DC_Flag_Repetition_Used", kTraceMessage + kavo::kHdrRepetitionUsed, 1},
    {"C_RzLabel_DC_Repetition_Length", kTraceMessage + kavo::kHdrRepetitionLen, 5},
    {"C_RzLabel_DC_Error_Indicator", kTraceMessage + kavo::kHdrErrorIndicator, 1},
    {"C_RzLabel_DC_Request_Context", kTraceMessage + kavo::kHdrRequestContext, 20},
    {"C_RzLabel_DC_Black_Box", kTraceMessage + kavo::kHdrBlackBox, 42},
    {"C_RzLabel_DC_Resend_Length", kTraceMessage + kavo::kHdrResendLength, 6},
    {"C_RzLabel_DC_Error_Text", kTraceMessage + kavo::kHdrErrorText, 80},
    {"C_RzLabel_DC_Filler2", kTraceMessage + kavo::kHdrErrorText + 80, 6},
    {"C_RzLabel_DC_Last_Byte", kTraceMessage + kavo::kHeaderSize - 1, 1},
}};
// clang-format on

namespace {

// Counted from 1 like the columns of the field table, so it is the column of the first byte after
// the header. A use as a QString index has to take 1 off, as KavoDecodeTraceRow does.
constexpr int kStartOfData = kTraceMessage + kavo::kHeaderSize;
constexpr int kStartOfDataMax = 105;

// Characters first..first+length-1 (from 1) of row, or empty when the row
// does not reach that far.
QString Field(const QString& row, int first, int length) {
  // A field that reaches past the end comes back empty, not cut short: the type at column 17 with
  // length 4 needs 20 characters, so a row of 19 gives an empty text. The test for first below 1
  // matters because the decoder adds a shift to the column, and that shift can be negative.
  if (first < 1 || length < 1 || first - 1 + length > row.size()) return QString();
  return row.mid(first - 1, length);
}

// Plain text is set because a QLabel otherwise guesses the format, and text that looks like markup
// would be rendered instead of shown. The parent owns the label, so the pointer stays good for as
// long as the panel does.
QLabel* Label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(x, y, w, h);
  return l;
}

}  // namespace

// Cuts one row of the trace by fixed columns: the time in columns 1 to 15, the kind in 17 to 20,
// the message from kTraceMessage on. The time is filled for any row. Decoded stays unset for a row
// of another kind, and for a probe row that holds neither "Send>" nor "Recv>"; the latter still
// has Probe set. The caller has to test Decoded before it uses the fields.
KavoTraceDecoded KavoDecodeTraceRow(const QString& row) {
  KavoTraceDecoded d;
  d.RecordTime = row.left(15);
  int k = 0;
  const QString kind = Field(row, 17, 4);
  if (kind == "Prob") {
    d.Probe = true;
    int at = row.indexOf("Send>");
    if (at < 0) at = row.indexOf("Recv>");
    if (at < 0) return d;
    // A probe row carries a whole Send or Recv record further to the right, and k is how far that
    // record is moved. In a plain row the kind begins at index 16, which would give 16 + 1 - 17 =
    // 0. With "Send>" found at index 30, k is 14 and the type is read from column 31. "Send>" is
    // looked for first, so it wins when a row holds both.
    k = at + 1 - 17;
  } else if (kind != "Recv" && kind != "Send") {
    return d;
  }
  d.Decoded = true;
  for (int i = 0; i < kKavoTraceFieldCount; ++i)
    d.Fields[size_t(i)] = Field(row, kKavoTraceFields[size_t(i)].First + k, kKavoTraceFields[size_t(i)].Length);
  // The start of the data: at most 105 characters, the count taken from the
  // unshifted position, and never past the row's end.
  const int n = std::min(kStartOfDataMax, int(row.size()) - kStartOfData);
  // A row that ends inside the header makes n zero or negative, and the start of the data stays
  // empty. In a probe row the shift can leave fewer than n characters, and QString::mid then
  // returns what there is.
  if (n > 0) d.StartOfData = row.mid(kStartOfData - 1 + k, n);
  return d;
}

// Builds the text of the sub-message panel from the dispatch tables, so a code added there appears
// here without a change. Codes below 384 come from one lookup and the rest up to DISPATCH_GS_LAST
// from the other. Numbers are padded to three digits and names put in lower case, so code 7 gives
// a line that starts with "  007 = ".
QStringList KavoSubMsgMemoLines() {
  QStringList lines{" const_kavo_ +"};
  for (int code = 0; code <= DISPATCH_GS_LAST; ++code) {
    // The entry found must carry the code that was asked for and have a name; otherwise the code
    // gets no line. This keeps gaps in the numbering out of the list.
    const DISPATCH_ENTRY* e = code < 384 ? DISPATCH_LOOKUP(code) : DISPATCH_GS_LOOKUP(code);
    if (!e || e->code != code || !e->name) continue;
    lines << "  " + QString::number(code).rightJustified(3, '0') + " = " + QString::fromLatin1(e->name).toLower();
  }
  return lines;
}

TKavoConfigTraceScreen::TKavoConfigTraceScreen(TForm_KAVO& f, TKavoTrace& trace) : f_(f), trace_(trace) {
  // The file dialog sits behind a replaceable function, so the export can be driven without a
  // window. An empty result counts as cancelled, as does an unset function.
  ChooseExportFile = [this](const QString& title, const QString& start) {
    return QFileDialog::getSaveFileName(&f_, title, start + "/KAVO Trace Log.txt", "Text files (*.txt)");
  };
}

// Takes the controls the form already holds and moves them to the page. Without the grid or the
// sheet nothing is built or connected, which is why the other methods test their pointers. The
// panels are built before the first Refill and before the signals are connected.
void TKavoConfigTraceScreen::Create(QWidget*) {
  C_StringAlignGrid_Log = f_.C<QTableWidget>("C_StringAlignGrid_Log");
  QWidget* sheet = f_.C("Config_TabSheet_TraceLog");
  if (!C_StringAlignGrid_Log || !sheet) return;
  QTableWidget* g = C_StringAlignGrid_Log;
  // The geometry is kept because setParent moves a widget to the corner of its new parent and
  // hides it. That is also why show has to follow here and after the other setParent calls for
  // controls.
  const QRect at = g->geometry();
  g->setParent(KavoConfigOwnPage(sheet, "C_Page_TraceLog"));
  g->setGeometry(at);
  g->show();
  g->setColumnCount(1);
  g->setRowCount(0);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setWordWrap(false);
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  g->setFont(mono);
  // Two filters are needed: mouse presses on a table arrive at its viewport, while the Show event
  // that triggers a late refill goes to the table itself.
  g->viewport()->installEventFilter(this);
  g->installEventFilter(this);
  BuildDecodePanel();
  BuildExportPanel();
  Refill();
  connect(&trace_, &TKavoTrace::LineAdded, this, &TKavoConfigTraceScreen::LineAdded);
  // A server whose handshake says "T" for its trace gets the right-click cursor.
  connect(&f_.Session(), &TKavoSession::SystemInfoReceived, this, [this] {
    if (!C_StringAlignGrid_Log) return;
    if (f_.Session().SystemInfo().TraceFlag)
      C_StringAlignGrid_Log->viewport()->setCursor(Qt::PointingHandCursor);
    else
      C_StringAlignGrid_Log->viewport()->unsetCursor();
  });
  connect(&trace_, &TKavoTrace::ExportStatusChanged, this, [this](const QString& t) {
    if (C_RzPanel_ExportTraceLogStatus) C_RzPanel_ExportTraceLogStatus->setText(t);
  });
  Debug_RzCheckBox_ExportLog = f_.C<QCheckBox>("Debug_RzCheckBox_ExportLog");
  if (Debug_RzCheckBox_ExportLog)
    connect(Debug_RzCheckBox_ExportLog, &QCheckBox::toggled, this, [this](bool on) {
      // Ticking opens the panel, but unticking does not close it. The panel's close button can
      // therefore clear the box from its own handler without setting off anything further here.
      if (on && C_RzPanel_ExportTraceLog) {
        C_RzPanel_ExportTraceLog->show();
        C_RzPanel_ExportTraceLog->raise();
      }
    });
}

// Lays out the header panel with one line per entry of kKavoTraceFields, 14 pixels apart, and the
// sub-message list beside it. C_RzLabel_DC has the same index as the table, so the order of the
// table decides both the place on the panel and the text each label receives.
void TKavoConfigTraceScreen::BuildDecodePanel() {
  C_RzPanel_Decode = f_.C<QLabel>("C_RzPanel_Decode");
  C_RzPanel_SubMsgHint = f_.C<QLabel>("C_RzPanel_SubMsgHint");
  if (!C_RzPanel_Decode || !C_RzPanel_SubMsgHint) return;
  QWidget* host = C_StringAlignGrid_Log->parentWidget();
  QLabel* p = C_RzPanel_Decode;
  p->setParent(host);
  p->setText(QString());
  p->setAutoFillBackground(true);
  p->setGeometry(40, 20, 690, 330);
  Label(p, "C_RzLabel_DC_Caption", "Decoded Message Header", 8, 4, 300);
  C_RzLabel_DC_RecordTime = Label(p, "C_RzLabel_DC_RecordTime", QString(), 320, 4, 160);
  C_RzLabel_DC_Probe = Label(p, "C_RzLabel_DC_Probe", "Probe", 490, 4, 60);
  for (int i = 0; i < kKavoTraceFieldCount; ++i) {
    const KavoTraceField& fd = kKavoTraceFields[size_t(i)];
    const int y = 26 + i * 14;
    // The caption is the control's name without its prefix: "C_RzLabel_DC_Msg_Length" shows as
    // "msg_length". Renaming an entry in the table changes both this text and the control looked
    // up below.
    Label(p, QString(), QString(fd.Label).mid(int(strlen("C_RzLabel_DC_"))).toLower(), 8, y, 190, 14);
    QLabel* v = f_.C<QLabel>(fd.Label);
    // The caption stays when the form has no such label; the array entry stays null, and the code
    // that fills the panel skips it.
    if (!v) continue;
    v->setParent(p);
    v->setGeometry(200, y, 480, 14);
    v->setTextFormat(Qt::PlainText);
    v->show();
    C_RzLabel_DC[size_t(i)] = v;
  }
  C_RzLabel_DC_StartOfData = f_.C<QLabel>("C_RzLabel_DC_StartOfData");
  if (C_RzLabel_DC_StartOfData) {
    C_RzLabel_DC_StartOfData->setParent(p);
    C_RzLabel_DC_StartOfData->setGeometry(8, 26 + kKavoTraceFieldCount * 14, 670, 16);
    C_RzLabel_DC_StartOfData->setTextFormat(Qt::PlainText);
    C_RzLabel_DC_StartOfData->show();
  }
  // The sub-message number label opens the list of request codes.
  if (QLabel* sub = C_RzLabel_DC[3]) {
    sub->setCursor(Qt::PointingHandCursor);
    sub->setToolTip("Click to show the Sub-Msg Numbers");
    sub->installEventFilter(this);
  }
  C_RzButton_DC_Exit = f_.C<QPushButton>("C_RzButton_DC_Exit");
  C_RzButton_DC_Close = f_.C<QPushButton>("C_RzButton_DC_Close");
  for (auto [b, text, x, w] : {std::tuple{C_RzButton_DC_Exit, "Close", 600, 80}, std::tuple{C_RzButton_DC_Close, "X", 662, 24}}) {
    if (!b) continue;
    b->setParent(p);
    b->setText(text);
    // Comparing with a QString compares the characters; two plain literals would compare
    // addresses. The "X" goes to the top corner at y 2, the "Close" button to y 300, and both run
    // the same handler.
    b->setGeometry(x, text == QString("X") ? 2 : 300, w, text == QString("X") ? 20 : 24);
    b->show();
    connect(b, &QPushButton::clicked, this, &TKavoConfigTraceScreen::C_RzButton_DC_CloseClick);
  }
  QLabel* s = C_RzPanel_SubMsgHint;
  s->setParent(host);
  s->setText(QString());
  s->setAutoFillBackground(true);
  s->setGeometry(460, 30, 260, 300);
  Label(s, "C_RzLabel_SubMsgCaption", "Sub-Msg Numbers", 6, 4, 200);
  C_RzMemo_SubMsg = new QPlainTextEdit(s);
  C_RzMemo_SubMsg->setObjectName("C_RzMemo_SubMsg");
  C_RzMemo_SubMsg->setReadOnly(true);
  C_RzMemo_SubMsg->setGeometry(4, 24, 252, 272);
  C_RzMemo_SubMsg->setPlainText(KavoSubMsgMemoLines().join('\n'));
  C_RzButton_SubMsgClose = f_.C<QPushButton>("C_RzButton_SubMsgClose");
  if (C_RzButton_SubMsgClose) {
    C_RzButton_SubMsgClose->setParent(s);
    C_RzButton_SubMsgClose->setText("X");
    C_RzButton_SubMsgClose->setGeometry(232, 2, 24, 20);
    C_RzButton_SubMsgClose->show();
    connect(C_RzButton_SubMsgClose, &QPushButton::clicked, this, &TKavoConfigTraceScreen::C_RzButton_SubMsgCloseClick);
  }
  // These three are created here, whereas the field labels and buttons were fetched from the form,
  // so they have to be registered with it separately.
  for (QObject* o : {static_cast<QObject*>(C_RzLabel_DC_RecordTime), static_cast<QObject*>(C_RzLabel_DC_Probe),
                     static_cast<QObject*>(C_RzMemo_SubMsg)})
    f_.RegisterControl(o);
  p->hide();
  s->hide();
}

void TKavoConfigTraceScreen::BuildExportPanel() {
  C_RzPanel_ExportTraceLog = f_.C<QLabel>("C_RzPanel_ExportTraceLog");
  if (!C_RzPanel_ExportTraceLog) return;
  QLabel* p = C_RzPanel_ExportTraceLog;
  p->setParent(C_StringAlignGrid_Log->parentWidget());
  p->setText(QString());
  p->setAutoFillBackground(true);
  p->setGeometry(420, 200, 330, 150);
  Label(p, "C_RzLabel_ExportTraceLogCaption", "Export Trace Log to File", 8, 4, 250);
  // Skips a null control, so a caller may pass a lookup result untested. The show is needed
  // because the change of parent hides the control.
  auto place = [&](auto* w, int x, int y, int width, int h) {
    if (!w) return;
    w->setParent(p);
    w->setGeometry(x, y, width, h);
    w->show();
  };
  Label(p, QString(), "Records", 8, 28, 80);
  C_RzSpinEdit_ExportTraceLogCount = f_.C<QSpinBox>("C_RzSpinEdit_ExportTraceLogCount");
  if (QSpinBox* c = C_RzSpinEdit_ExportTraceLogCount) {
    // The value is read before the range is set, since setRange would lift a 0 to 1 and the test
    // below could no longer tell an unset count. So 0 becomes 100, while 250 stays 250.
    const int v = c->value();
    c->setRange(1, 10000);
    c->setValue(v < 1 ? 100 : v);
    c->setToolTip("Number of records to Export ");
    place(c, 90, 26, 80, 22);
  }
  Label(p, QString(), "Sub-Msg", 180, 28, 60);
  C_RzSpinEdit_ExportTraceLogSubMsg = f_.C<QSpinBox>("C_RzSpinEdit_ExportTraceLogSubMsg");
  if (QSpinBox* c = C_RzSpinEdit_ExportTraceLogSubMsg) {
    const int v = c->value();
    c->setRange(0, 1000);
    c->setValue(v);
    c->setToolTip("Sub Message number to export (0=all)");
    place(c, 240, 26, 80, 22);
  }
  C_RzCheckBox_ExportTraceLogStartup = f_.C<QCheckBox>("C_RzCheckBox_ExportTraceLogStartup");
  if (QCheckBox* c = C_RzCheckBox_ExportTraceLogStartup) {
    c->setText("Start Export at Startup");
    place(c, 8, 54, 250, 22);
    // Connected to clicked, not toggled: a setChecked from code, such as when settings are loaded,
    // must not write the settings back to the file.
    connect(c, &QCheckBox::clicked, this, &TKavoConfigTraceScreen::C_RzCheckBox_ExportTraceLogStartupClick);
  }
  C_RzPanel_ExportTraceLogStatus = Label(p, "C_RzPanel_ExportTraceLogStatus", QString(), 8, 80, 314, 20);
  C_RzPanel_ExportTraceLogStatus->setFrameShape(QFrame::Panel);
  C_RzPanel_ExportTraceLogStatus->setFrameShadow(QFrame::Sunken);
  f_.RegisterControl(C_RzPanel_ExportTraceLogStatus);
  C_RzButton_ExportTraceLog = f_.C<QPushButton>("C_RzButton_ExportTraceLog");
  if (QPushButton* b = C_RzButton_ExportTraceLog) {
    b->setText("Export Trace Log now");
    place(b, 8, 110, 200, 28);
    connect(b, &QPushButton::clicked, this, &TKavoConfigTraceScreen::C_RzButton_ExportTraceLogClick);
  }
  C_RzButton_ExportTraceLogClose = f_.C<QPushButton>("C_RzButton_ExportTraceLogClose");
  if (QPushButton* b = C_RzButton_ExportTraceLogClose) {
    b->setText("X");
    place(b, 302, 2, 24, 20);
    connect(b, &QPushButton::clicked, this, &TKavoConfigTraceScreen::C_RzButton_ExportTraceLogCloseClick);
  }
  // Closed until asked for: the settings read after the screens are made
  // open it when the export runs at start-up, and the debug panel's "Log
  // Export Visible" does (the stand-in it replaces was shown, so a first
  // visit of the page found the panel open over the log).
  p->hide();
}

void TKavoConfigTraceScreen::Refill() {
  // The ring's lines from the oldest on.
  QTableWidget* g = C_StringAlignGrid_Log;
  g->setRowCount(0);
  const int n = trace_.RowCount();
  for (int i = 1; i <= n; ++i) {
    // RowPos is the slot written last, so the one after it is the oldest. With 500 slots and
    // RowPos 3 the order is 4 to 499, then 0 to 3. Slots not yet used are empty and are skipped.
    // With no slots the loop does not run, so there is no division by zero.
    const int r = (trace_.RowPos() + i) % n;
    if (!trace_.Row(r).isEmpty()) LineAdded(r);
  }
}

void TKavoConfigTraceScreen::LineAdded(int row) {
  QTableWidget* g = C_StringAlignGrid_Log;
  if (!g) return;
  // A grid that does not show takes the ring's lines when it shows: every
  // message sent and received would move its 500 rows up one.
  if (!g->isVisible()) {
    // Nothing is lost by returning here: the line stays in the ring, and the Show event makes
    // Refill rebuild the grid from it. A Refill on a hidden grid ends here too and is put off the
    // same way.
    refill_due_ = true;
    return;
  }
  // The grid holds as many lines as the ring, the newest last.
  while (g->rowCount() >= trace_.RowCount()) g->removeRow(0);
  const int at = g->rowCount();
  g->insertRow(at);
  auto* it = new QTableWidgetItem(trace_.Row(row));
  it->setForeground(trace_.RowColour(row));
  g->setItem(at, 0, it);
}

void TKavoConfigTraceScreen::Enter(int) {
  // The trace log lists by time.
  if (C_StringAlignGrid_Log) C_StringAlignGrid_Log->sortItems(0);
}

void TKavoConfigTraceScreen::Leave(int) {
  // Hidden directly and not through the close button's handler, which would also clear the debug
  // panel's check box.
  if (C_RzPanel_ExportTraceLog) C_RzPanel_ExportTraceLog->hide();
  C_RzButton_DC_CloseClick();
}

// Presses on the grid are handled and then passed on, so the table still selects the row. A press
// on the sub-message number is used up here. That label is entry 3 of the field table, and moving
// the entry would attach the click to another field.
bool TKavoConfigTraceScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == C_StringAlignGrid_Log && e->type() == QEvent::Show && refill_due_) {
    // Cleared before the refill, so that a line the grid cannot take during it sets the flag again
    // and is not forgotten.
    refill_due_ = false;
    Refill();
  }
  if (e->type() == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (C_StringAlignGrid_Log && o == C_StringAlignGrid_Log->viewport()) {
      C_StringAlignGrid_LogMouseDown(C_StringAlignGrid_Log->rowAt(int(m->position().y())), m->button(), m->modifiers());
    } else if (o == C_RzLabel_DC[3]) {
      C_RzLabel_DC_Sub_Msg_NbrClick();
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}

void TKavoConfigTraceScreen::C_StringAlignGrid_LogMouseDown(int row, Qt::MouseButton button,
                                                            Qt::KeyboardModifiers mods) {
  // Ctrl must be the one modifier of the three: Ctrl with Shift does not toggle the panel and ends
  // at the next test, as a plain left click does. Any other button goes on to decode.
  if (button == Qt::LeftButton && (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier) {
    if (C_RzPanel_ExportTraceLog) {
      C_RzPanel_ExportTraceLog->setVisible(!C_RzPanel_ExportTraceLog->isVisible());
      C_RzPanel_ExportTraceLog->raise();
    }
    return;
  }
  if (button == Qt::LeftButton) return;
  // A server that says its trace is not to be decoded.
  const TKavoSystemInfo& si = f_.Session().SystemInfo();
  // Before a handshake Raw is empty and decoding is allowed; the flag counts once the server has
  // sent its information.
  if (!si.Raw.isEmpty() && !si.TraceDecode) return;
  QTableWidget* g = C_StringAlignGrid_Log;
  // rowAt gives -1 for a press below the last row, which is caught here.
  if (!g || row < 0 || row >= g->rowCount() || !g->item(row, 0) || !C_RzPanel_Decode) return;
  const QTableWidgetItem* it = g->item(row, 0);
  QPalette pal = g->palette();
  // A selected row is drawn in the palette's highlight colour; taking over the row's own colour
  // keeps it recognisable while it is selected.
  pal.setColor(QPalette::HighlightedText, it->foreground().color());
  g->setPalette(pal);
  // Emptied before decoding, so that a row which cannot be decoded does not leave the fields of
  // the previous one in a panel that is still open.
  for (QLabel* l : C_RzLabel_DC)
    if (l) l->clear();
  if (C_RzLabel_DC_StartOfData) C_RzLabel_DC_StartOfData->clear();
  C_RzLabel_DC_Probe->hide();
  const KavoTraceDecoded d = KavoDecodeTraceRow(it->text());
  C_RzLabel_DC_RecordTime->setText(d.RecordTime);
  C_RzLabel_DC_Probe->setVisible(d.Probe);
  if (!d.Decoded) return;
  for (int i = 0; i < kKavoTraceFieldCount; ++i)
    if (QLabel* l = C_RzLabel_DC[size_t(i)]) l->setText(d.Fields[size_t(i)]);
  if (C_RzLabel_DC_StartOfData) C_RzLabel_DC_StartOfData->setText(d.StartOfData);
  C_RzPanel_Decode->show();
  C_RzPanel_Decode->raise();
  // An open sub-message list would otherwise end up beneath the decode panel just raised.
  if (C_RzPanel_SubMsgHint->isVisible()) C_RzPanel_SubMsgHint->raise();
}

void TKavoConfigTraceScreen::C_RzLabel_DC_Sub_Msg_NbrClick() {
  C_RzPanel_SubMsgHint->setVisible(!C_RzPanel_SubMsgHint->isVisible());
  C_RzPanel_SubMsgHint->raise();
}

void TKavoConfigTraceScreen::C_RzButton_DC_CloseClick() {
  if (C_RzPanel_Decode) C_RzPanel_Decode->hide();
  if (C_RzPanel_SubMsgHint) C_RzPanel_SubMsgHint->hide();
}

void TKavoConfigTraceScreen::C_RzButton_SubMsgCloseClick() {
  if (C_RzPanel_SubMsgHint) C_RzPanel_SubMsgHint->hide();
}

void TKavoConfigTraceScreen::C_RzButton_ExportTraceLogClick() {
  const int limit = C_RzSpinEdit_ExportTraceLogCount ? C_RzSpinEdit_ExportTraceLogCount->value() : 100;
  const int filter = C_RzSpinEdit_ExportTraceLogSubMsg ? C_RzSpinEdit_ExportTraceLogSubMsg->value() : 0;
  const QString start =
      f_.G_Export_Path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : f_.G_Export_Path;
  // The empty name of a cancelled dialog ends the handler before the trace or the status text is
  // touched.
  const QString file = ChooseExportFile ? ChooseExportFile("Save to what FileName?", start) : QString();
  if (file.isEmpty()) return;
  // The export stands first in the condition, so it runs even when there is no status label. The
  // label starts at 0 records, and later texts arrive through ExportStatusChanged.
  if (!trace_.Export_TraceLog(file, limit, filter) && C_RzPanel_ExportTraceLogStatus)
    C_RzPanel_ExportTraceLogStatus->setText(" Unable to create " + file);
  else if (C_RzPanel_ExportTraceLogStatus)
    C_RzPanel_ExportTraceLogStatus->setText(" 0 records logged");
}

void TKavoConfigTraceScreen::C_RzButton_ExportTraceLogCloseClick() {
  if (C_RzPanel_ExportTraceLog) C_RzPanel_ExportTraceLog->hide();
  // Without this the box would stay ticked, and the next click on it would untick it instead of
  // opening the panel again.
  if (Debug_RzCheckBox_ExportLog) Debug_RzCheckBox_ExportLog->setChecked(false);
}

void TKavoConfigTraceScreen::C_RzCheckBox_ExportTraceLogStartupClick() {
  TKavoIni* ini = f_.Ini();
  if (!ini || !C_RzCheckBox_ExportTraceLogStartup) return;
  const bool on = C_RzCheckBox_ExportTraceLogStartup->isChecked();
  // Made before the three writes so that they belong to one batch, and its Commit reports whether
  // they were saved.
  TKavoIni::Batch batch(*ini);
  ini->WriteString("TraceLog", "Startup", on ? "TRUE" : "FALSE");
  // The condition covers both tests, so switching off stores the defaults whatever the boxes show.
  // With 250 and 12 entered, ticking stores TRUE, 250 and 12; unticking stores FALSE, 100 and 0.
  // This handler runs on a click of the check box, so a number changed afterwards is not stored by
  // it until the next click.
  ini->WriteInteger("TraceLog", "Count", on && C_RzSpinEdit_ExportTraceLogCount ? C_RzSpinEdit_ExportTraceLogCount->value() : 100);
  ini->WriteInteger("TraceLog", "SubMsg", on && C_RzSpinEdit_ExportTraceLogSubMsg ? C_RzSpinEdit_ExportTraceLogSubMsg->value() : 0);
  if (!batch.Commit() && C_RzPanel_ExportTraceLogStatus)
    C_RzPanel_ExportTraceLogStatus->setText(" Unable to save the configuration to " + ini->FileName());
}
