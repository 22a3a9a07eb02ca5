// The measuring screens of the Files page (pages 37 to 40).
#include "client/screens/kavo_files_screens.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_disk_entity_detail.h"
#include "client/views/kavo_views.h"

namespace {

// The limit of 20 named in these hints is also the number of rows in the name editor below, so the
// two have to change together.
const char kVolumeHint[] =
    "Format: $vol1 ! $vol2 ! $vol3\nAdd extra space-separated objects with \"+\" (e.g. $SYSTEM +$DATA1 gives "
    "both)\nExclude objects with \"-\"\nUp to 20 such signs can be used";
const char kFileHint[] =
    "Format: $vol.subvol.* ! $vol.*.file ! $*.subvol.file\nAdd extra space-separated objects with \"+\" (e.g. "
    "$SYSTEM.SYSTEM.* +$SYSTEM.SYS43.* gives both)\nExclude objects with \"-\"\nUp to 20 such signs can be used";
const char kFileEntityHint[] =
    "Format: $vol.subvol.* ! $vol.*.file ! $*.subvol.file ! pname.*.*\nAdd extra space-separated objects with \"+\" "
    "(e.g. $SYSTEM.SYSTEM.* +$SYSTEM.SYS43.* gives both)\nExclude objects with \"-\"\nUp to 20 such signs can be "
    "used";

// The nine per-path columns that Volume View folds away.
const int kPathColumns[] = {25, 26, 27, 37, 38, 43, 44, 45, 46};

}  // namespace

// The table is built on the first call and then shared, so the reference stays valid until the
// program ends. The first text of an entry is the code that Screen() looks up, and the constructor
// asks for exactly these four codes; renaming one here would leave a null pointer there.
const std::vector<KavoListScreenDef>& KavoFilesScreenDefs() {
  static const std::vector<KavoListScreenDef> d = {
      {"DE", "Disk Entity", 37, 320, 646, " $*", true, 3924, "Disk Name", kVolumeHint, "Disk Entity Config",
       "Include or Exclude Disk Names", "File_TabSheet_DE", "", true},
      {"DF", "DiskFile Entity", 38, 321, 644, "", false, 2274, "File Name", kFileHint, "DiskFile Entity Config",
       "Include or Exclude File Names", "File_TabSheet_DF", "", false},
      {"DO", "DiskOpen Entity", 39, 322, 644, "", false, 1984, "File Name", kFileHint, "DiskOpen Entity Config",
       "Include or Exclude File Names", "File_TabSheet_DO",
       "This screen will show the results of measuring the DISKOPEN entity", false},
      {"FE", "File Entity", 40, 323, 644, "", false, 3542, "File Name", kFileEntityHint, "File Entity Config",
       "Include or Exclude File Names", "File_TabSheet_FE",
       "This screen will show the results of measuring the FILE entity", false},
  };
  return d;
}

// ------------------------------------------------------------ name editor

TKavoNameEditor::TKavoNameEditor(TForm_KAVO& form, QWidget* parent) : QObject(parent), F(form) {
  // The panel is a child of the window part passed in, not of a page, so one editor can serve
  // every screen that opens it. It also means that changing pages does not hide it;
  // TKavoFilesScreens::Leave does that.
  FN_RzPanel_Select = new TKavoPanel(parent, "FN_RzPanel_Select", "Include or Exclude  Disk/File/Process Names");
  FN_RzPanel_Select->setGeometry(0, 0, 330, 600);
  FN_RzPanel_Select->setAutoFillBackground(true);
  // Row i starts at 28 + 26 * i: the first at 28, the twentieth at 522, ending at 544 and so clear
  // of the buttons at 562. More rows would need a taller panel and lower buttons.
  for (int i = 0; i < 20; ++i) {
    // Object names count from 01 to 20 while the arrays count from 0, so FN_RzEdit_Name01 is
    // element 0.
    const QString n = QString::asprintf("%02d", i + 1);
    auto* e = new QLineEdit(FN_RzPanel_Select);
    e->setObjectName("FN_RzEdit_Name" + n);
    e->setToolTip("Item Name");
    e->setGeometry(70, 28 + 26 * i, 250, 22);
    auto* plus = new QToolButton(FN_RzPanel_Select);
    plus->setObjectName("FN_SpeedButton_Plus" + n);
    plus->setText("+");
    plus->setToolTip("Include this item in the list to be measured");
    plus->setCheckable(true);
    plus->setChecked(true);
    plus->setGeometry(8, 28 + 26 * i, 26, 22);
    auto* minus = new QToolButton(FN_RzPanel_Select);
    minus->setObjectName("FN_SpeedButton_Minus" + n);
    minus->setText("-");
    minus->setToolTip("Exclude this item from the list to be measured");
    minus->setCheckable(true);
    minus->setGeometry(36, 28 + 26 * i, 26, 22);
    // A separate exclusive group per row makes plus and minus switch each other off without
    // touching other rows. This is why the code elsewhere only checks the wanted button and never
    // unchecks its partner.
    auto* group = new QButtonGroup(FN_RzPanel_Select);
    group->setExclusive(true);
    group->addButton(plus);
    group->addButton(minus);
    FN_RzEdit_Name[size_t(i)] = e;
    FN_SpeedButton_Plus[size_t(i)] = plus;
    FN_SpeedButton_Minus[size_t(i)] = minus;
  }
  // Enter moves to the next field.
  for (int i = 0; i < 20; ++i)
    connect(FN_RzEdit_Name[size_t(i)], &QLineEdit::returnPressed, this,
            [this, i] { FN_RzEdit_Name[size_t((i + 1) % 20)]->setFocus(); });
  FN_RzButton_OK = new QPushButton("OK", FN_RzPanel_Select);
  FN_RzButton_OK->setObjectName("FN_RzButton_OK");
  FN_RzButton_OK->setToolTip("Use these values");
  FN_RzButton_OK->setGeometry(150, 562, 80, 26);
  FN_RzButton_Cancel = new QPushButton("Cancel", FN_RzPanel_Select);
  FN_RzButton_Cancel->setObjectName("FN_RzButton_Cancel");
  FN_RzButton_Cancel->setToolTip("Do Not use these values");
  FN_RzButton_Cancel->setGeometry(240, 562, 80, 26);
  FN_RzButton_Exit = new QPushButton("X", FN_RzPanel_Select);
  FN_RzButton_Exit->setObjectName("FN_RzButton_Exit");
  FN_RzButton_Exit->setToolTip("Click to Close ");
  FN_RzButton_Exit->setGeometry(300, 2, 26, 20);
  connect(FN_RzButton_OK, &QPushButton::clicked, this, [this] { FN_RzButton_OKClick(); });
  connect(FN_RzButton_Cancel, &QPushButton::clicked, this, [this] { FN_RzButton_CancelClick(); });
  connect(FN_RzButton_Exit, &QPushButton::clicked, this, [this] { FN_RzButton_CancelClick(); });
  FN_RzPanel_Select->OnMouseDown = [](TKavoPanel* p) { p->raise(); };
  FN_RzPanel_Select->hide();
}

