// The View File screen (page 25, request 306).
#include "client/screens/kavo_file_view.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_text_viewer.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
constexpr int kRecordSize = L306::MAXIMUM, kLineOffset = L306::DATA, kLineMax = L306::READ_MAX;

// Filled by position: the strings go to the members of KavoTextViewerTexts in their declared
// order, so one added or dropped in the middle shifts all that follow.
const KavoTextViewerTexts kTexts = {
    "FVF",
    "This section will display a count of the number of lines collected so far",
    "File Contents",
    "Search for text within the File",
    "Export options including:\n  Export File to PC Text File\n  Print File to Printer",
    " File View Export Options",
    "Print File to PC Printer",
    "Export File to PC Text File",
    "EMail File",
    "Send File in EMail",
    "Display the View Job Config panel",
    " File View Config Options",
    "KAVO File ",
};

}  // namespace

// Gives one character for each byte, so columns stay aligned. The result starts as all tildes and
// only printable ASCII (32 to 126) is copied over: the bytes 41 00 7E become "A~~". A real tilde
// cannot be told from a replaced byte.
QString UT_Format_BinaryFile(const QByteArray& text) {
  QString r(text.size(), QChar('~'));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c <= 126) r[i] = QChar(c);
  }
  return r;
}

// Returns the line's bytes as far as the block really holds them. A count field that is
// incomplete, not a number or negative gives an empty line.
QByteArray KavoViewFileLine(const QByteArray& block, bool* cut) {
  // Written on every call where it is given, so a caller can reuse the same variable from line to
  // line.
  if (cut) *cut = false;
  bool ok = false;
  const QByteArray field = block.mid(L306::COUNT.offset, L306::COUNT.width);
  int len = field.size() == L306::COUNT.width ? field.toInt(&ok) : 0;
  if (!ok || len < 0) len = 0;
  // Never past the line's field nor past the block that came.
  const int room = std::clamp(int(block.size()) - kLineOffset, 0, kLineMax);
  // With a count of 80 but 50 bytes after kLineOffset, the line is cut to 50 and the caller told.
  // A block that ends before the line starts has room 0, not a negative one.
  if (len > room) {
    if (cut) *cut = true;
    len = room;
  }
  return block.mid(kLineOffset, len);
}

TKavoFileViewScreen::TKavoFileViewScreen(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("FVF_Screen");
  QWidget* page = F.GridHost("VSF_TabSheet_View");
  // Without a host page the controls are placed on the form itself, so the parent is never null.
  if (!page) page = &F;
  Viewer = new TKavoTextViewer(F, page, kTexts, this);
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(name);
    w->setGeometry(l, t, wd, h);
    F.ReplaceControl(w);
  };
  auto panel = [&](const QString& name, int l, int t, int wd, int h) {
    auto* p = new QLabel(page);
    p->setTextFormat(Qt::PlainText);
    place(p, name, l, t, wd, h);
    return p;
  };
  const int top = 358;
  auto* label = new QLabel("Full FileName", page);
  place(label, "FVF_Label_FileName", 4, top, 80, 22);
  FVF_RzComboBox_FileName = new QComboBox(page);
  FVF_RzComboBox_FileName->setEditable(true);
  FVF_RzComboBox_FileName->setInsertPolicy(QComboBox::NoInsert);
  place(FVF_RzComboBox_FileName, "FVF_RzComboBox_FileName", 86, top, 260, 22);
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(FVF_RzComboBox_FileName)})
    w->setToolTip("Select FileName (Fully Qualified)");
  FVF_RzBmpButton_Locate = new QPushButton("...", page);
  place(FVF_RzBmpButton_Locate, "FVF_RzBmpButton_Locate", 348, top, 24, 22);
  FVF_RzBmpButton_Locate->setToolTip("Locate Files");
  FVF_RzButton_Connect = new QPushButton("Request", page);
  place(FVF_RzButton_Connect, "FVF_RzButton_Connect", 376, top, 70, 22);
  FVF_RzPanel_Connect = panel("FVF_RzPanel_Connect", 448, top, 14, 22);
  FVF_RzPanel_Connect->setAutoFillBackground(true);
  // A QLabel has no clicked signal, so a press on this panel reaches the request by way of
  // eventFilter.
  FVF_RzPanel_Connect->installEventFilter(this);
  FVF_Panel_Out = panel("FVF_Panel_Out", 466, top, 14, 22);
  FVF_Panel_Out->setFrameShape(QFrame::Panel);
  FVF_Button_Clear = new QPushButton("Clear", page);
  place(FVF_Button_Clear, "FVF_Button_Clear", 484, top, 54, 22);
  FVF_Panel_Status = panel("FVF_Panel_Status", 4, top + 26, 760, 20);
  FVF_Panel_Status->setFrameShape(QFrame::Panel);
  FVF_Panel_Status->setToolTip(kStatusHint);
  // A callback and not a fixed text, so the viewer gets the name that is in the combo at the
  // moment it asks.
  Viewer->ProposedName = [this] { return FVF_RzComboBox_FileName->currentText(); };
  Viewer->ConfigMulti = F.C_CheckBox_FileViewMulti;
  connect(FVF_RzButton_Connect, &QPushButton::clicked, this, [this] { FVF_RzButton_ConnectClick(); });
  connect(FVF_Button_Clear, &QPushButton::clicked, this, [this] { FVF_Button_ClearClick(); });
  connect(FVF_RzBmpButton_Locate, &QPushButton::clicked, this,
          [this] { KavoFileLocator(F).File_RzBmpButton_LocateClick(); });
  // Comes last because it touches the viewer, the combo, the status panels and the buttons made
  // above, and takes the Multi setting from ConfigMulti.
  Clear_Screen_FVF();
}