// Acts as a toggle: Place closes an editor that is already showing and returns false, and then
// nothing more is done. Opener must be set after Place, because Place clears it. The Request
// button is disabled while the names are being edited; OK and Cancel enable it again through
// Opener.
void TKavoNameEditor::Open(TKavoListScreen& s) {
  if (!Place(s.Def.Page, s.RzComboBox_Name->currentText(), s.Def.EditorCaption)) return;
  Opener = &s;
  s.RzButton_Connect->setEnabled(false);
}

// The same editor for a plain edit field. There is no Request button to hold back here, so OK just
// writes the joined text into the field. The field has to outlive the editing, since its pointer
// is kept until then.
void TKavoNameEditor::OpenFor(QLineEdit* edit, int tag, const QString& caption) {
  if (!Place(tag, edit->text(), caption)) return;
  Opener = nullptr;
  OpenerEdit = edit;
}

// Shows the editor filled from text, or hides it and returns false if it was visible. Both opener
// pointers are reset on the way, so a caller records its own afterwards and never more than one is
// set.
bool TKavoNameEditor::Place(int tag, const QString& text, const QString& caption) {
  QWidget* p = FN_RzPanel_Select;
  if (p->isVisible()) {
    p->hide();
    return false;
  }
  QWidget* w = p->parentWidget();
  // Centred, then 20 pixels further left: in a parent 1000 wide the 330 wide panel lands at 500 -
  // 165 - 20 = 315. In a parent 500 high, the top comes out as 250 - 300 = -50 and is raised to 0,
  // which keeps the caption and the X button reachable.
  const int left = int(w->width() / 2.0 - p->width() / 2.0) - 20, top = int(w->height() / 2.0 - p->height() / 2.0);
  p->move(left, std::max(0, top));
  Opener = nullptr;
  OpenerEdit = nullptr;
  SetKavoTag(p, tag);
  UT_FN_BreakDown(text);
  if (!caption.isEmpty()) FN_RzPanel_Select->SetCaption(caption);  // "" keeps the caption
  p->show();
  p->raise();
  FN_RzEdit_Name[0]->setFocus();
  return true;
}

// Cuts the next item out of text, starting at the 1-based position P, and moves P behind it; false
// means that nothing is left. With "$A +$B" the first call gives "$A", sign 1 and P = 3; the
// second skips the blank, gives "$B", sign 1 and P = 7; the third finds P past the length of 6 and
// returns false.
bool TKavoNameEditor::UT_FN_Get_Next_Field(const QString& text, int& P, int& sign, QString& item) {
  const int L = int(text.size());
  auto at = [&](int pos) { return text.at(pos - 1); };  // 1-based
  // 1.
  while (P < L && at(P) == ' ') ++P;
  // 2.
  if (L == 1 && P == 1) {
    // A text of a single character is taken whole, so a lone "-" becomes an item and is not read
    // as a sign without a name. P = 2 makes the next call end.
    P = 2;
    sign = 1;
    item = text;
    return true;
  }
  // 3. A one-character item at the very end is an item too.
  if (P > L || at(P) == ' ') return false;
  // 4.
  const int blank = int(text.indexOf(' ', P - 1));
  // B is the blank's place counted from P as 1, or one past the end if no blank follows, so the
  // item is B - 1 long. For "$B" behind its sign at P = 4 in "$A +$B", B is 6 - 4 + 2 = 4 and N is
  // 3, the sign included.
  const int B = blank < 0 ? L - P + 2 : blank - (P - 1) + 1;
  int N = B - 1;
  // 5. "name (2,15)" is one item, up to its ")"; without one the item ends at its blank.
  int Q = P + N;
  while (Q < L && at(Q) == ' ') ++Q;
  // Q has moved over the blanks behind the item to the next character. In "name (2,15)" N is 4 at
  // first, Q stops at 6 on the "(", and the ")" at index 10 stretches N to 11, the whole text. The
  // test of Q against L comes first because at() must not read past the end.
  if (Q <= L && at(Q) == '(') {
    const int close = int(text.indexOf(')', P - 1));
    if (close >= 0) N = close - (P - 1) + 1;
  }
  // 6.
  const QChar c = at(P);
  if (c == '+' || c == '-') {
    sign = c == '+' ? 1 : 0;
    // P counts from 1 but mid() from 0, so P is already the index of the character behind the
    // sign, and the length drops by one for the sign.
    item = text.mid(P, N - 1);
  } else {
    sign = 1;
    item = text.mid(P - 1, N);
  }
  // 7.
  P += N;
  return true;
}

// Spreads a name list over the twenty rows; UT_FN_ReGroup is the way back. All rows are emptied
// and set to plus first, so a shorter list leaves nothing behind from the previous one.
void TKavoNameEditor::UT_FN_BreakDown(const QString& text) {
  for (int i = 0; i < 20; ++i) {
    FN_RzEdit_Name[size_t(i)]->clear();
    FN_SpeedButton_Plus[size_t(i)]->setChecked(true);
  }
  if (text.trimmed().isEmpty()) return;
  // The sign has to touch its name, or the blank would end the item right after the sign. Two
  // passes take away up to two blanks: "$A +  $B" becomes "$A + $B" and then "$A +$B".
  QString t = text;
  for (const char* sign : {"+", "-"})
    for (int pass = 0; pass < 2; ++pass) t.replace(QString(sign) + " ", sign);
  int pos = 1;
  // Reading stops at the first call that finds no item, or after twenty items; anything behind the
  // twentieth does not reach the fields.
  for (int i = 0; i < 20; ++i) {
    int sign = 1;
    QString item;
    if (!UT_FN_Get_Next_Field(t, pos, sign, item)) break;
    (sign == 1 ? FN_SpeedButton_Plus : FN_SpeedButton_Minus)[size_t(i)]->setChecked(true);
    FN_RzEdit_Name[size_t(i)]->setText(item);
  }
}

// Joins the rows into one list, writing a sign even for names typed without one: "$SYSTEM" on
// plus, an empty row and "$DATA1" on minus give "+$SYSTEM -$DATA1". Empty rows are skipped, so
// gaps close up when the list is next opened. The fields themselves are trimmed too.
void TKavoNameEditor::UT_FN_ReGroup(QString& text) {
  text.clear();
  for (int i = 0; i < 20; ++i) {
    QLineEdit* e = FN_RzEdit_Name[size_t(i)];
    const QString n = e->text().trimmed();
    e->setText(n);
    if (n.isEmpty()) continue;
    text += (FN_SpeedButton_Minus[size_t(i)]->isChecked() ? "-" : "+") + n + " ";
  }
  text = text.trimmed();
}

// The result goes to whichever opener was recorded, and Open and OpenFor never leave both set.
// With every row empty the opener receives an empty text.
void TKavoNameEditor::FN_RzButton_OKClick() {
  QString t;
  UT_FN_ReGroup(t);
  if (Opener) {
    Opener->RzComboBox_Name->setEditText(t);
    Opener->RzButton_Connect->setEnabled(true);
  } else if (OpenerEdit) {
    OpenerEdit->setText(t);
  }
  FN_RzPanel_Select->hide();
}

// Serves both Cancel and the X button. The opener's text is left as it was; the edited rows need
// no reset because Place refills them at the next opening.
void TKavoNameEditor::FN_RzButton_CancelClick() {
  if (Opener) Opener->RzButton_Connect->setEnabled(true);
  FN_RzPanel_Select->hide();
  SetKavoTag(FN_RzPanel_Select, 0);
  Opener = nullptr;
  OpenerEdit = nullptr;
}

void TKavoNameEditor::Hide() { FN_RzPanel_Select->hide(); }

// ------------------------------------------------------------ the family