// The normal colour comes from a fresh palette, not from the panel's own, which may still hold the
// red of an earlier error.
void TKavoFileViewScreen::Text(const QString& text, bool error) {
  QPalette pal = FVF_Panel_Status->palette();
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  FVF_Panel_Status->setPalette(pal);
  FVF_Panel_Status->setText(text);
}

void TKavoFileViewScreen::Connect_Button_State_FVF(int state) { F.Connect_Button_State("FVF", state); }

void TKavoFileViewScreen::Leave(int) {
  Viewer->RzPanel_ExportTools->hide();
  Viewer->RzPanel_Config->hide();
}

void TKavoFileViewScreen::FVF_RzButton_ConnectClick() {
  QString t = FVF_RzComboBox_FileName->currentText().trimmed();
  if (t.isEmpty()) return;
  Viewer->RzPanel_Config->hide();
  Viewer->RzPanel_ExportTools->hide();
  // "DATA.SUB.FILE" becomes "$DATA.SUB.FILE"; a name that starts with '$' or with a backslash is
  // left as it is.
  if (!t.startsWith('$') && !t.startsWith('\\')) t = "$" + t;
  FVF_RzComboBox_FileName->setEditText(t);
  // Request_FVF sends Name and not the combo's text, so typing in the combo after this point does
  // not change the request.
  Name = t;
  Text(QString(), false);
  F.UT_Save_Item_NoWild(FVF_RzComboBox_FileName, true);
  // Set again after the save, which works on the combo itself, so that the combo shows the
  // completed name in any case.
  FVF_RzComboBox_FileName->setEditText(t);
  F.RzButton_ConnectClick(F.CtrlOf("FVF"), [this] { Request_FVF(); },
                          [this](int s) { Connect_Button_State_FVF(s); });
}

void TKavoFileViewScreen::Request(const QString&) { Request_FVF(); }

// Prepares the name without sending anything. It is read from the combo, not from the arguments.
// An empty combo leaves Name empty, and Request_FVF then does nothing.
void TKavoFileViewScreen::DrillDown(const QString&, const QStringList&) {
  QString t = FVF_RzComboBox_FileName->currentText().trimmed();
  if (!t.isEmpty() && !t.startsWith('$') && !t.startsWith('\\')) t = "$" + t;
  Name = t;
  FVF_RzComboBox_FileName->setEditText(t);
}

void TKavoFileViewScreen::Request_FVF() {
  if (Name.isEmpty()) return;
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  // A reference, so the new id is kept with the form. The next request and FVF_Button_ClearClick
  // find it there to delete this one.
  Ctrl_def& c = F.CtrlOf("FVF");
  // The previous request is removed before its id is overwritten; afterwards there would be no id
  // left to remove it by.
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(FVF_Panel_Out, FVF_Panel_Status, false, 0, false,
                           [this](const QByteArray& b) { Process_FVF(b); });
  QByteArray m = UT_Init_Msg(289, 306);
  const QByteArray rid = c.Id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  // The message is 289 bytes long: the request id from 45, at most 20 bytes, the name from 200, at
  // most 47, and '<' in the last byte, 288. Cutting both texts keeps them inside their fields; a
  // shorter one leaves the rest as UT_Init_Msg made it.
  const QByteArray n = Name.toLatin1().left(47);
  m.replace(200, n.size(), n);
  m[288] = '<';
  ++Requests;
  mc.UT_MsgCtrl_Send_Msg(m);
  Text(" Collecting new data", false);
  Connect_Button_State_FVF(1);
}