TKavoFilesScreens::TKavoFilesScreens(TForm_KAVO& form, QObject* parent) : QObject(parent), F(form) {
  setObjectName("KavoFilesScreens");
  // The shared panels sit on the central widget, above the pages, or on the form itself if it has
  // no central widget.
  QWidget* top = F.centralWidget() ? F.centralWidget() : &F;
  NameEditor = new TKavoNameEditor(F, top);
  // The OSS path panel.
  OSSPath_RzPanel = new TKavoPanel(top, "OSSPath_RzPanel", "OSS Path Name");
  OSSPath_RzPanel->setGeometry(40, 120, 560, 200);
  OSSPath_RzPanel->setAutoFillBackground(true);
  auto* gl = new QLabel("Guardian File Name", OSSPath_RzPanel);
  gl->setGeometry(8, 28, 140, 20);
  OSSPath_RzPanel_Guardian = new QLabel(OSSPath_RzPanel);
  OSSPath_RzPanel_Guardian->setObjectName("OSSPath_RzPanel_Guardian");
  OSSPath_RzPanel_Guardian->setTextFormat(Qt::PlainText);
  OSSPath_RzPanel_Guardian->setFrameShape(QFrame::Panel);
  OSSPath_RzPanel_Guardian->setGeometry(150, 28, 400, 20);
  auto* ml = new QLabel("Fully expanded OSS Path Name", OSSPath_RzPanel);
  ml->setGeometry(8, 54, 300, 20);
  OSSPath_RzMemo = new QPlainTextEdit(OSSPath_RzPanel);
  OSSPath_RzMemo->setObjectName("OSSPath_RzMemo");
  OSSPath_RzMemo->setReadOnly(true);
  OSSPath_RzMemo->setGeometry(8, 76, 544, 116);
  OSSPath_RzButton_Exit = new QPushButton("X", OSSPath_RzPanel);
  OSSPath_RzButton_Exit->setObjectName("OSSPath_RzButton_Exit");
  OSSPath_RzButton_Exit->setGeometry(530, 2, 26, 20);
  connect(OSSPath_RzButton_Exit, &QPushButton::clicked, OSSPath_RzPanel, &QWidget::hide);
  OSSPath_RzPanel->hide();
  // Children without an object name, such as the two fixed labels and the button groups, are
  // passed over, so a new control in these panels must be named before this loop to be registered.
  for (QObject* o : std::initializer_list<QObject*>{NameEditor->FN_RzPanel_Select, OSSPath_RzPanel})
    for (QObject* c : o->findChildren<QObject*>())
      if (!c->objectName().isEmpty()) F.RegisterControl(c);
  for (QWidget* w : {static_cast<QWidget*>(NameEditor->FN_RzPanel_Select), static_cast<QWidget*>(OSSPath_RzPanel)}) {
    F.ReplaceControl(w);
  }

  // Create() comes before the hooks and the Wire methods, which use the screen's controls. The
  // list holds pointers, so the addresses taken by Screen() below stay valid while the list grows.
  for (const KavoListScreenDef& d : KavoFilesScreenDefs()) {
    auto s = std::make_unique<TKavoListScreen>(d, F, this);
    s->Create();
    s->OpenNameEditor = [this](TKavoListScreen& x) { NameEditor->Open(x); };
    s->HideNameEditor = [this] { NameEditor->Hide(); };
    screens_.push_back(std::move(s));
  }
  // The lookups must follow the loop, and the Wire methods must follow the lookups, because they
  // dereference these pointers without a check.
  DE = Screen("DE");
  DF = Screen("DF");
  DO = Screen("DO");
  FE = Screen("FE");
  WireDE();
  WireDF();
  WireDO();
  WireFE();
}

// The screens have this object as parent and are also owned by screens_. That is no double delete:
// members are destroyed before the QObject base, and a deleted child takes itself off its parent's
// list.
TKavoFilesScreens::~TKavoFilesScreens() = default;

// Returns null for a code that is not one of the family's, which the callers taking a code from
// outside test for.
TKavoListScreen* TKavoFilesScreens::Screen(const QString& code) const {
  for (const auto& s : screens_)
    if (code == s->Def.Code) return s.get();
  return nullptr;
}

// The configuration panel is hidden only on the page being left, while the name editor and the
// path panel go whatever the page is, as they lie over all of them.
void TKavoFilesScreens::Leave(int page) {
  for (const auto& s : screens_)
    if (s->Def.Page == page) s->RzPanel_Config->hide();
  NameEditor->Hide();
  OSSPath_RzPanel->hide();
}

void TKavoFilesScreens::Request(const QString& code) {
  if (TKavoListScreen* s = Screen(code)) s->Request();
}

void TKavoFilesScreens::Clear(const QString& code, const QStringList&) {
  if (TKavoListScreen* s = Screen(code)) s->Clear_Screen();
}

// The target is the part behind the last underscore: "Switch_Page_to_DF" gives "DF". A name ending
// in a code of another family finds no screen and does nothing.
void TKavoFilesScreens::DrillDown(const QString& member, const QStringList&) {
  // Switch_Page_to_<X>: the name box holds the name; the request's options are
  // taken as the Request button takes them.
  if (TKavoListScreen* s = Screen(member.section('_', -1))) s->PrepareRequest();
}

void TKavoFilesScreens::Drill(const char* member, const QString& name) { F.Switch_Page(member, name); }

// Relabels the menu made by MakeItems and shows it. Items match actions by position, so both lists
// need the same order; what an action does stays as MakeItems connected it. A default_item of -1
// means no default, and an empty enabled list enables everything; otherwise it needs an entry for
// every item.
void TKavoFilesScreens::Popup(TKavoListScreen& s, int row, const std::vector<std::pair<QString, std::function<void()>>>& items,
                              int default_item, const std::vector<bool>& enabled) {
  // The row is stored because popup() returns at once: the handlers run later and read the row
  // from here.
  TKavoListScreen::Popup_Row = row;
  const QList<QAction*> actions = s.PopupMenu->actions();
  for (int i = 0; i < actions.size() && i < int(items.size()); ++i) {
    actions[i]->setText(items[size_t(i)].first);
    actions[i]->setEnabled(enabled.empty() || enabled[size_t(i)]);
  }
  s.PopupMenu->setDefaultAction(default_item >= 0 && default_item < actions.size() ? actions[default_item] : nullptr);
  s.PopupMenu->popup(QCursor::pos());
}

namespace {
// The pop-up items of a screen, made once (their names stay registered).
void MakeItems(TForm_KAVO& f, TKavoListScreen& s, std::initializer_list<std::pair<const char*, std::function<void()>>> items) {
  for (const auto& [name, act] : items) {
    QAction* a = s.PopupMenu->addAction(name);
    // The name comes from the first label, for example DE_PopupItem_ViewDiskFileEntity, and does
    // not change when Popup puts another text on the action.
    a->setObjectName(QString(s.Def.Code) + "_PopupItem_" + QString(name).remove(' '));
    QObject::connect(a, &QAction::triggered, &s, act);
    f.RegisterControl(a);
  }
}
}  // namespace

void TKavoFilesScreens::WireDE() {
  TKavoListScreen& s = *DE;
  // The body must already be longer than 603 bytes when this runs, since the byte is overwritten
  // in place and not appended.
  s.BodyOptions = [&s](QByteArray& m) { m[603] = s.Option ? 'T' : 'F'; };
  s.HintRules = {
      {0, "HANDPOINTLR",
       "Disk %N\n\nLeft-click to display DiskFile Entity for this Volume\nRight-click to display Action Menu"},
      {-1, "HANDPOINTR", "Disk %N\n\nRight-click to display Actions menu"},
  };
  // A function rather than a value, so that the disk name is read when an item is chosen, from the
  // row stored by Popup. Reading it here would fix it before there are any rows.
  auto name = [&s] { return s.CellText(TKavoListScreen::Popup_Row, 0); };
  MakeItems(F, s,
            {{"View DiskFile Entity", [this, name] { Drill("Switch_Page_to_DF", name()); }},
             {"View Disk Entity Detail", [this] { Switch_Page_to_DED_From_DE(TKavoListScreen::Popup_Row); }},
             {"View Enscribe Cache", [this, name] {
                if (QWidget* p = DED_RzPanel_Detail) p->hide();
                Drill("Switch_Page_to_FC", name());
              }}});
  // A left click in column 0 goes straight to the disk's files. Any other click, left or right and
  // in any column, brings up the menu, unlike the DF screen, where only the right button does.
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    const QString n = s.CellText(row, 0);
    if (b == Qt::LeftButton && col == 0) {
      Drill("Switch_Page_to_DF", n);
      return true;
    }
    Popup(s, row,
          {{n + " - View DiskFile Entity", {}}, {n + " - View Disk Entity Detail", {}},
           {n + " - View Enscribe Cache Detail", {}}},
          -1, {});
    return true;
  };
  // Keeps an open detail panel in step with new figures by filling it again for the current row; a
  // closed one is left closed.
  s.AfterRated = [this, &s] {
    if (QWidget* p = DED_RzPanel_Detail; p && p->isVisible()) Switch_Page_to_DED_From_DE(s.Row);
  };
  connect(s.CheckBox_Option, &QCheckBox::toggled, this, [this] { DE_CheckBox_VolumeViewClick(); });
  F.DE_CheckBox_VolumeView = s.CheckBox_Option;
  // The Disk Entity Detail panel reads the grid's cells by column id.
  F.DE_RowCount = [&s] { return s.Grid() ? s.Grid()->Grid->RowCount() - 1 : 0; };
  F.DE_Cell = [&s](int row, int col) { return s.CellText(row, col); };
  // The panel pointer is set inside the condition and may stay null, which is why the other
  // methods test it before use. The two buttons exist only together with the panel.
  if (QLabel* ded = DED_RzPanel_Detail = KavoDiskEntityDetail_Create(F, s.Page)) {
    DED_RzButton_Exit = new QPushButton("X", ded);
    DED_RzButton_Exit->setObjectName("DED_RzButton_Exit");
    DED_RzButton_Exit->setToolTip("Click to Close ");
    DED_RzButton_Clipboard = new QPushButton("ClipBoard", ded);
    DED_RzButton_Clipboard->setObjectName("DED_RzButton_Clipboard");
    DED_RzButton_Clipboard->setToolTip("Send The Cache Detail to the ClipBoard");
    DED_RzButton_Exit->setGeometry(ded->width() - 30, 2, 26, 20);
    DED_RzButton_Clipboard->setGeometry(ded->width() - 120, 2, 86, 20);
    F.RegisterControl(DED_RzButton_Exit);
    F.RegisterControl(DED_RzButton_Clipboard);
    connect(DED_RzButton_Exit, &QPushButton::clicked, ded, &QWidget::hide);
    connect(DED_RzButton_Clipboard, &QPushButton::clicked, this, [this] { DED_RzButton_ClipboardClick(); });
    ded->installEventFilter(this);
  }
}