// Called for each block of the answer. An error ends it, a first block starts a new set of lines,
// the end mark closes the set, and any other block adds one line. A first block that also carries
// the end mark therefore gives an empty set.
void TKavoFileViewScreen::Process_FVF(const QByteArray& block) {
  // This copy serves the flags at their fixed offsets. The line itself is taken from the block as
  // it came, because its true length is the limit for reading.
  const QByteArray rec = UT_LoadLocalBuffer(block, kRecordSize);
  // 1. The request layer shows the error's text.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_FVF(0);
    // Sent on the error path as well as at the normal end, so whoever waits for the answer is
    // released in both cases.
    emit AnswerDone();
    return;
  }
  // 2.
  if (rec[kavo::kHdrFirstResponse] == 'T') Viewer->BeginLines();
  // 3.
  if (rec[kavo::kHdrFlagStream] == '2') {
    Viewer->EndLines();
    Text(QString(), false);
    Connect_Button_State_FVF(0);
    emit AnswerDone();
    return;
  }
  // 4. The line, never read past what the block holds.
  bool cut = false;
  const QByteArray line = KavoViewFileLine(block, &cut);
  if (cut) Text(" A line's length field is longer than its block: the line is cut", true);
  QString text;
  // The Multi box goes before the edit flag. The bytes C3 A9 become one accented letter as UTF-8,
  // two Latin-1 characters with the flag 'T', and "~~" otherwise. The box is read for each line,
  // so a change during an answer applies to the lines still to come.
  if (Viewer->RzCheckBox_Multi->isChecked())
    text = QString::fromUtf8(line);
  else if (rec[L306::EDIT_FLAG.offset] == 'T')
    text = QString::fromLatin1(line);
  else
    text = UT_Format_BinaryFile(line);
  // 5 to 7.
  Viewer->AddLine(text);
}

// Drops the request as well as the display, so an answer still coming in is not added to the
// emptied grid. Clear_Screen_FVF alone leaves the request in place.
void TKavoFileViewScreen::FVF_Button_ClearClick() {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("FVF").Id);
  Clear_Screen_FVF();
}

void TKavoFileViewScreen::Clear(const QString&, const QStringList&) { FVF_Button_ClearClick(); }

void TKavoFileViewScreen::Clear_Screen_FVF() {
  TKavoTextViewer& v = *Viewer;
  v.Clear_Grid();
  FVF_Panel_Out->setAutoFillBackground(false);
  // An empty palette removes the panel's own colours, so it follows its parent again.
  FVF_Panel_Out->setPalette(QPalette());
  Text(QString(), false);
  FVF_Panel_Status->setToolTip(kStatusHint);
  FVF_RzComboBox_FileName->setEditText(QString());
  v.BitBtn_SearchClearClick();
  v.Button_Config->setEnabled(true);
  v.Button_Export->setEnabled(false);
  v.RzPanel_ExportTools->hide();
  v.RzPanel_Config->hide();
  // Goes back to the configured choice, undoing a change made for the last file. Without a
  // configured box the present state stays.
  if (v.ConfigMulti) v.RzCheckBox_Multi->setChecked(v.ConfigMulti->isChecked());
  Connect_Button_State_FVF(0);
}

bool TKavoFileViewScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == FVF_RzPanel_Connect && e->type() == QEvent::MouseButtonPress) {
    FVF_RzButton_ConnectClick();
    // The press is used up here; other events take the normal way.
    return true;
  }
  return QObject::eventFilter(o, e);
}

TKavoFileViewScreen* KavoFileViewScreen_Install(TForm_KAVO& f) {
  auto* s = new TKavoFileViewScreen(f, &f);
  f.InstallScreen("FileView", s);
  // The hook: "fvfexport <path>" answers the next save dialogs of the
  // viewer's export with path; "fvfprintpdf <path>" sends its prints to a
  // PDF file there instead of a printer.
  KavoAutomation::AddCommand("fvfexport", [s](const QStringList& a, QString* answer) {
    // The first element is the command word. The rest is joined again with blanks, so a path such
    // as "my files/a.txt" survives being split into arguments.
    const QString path = a.mid(1).join(' ');
    // Stays in force for all later exports, until the command is given again with another path.
    s->Viewer->AskSaveFileName = [path](const QString&, const QString&, const QString&, const QString&) {
      return path;
    };
    *answer = "ok";
  });
  // "fvftop" answers the row the viewer shows at its top (a search step's place).
  KavoAutomation::AddCommand("fvftop", [s](const QStringList&, QString* answer) {
    *answer = "ok " + QString::number(s->Viewer->TopRow());
  });
  KavoAutomation::AddCommand("fvfprintpdf", [s](const QStringList& a, QString* answer) {
    const QString path = a.mid(1).join(' ');
    s->Viewer->AskPrinter = [path](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      // True stands for a confirmed print dialog, so printing goes on without asking the user.
      return true;
    };
    *answer = "ok";
  });
  return s;
}