// Applies the view to the shown grid at once, then repeats any request under way. The detail panel
// is closed first, as its figures belong to the view being left.
void TKavoFilesScreens::DE_CheckBox_VolumeViewClick() {
  TKavoListScreen& s = *DE;
  if (QWidget* p = DED_RzPanel_Detail) p->hide();
  const bool on = s.CheckBox_Option->isChecked();
  F.DE_VolumeView = on;
  if (TFrKavoGrid* g = s.Grid())
    for (int id : kPathColumns) g->Grid->SetHideColOrig(id, on);
  // A measurement under way (running, stopped or ended by an error) restarts
  // with the new view.
  Ctrl_def& c = s.Ctrl();
  // Without a request identifier nothing is under way, and the new setting simply waits for the
  // next request.
  if (c.Id.isEmpty()) return;
  // The order matters: the old request is removed, its error display cleared and the button put
  // back to state 0 before the click handler is called, so that the click begins a new measurement
  // and does not carry on the old one.
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(c.Id);
  s.Panel_Out->setAutoFillBackground(false);
  s.Panel_Out->setPalette(QPalette());
  s.Panel_Status->clear();
  s.Panel_Status->setToolTip("This section will display detail about any error that occurs on this page");
  s.Connect_Button_State(0);
  s.RzButton_ConnectClick();
}

void TKavoFilesScreens::Switch_Page_to_DED_From_DE(int row) {
  TFrKavoGrid* g = DE->Grid();
  // Heading rows, rows past the end and rows without a disk name are refused. The check belongs
  // here because AfterRated passes the current row, which need not hold a disk after new data.
  if (!g || row < g->Grid->FixedRows() || row >= g->Grid->RowCount() || DE->CellText(row, 0).isEmpty()) return;
  F.Switch_Page_to_DED_From_DE(row);
  if (QWidget* p = DED_RzPanel_Detail) {
    // The card holds all of its figures as the window's size placed them.
    QRect all;
    for (QWidget* c : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (c != DED_RzButton_Exit && c != DED_RzButton_Clipboard && !c->isHidden()) all |= c->geometry();
    // right() is the last pixel inside, so 1 makes it a width and 6 is the margin: a right edge at
    // 699 asks for 706. The panel grows but never shrinks, and with no visible children the empty
    // rectangle asks for just 6, leaving the size alone.
    p->resize(std::max(p->width(), all.right() + 1 + 6), std::max(p->height(), all.bottom() + 1 + 6));
    // Placed again after the resize, as both positions are counted from the right edge.
    DED_RzButton_Exit->setGeometry(p->width() - 30, 2, 26, 20);
    DED_RzButton_Clipboard->setGeometry(p->width() - 120, 2, 86, 20);
    DED_RzButton_Exit->show();
    DED_RzButton_Clipboard->show();
    p->raise();
  }
}

void TKavoFilesScreens::DED_RzButton_ClipboardClick() { KavoCopyPanelToClipboard(DED_RzPanel_Detail); }

bool TKavoFilesScreens::eventFilter(QObject* o, QEvent* e) {
  // The detail panel follows the mouse while it is dragged by its background.
  auto* w = qobject_cast<QWidget*>(o);
  if (w && w->objectName() == "DED_RzPanel_Detail") {
    if (e->type() == QEvent::MouseButtonPress) {
      // The grip point is kept in the panel's own coordinates and is used by the moves that
      // follow.
      ded_drag_ = static_cast<QMouseEvent*>(e)->position().toPoint();
      w->raise();
      return true;
    }
    if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) {
      // Shifts the panel by the distance between the mouse and the grip point. Gripped at (10,10)
      // with the mouse now at (15,12), it moves by (5,2), which puts the mouse back over the grip
      // point, so the steps do not add up.
      w->move(w->pos() + static_cast<QMouseEvent*>(e)->position().toPoint() - ded_drag_);
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}

// Fills the one shared path panel from three cells of a row and replaces whatever it showed. The
// callers pass the clicked column for the caption, while the full path comes from a different
// column of the same row.
void TKavoFilesScreens::Show_OSSPath(TKavoListScreen& s, int row, int caption_col, int guardian_col, int memo_col) {
  OSSPath_RzPanel->SetCaption(s.CellText(row, caption_col));
  OSSPath_RzPanel_Guardian->setText(s.CellText(row, guardian_col));
  OSSPath_RzMemo->clear();
  OSSPath_RzMemo->setPlainText(s.CellText(row, memo_col));
  OSSPath_RzPanel->show();
  OSSPath_RzPanel->raise();
}

void TKavoFilesScreens::WireDF() {
  TKavoListScreen& s = *DF;
  s.HintRules = {
      {0, "HANDPOINTLR", "File %N\n\nLeft-click to display DiskOpens for this File\nRight-click to display Action Menu"},
      {31, "HANDPOINTL", "File %N\n\nLeft-click to display Fully expanded Path Name"},
  };
  auto name = [&s] { return s.CellText(TKavoListScreen::Popup_Row, 0); };
  MakeItems(F, s,
            {{"View DiskOpen Entity", [this, name] { Drill("Switch_Page_to_DO", name()); }},
             {"View File Entity", [this, name] { Drill("Switch_Page_to_FE", name()); }},
             {"View File Openers", [this, name] { Drill("Switch_Page_to_FO", name()); }},
             {"View File Detail", [this, name] { Drill("Switch_Page_to_FD", name()); }}});
  // Left clicks act in columns 0 and 31 only, and the right button opens the menu in any column.
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    const QString n = s.CellText(row, 0);
    if (b == Qt::LeftButton && col == 0) {
      Drill("Switch_Page_to_DO", n);
    } else if (b == Qt::LeftButton && col == 31) {
      Show_OSSPath(s, row, 31, 0, 37);
    } else if (b == Qt::RightButton) {
      Popup(s, row,
            {{n + " - View DiskOpen Entity", {}}, {n + " - View File Entity", {}}, {n + " - View File Openers", {}},
             {n + " - View File Detail", {}}},
            -1, {});
    }
    return true;
  };
  auto text = [&s] { return s.RzComboBox_Name->currentText(); };
  // The trace is worded from the state before the click takes effect: 0 is a new request, 1 a
  // pause and 2 a resume. The clamp keeps any other state inside the three texts.
  s.BeforeConnect = [this, &s, text] {
    static const char* kWhat[] = {" User Requested Update", " User Paused Updates", " User Resumed Updates"};
    F.Add_Actions_Trace("DiskFile-Entity:" + text() + kWhat[std::clamp(s.Ctrl().State, 0, 2)]);
  };
  s.BeforeClearButton = [this, text] {
    // An empty name box leaves no trace line, since there would be no file to name in it.
    if (!text().trimmed().isEmpty())
      F.Add_Actions_Trace("DiskFile-Entity:" + text() + " User Cleared - clear screen to follow");
  };
  s.OnClearStart = [this, text] {
    if (!text().trimmed().isEmpty()) F.Add_Actions_Trace("DiskFile-Entity: " + text() + " Clear Screen Stopped updates");
  };
}

void TKavoFilesScreens::WireDO() {
  TKavoListScreen& s = *DO;
  s.HintRules = {
      {0, "HANDPOINTLR",
       "File %N\n\nLeft-click to display File Entity for this File\nRight-click to display Action Menu"},
      {1, "HANDPOINTLR",
       "Opener %O\n\nLeft-click to display Process Detail for this Opener\nRight-click to display Action Menu"},
      {26, "HANDPOINTL", "File %N\n\nLeft-click to display Fully expanded Path Name"},
  };
  auto cell = [&s](int col) { return s.CellText(TKavoListScreen::Popup_Row, col); };
  MakeItems(F, s,
            {{"View Process Entity", [this, cell] { Drill("Switch_Page_to_MP", cell(1)); }},
             {"View File Entity", [this, cell] { Drill("Switch_Page_to_FE", cell(0)); }},
             {"View File Detail", [this, cell] { Drill("Switch_Page_to_FD", cell(0)); }}});
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    const QString n = s.CellText(row, 0), o = s.CellText(row, 1);
    // The order repeats that of MakeItems above: the first item concerns the opener in column 1,
    // the other two the file in column 0.
    const std::vector<std::pair<QString, std::function<void()>>> items = {
        {o + " - View Process Detail", {}}, {n + " - View File Entity", {}}, {n + " - View File Detail", {}}};
    if (b == Qt::LeftButton) {
      if (col == 0) Drill("Switch_Page_to_FE", n);
      if (col == 1) Drill("Switch_Page_to_MP", o);
      if (col == 26) Show_OSSPath(s, row, 26, 0, 28);
    } else if (b == Qt::RightButton && col == 0) {
      // The menu offers what fits the clicked column: on the file name the two file items, with
      // View File Entity as default; on the opener below, just the process item. Right clicks in
      // other columns show no menu.
      Popup(s, row, items, 1, {false, true, true});
    } else if (b == Qt::RightButton && col == 1) {
      Popup(s, row, items, 0, {true, false, false});
    }
    return true;
  };
}

void TKavoFilesScreens::WireFE() {
  TKavoListScreen& s = *FE;
  s.HintRules = {
      {1, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Process Detail for this Opener"},
      {37, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Fully expanded Path Name"},
      {39, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Fully expanded Path Name"},
  };
  // This screen has no menu, so other buttons are ignored. The two path columns take their data
  // from different places: column 37 pairs the name in column 0 with the path in 48, and column 39
  // the name in 3 with the path in 49.
  s.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) {
    if (b != Qt::LeftButton) return true;
    if (col == 1) Drill("Switch_Page_to_MP", s.CellText(row, 1));
    if (col == 37) Show_OSSPath(s, row, 37, 0, 48);
    if (col == 39) Show_OSSPath(s, row, 39, 3, 49);
    return true;
  };
}

// ------------------------------------------------------------ store dump

QStringList KavoGridDump(TFrKavoGrid* frame) {
  // The first line describes the columns as id:title:hidden, joined by tabs, and every further
  // line is a row. A null frame gives an empty list without even that heading.
  QStringList out;
  if (!frame) return out;
  TKavoGrid* g = frame->Grid;
  const KavoKindRow* kind = KavoKindOfFrame(frame->objectName());
  QStringList head;
  for (int id = 0; id < g->ColCount(); ++id) {
    const int col = g->OrigCol(id);
    // Columns are walked by their fixed id and mapped to where they stand now, so the dump's order
    // does not depend on how columns were moved. A negative position counts as hidden.
    bool hidden = col < 0 || g->ColIsHidden(col);
    QString title;
    if (kind && id < int(kind->Columns.size())) {
      // Header texts may contain line breaks; simplified() turns these and any tabs into single
      // blanks, which would otherwise split the heading line. Ids beyond the kind's table keep an
      // empty title.
      title = QString(kind->Columns[size_t(id)].Header).simplified();
      hidden = hidden || kind->Columns[size_t(id)].Internal;
    }
    head << QString("%1:%2:%3").arg(id).arg(title).arg(hidden ? 1 : 0);
  }
  out << head.join('\t');
  auto rowText = [g](int row) {
    QStringList cells;
    for (int id = 0; id < g->ColCount(); ++id) cells << g->Cells(g->OrigCol(id), row);
    return cells.join('\t');
  };
  if (!g->DatasetMode) {
    for (int r = g->FixedRows(); r < g->RowCount(); ++r) out << rowText(r);
    return out;
  }
  // Dataset mode: each record through the row decoder into a scratch row
  // past the page, which goes again afterwards.
  TKavoMemData* m = g->mData();
  const bool updates = g->updatesEnabled();
  // Painting is held back so that the scratch row never shows. The earlier setting is restored at
  // the end instead of simply switching painting on, in case the caller had it off.
  g->setUpdatesEnabled(false);
  const int rows = g->RowCount();
  // Rows count from 0, so the old count is the index of the added row: with 30 rows the scratch
  // row is row 30.
  g->SetRowCount(rows + 1);
  for (int rec = 1; rec <= m->RecordCount(); ++rec) {
    // Emptied before each record, or a cell that the decoder does not write would still show the
    // previous record's text.
    g->ClearRow(rows);
    if (g->OnLoadRow && g->OnLoadRow(g, rows, QByteArray(), rec)) {
      out << rowText(rows);
    } else {
      // These lines follow the order of the stored fields, not the column ids of the heading. They
      // are also used when the grid has no row decoder.
      QStringList cells;  // a record the filter hides: its stored texts
      for (int f = 0; f < int(m->Fields().size()); ++f) cells << m->FieldText(rec, f);
      out << cells.join('\t');
    }
  }
  g->SetRowCount(rows);
  g->setUpdatesEnabled(updates);
  return out;
}

// ------------------------------------------------------------ install

TKavoFilesScreens* KavoFilesScreens_Install(TForm_KAVO& f) {
  // The form is the parent and deletes the family with itself, so the commands below may hold on
  // to the form.
  auto* s = new TKavoFilesScreens(f, &f);
  f.InstallScreen("Files", s);
  KavoAutomation::AddCommand("griddump", [&f](const QStringList& a, QString* answer) {
    // The grid may be given as "DE" or "DE_KavoGrid", as the suffix is dropped. The cast turns a
    // grid of another type into null, which is answered as an error.
    auto* frame = a.size() > 1 ? dynamic_cast<TFrKavoGrid*>(f.KavoGrid(QString(a[1]).remove("_KavoGrid")))
                               : nullptr;
    if (!frame) {
      *answer = "error no grid frame";
      return;
    }
    // griddump <grid> <file>: the dump's lines into the file, answer the record count.
    const QStringList lines = KavoGridDump(frame);
    // value(2) gives an empty text when the file argument is missing, where a[2] would read past
    // the list; the size test below then answers with an error before any open is tried.
    QFile out(a.value(2));
    if (a.size() < 3 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      *answer = "error cannot write";
      return;
    }
    // The file is UTF-8 and ends with a line break. The heading does not count in the answer, so 6
    // lines are reported as "ok 5".
    out.write((lines.join('\n') + '\n').toUtf8());
    *answer = "ok " + QString::number(lines.size() - 1);
  });
  // notfound <grid>: whether the grid's notice is shown (1 or 0), then its text.
  KavoAutomation::AddCommand("notfound", [&f](const QStringList& a, QString* answer) {
    // Takes the grid name as griddump does. The answer rests on the notice's own hidden flag, so
    // it is right even while another page is in front.
    auto* frame = a.size() > 1 ? dynamic_cast<TFrKavoGrid*>(f.KavoGrid(QString(a[1]).remove("_KavoGrid")))
                               : nullptr;
    if (!frame) {
      *answer = "error no grid frame";
      return;
    }
    *answer = QString("ok %1 %2").arg(frame->RzPanel_NotFound->isHidden() ? 0 : 1).arg(frame->RzPanel_NotFound->text());
  });
  // The automation hook reads a screen's displays so far ("get DE_Screen kavoDisplays").
  for (const char* code : {"DE", "DF", "DO", "FE"})
    if (TKavoListScreen* x = s->Screen(code)) {
      // Set to 0 at once so that a script asking before the first display gets a number; after
      // each display the screen's running count is copied in.
      x->setProperty("kavoDisplays", 0);
      QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
    }
  return s;
}
