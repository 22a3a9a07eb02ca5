// The main window's shared change panels: "Change Single Item" (a text),
// "Change Single Number" (a spin edit), "Confirm Change" (change only the
// clicked item or all marked items) and "Working...".
#include "client/main/kavo_change_panels.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"

// Builds the shared change dialogs once per main window and routes the user's answer to whichever
// handler covers the pending change. A screen registers a handler for a range of codes, and
// Pending_Change must hold a code before a dialog is answered. ShowText or ShowNumber fills a
// dialog and places it over its host. The Change button then runs the handler's ChangeOne step,
// while the confirm panel's buttons run ChangeSingle or ChangeAll and record the choice in
// Change_All_Running.
QPushButton* KavoPanelButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, int l,
                             int t, int w, int h) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setGeometry(l, t, w, h);
  return b;
}

// Call this only after the panel's children exist and have names, because it walks them once.
// Controls added later are not handed to the form.
void KavoRegisterPanel(TForm_KAVO& f, TKavoPanel* p) {
  p->OnMouseDown = [](TKavoPanel* x) { x->raise(); };
  auto take = [&f](QObject* o) {
    // The window's placeholder of the name goes; this control takes its place.
    f.ReplaceControl(o);
  };
  take(p);
  // Nameless children and Qt's own internals, whose names start with qt_ (such as the line edit
  // inside a spin box), stay out of the form's named controls.
  for (QObject* c : p->findChildren<QObject*>())
    if (!c->objectName().isEmpty() && !c->objectName().startsWith("qt_")) take(c);
  // Panels start hidden; Place shows them when they are needed.
  p->hide();
}

namespace {
constexpr auto* Button = &KavoPanelButton;
}  // namespace

TKavoChangePanels::TKavoChangePanels(TForm_KAVO& form) : QObject(&form), F(form) {
  setObjectName("KavoChangePanels");
  // Set here because KavoChangePanels creates the object without storing the pointer and then
  // reads it back from the form.
  form.ChangePanels = this;
  // The panels are siblings of the window's content rather than parts of one screen, so they can
  // be raised above it. A form without a central widget becomes the parent itself.
  QWidget* top = F.centralWidget() ? F.centralWidget() : &F;

  Main_RzPanel_ChangeOne = new TKavoPanel(top, "Main_RzPanel_ChangeOne", "Change Single Item");
  // Only the size matters here, since Place moves the panel before it is shown.
  Main_RzPanel_ChangeOne->setGeometry(0, 0, 420, 110);
  Main_Label_ActionOne = new QLabel(Main_RzPanel_ChangeOne);
  Main_Label_ActionOne->setObjectName("Main_Label_ActionOne");
  // Label text comes from callers, so a string such as "<b>" appears literally instead of being
  // read as markup.
  Main_Label_ActionOne->setTextFormat(Qt::PlainText);
  Main_Label_ActionOne->setGeometry(8, 30, 100, 22);
  Main_Edit_ChangeOne = new QLineEdit(Main_RzPanel_ChangeOne);
  Main_Edit_ChangeOne->setObjectName("Main_Edit_ChangeOne");
  Main_Edit_ChangeOne->setGeometry(110, 30, 300, 22);
  Main_RzButton_ChangeOne =
      Button(Main_RzPanel_ChangeOne, "Main_RzButton_ChangeOne", "Change", "Click to Change Item", 250, 74, 75, 26);
  Main_RzButton_ChangeOneCancel =
      Button(Main_RzPanel_ChangeOne, "Main_RzButton_ChangeOneCancel", "Cancel", "Click to Close ", 335, 74, 75, 26);
  Main_RzButton_ChangeOneExit =
      Button(Main_RzPanel_ChangeOne, "Main_RzButton_ChangeOneExit", "X", "Click to Close ", 392, 2, 24, 20);

  Main_RzPanel_ChangeNbr = new TKavoPanel(top, "Main_RzPanel_ChangeNbr", "Change Single Number");
  Main_RzPanel_ChangeNbr->setGeometry(0, 0, 320, 110);
  Main_Label_ActionNbr = new QLabel(Main_RzPanel_ChangeNbr);
  Main_Label_ActionNbr->setObjectName("Main_Label_ActionNbr");
  Main_Label_ActionNbr->setTextFormat(Qt::PlainText);
  Main_Label_ActionNbr->setGeometry(8, 30, 120, 22);
  Main_RzSpinEdit_ChangeNbr = new QSpinBox(Main_RzPanel_ChangeNbr);
  Main_RzSpinEdit_ChangeNbr->setObjectName("Main_RzSpinEdit_ChangeNbr");
  Main_RzSpinEdit_ChangeNbr->setToolTip("This set the new value");
  Main_RzSpinEdit_ChangeNbr->setGeometry(130, 30, 100, 22);
  Main_RzButton_ChangeNbr =
      Button(Main_RzPanel_ChangeNbr, "Main_RzButton_ChangeNbr", "Change", "Click to Change Item", 150, 74, 75, 26);
  Main_RzButton_ChangeNbrCancel =
      Button(Main_RzPanel_ChangeNbr, "Main_RzButton_ChangeNbrCancel", "Cancel", "Click to Close ", 235, 74, 75, 26);
  Main_RzButton_ChangeNbrExit =
      Button(Main_RzPanel_ChangeNbr, "Main_RzButton_ChangeNbrExit", "X", "Click to Close ", 292, 2, 24, 20);

  Main_RzPanel_Confirm = new TKavoPanel(top, "Main_RzPanel_Confirm", "Confirm Change");
  Main_RzPanel_Confirm->setGeometry(0, 0, 520, 150);
  Main_RzButton_ChangeSingle = Button(Main_RzPanel_Confirm, "Main_RzButton_ChangeSingle", "Change ONLY current Item",
                                      "Click to change only the item Clicked", 8, 28, 504, 28);
  Main_RzButton_ChangeAll = Button(Main_RzPanel_Confirm, "Main_RzButton_ChangeAll", "Change ALL Selected Items",
                                   "Click to change ALL Selected items (X)", 8, 62, 504, 28);
  Main_RzButton_ConfirmCancel =
      Button(Main_RzPanel_Confirm, "Main_RzButton_ConfirmCancel", "Cancel (no Changes)", "Click to Close ", 8, 110, 504, 28);
  Main_RzButton_ConfirmExit =
      Button(Main_RzPanel_Confirm, "Main_RzButton_ConfirmExit", "X", "Click to Close ", 492, 2, 24, 20);

  Main_RzPanel_Working = new TKavoPanel(top, "Main_RzPanel_Working", "Working...");
  Main_RzPanel_Working->setToolTip("Working on requested action");
  Main_RzPanel_Working->setGeometry(0, 0, 180, 40);

  // Runs after all four panels are complete, so each one's named children are found.
  for (TKavoPanel* p : {Main_RzPanel_ChangeOne, Main_RzPanel_ChangeNbr, Main_RzPanel_Confirm, Main_RzPanel_Working})
    KavoRegisterPanel(F, p);

  connect(Main_RzButton_ChangeOne, &QPushButton::clicked, this, [this] { Main_Button_ChangeOneClick(); });
  // The number dialog shares the text dialog's slot; the handler chosen by Pending_Change tells
  // them apart.
  connect(Main_RzButton_ChangeNbr, &QPushButton::clicked, this, [this] { Main_Button_ChangeOneClick(); });
  connect(Main_RzButton_ChangeSingle, &QPushButton::clicked, this, [this] { Main_Button_ChangeSingleClick(); });
  connect(Main_RzButton_ChangeAll, &QPushButton::clicked, this, [this] { Main_Button_ChangeAllClick(); });
  // Cancelling only hides the panel: Pending_Change keeps its code and no handler runs.
  for (QPushButton* b : {Main_RzButton_ChangeOneCancel, Main_RzButton_ChangeOneExit})
    connect(b, &QPushButton::clicked, Main_RzPanel_ChangeOne, &QWidget::hide);
  for (QPushButton* b : {Main_RzButton_ChangeNbrCancel, Main_RzButton_ChangeNbrExit})
    connect(b, &QPushButton::clicked, Main_RzPanel_ChangeNbr, &QWidget::hide);
  for (QPushButton* b : {Main_RzButton_ConfirmCancel, Main_RzButton_ConfirmExit})
    connect(b, &QPushButton::clicked, Main_RzPanel_Confirm, &QWidget::hide);
  Main_Edit_ChangeOne->installEventFilter(this);
  Main_RzSpinEdit_ChangeNbr->installEventFilter(this);
}

// Handlers are kept in order of registration, which decides the winner when ranges overlap.
void TKavoChangePanels::AddHandler(Handler h) { handlers_.push_back(std::move(h)); }

// Both ends of a range count: with Lo 10 and Hi 19, code 19 matches and 20 does not. The first
// match wins, and a code outside every range gives null, which callers must test.
const TKavoChangePanels::Handler* TKavoChangePanels::HandlerOf(qint32 code) const {
  for (const Handler& h : handlers_)
    if (code >= h.Lo && code <= h.Hi) return &h;
  return nullptr;
}

void TKavoChangePanels::HideDialogs() {
  Main_RzPanel_ChangeOne->hide();
  Main_RzPanel_ChangeNbr->hide();
  // These two panels are looked up by name in the form; a result that is no widget casts to null
  // and is skipped.
  for (const char* n : {"Main_RzPanel_CopyJob", "Main_RzPanel_Location"})
    if (auto* w = qobject_cast<QWidget*>(F.FindControl(n))) w->hide();
}

void TKavoChangePanels::Main_Button_ChangeOneClick() {
  HideDialogs();
  // Disabled before the handler runs, so "change all" stays off unless ChangeOne enables it again.
  Main_RzButton_ChangeAll->setEnabled(false);
  if (const Handler* h = HandlerOf(Pending_Change); h && h->ChangeOne) h->ChangeOne();
}

void TKavoChangePanels::Main_Button_ChangeSingleClick() {
  Main_RzPanel_Confirm->hide();
  Change_All_Running = false;
  if (const Handler* h = HandlerOf(Pending_Change); h && h->ChangeSingle) h->ChangeSingle();
}

void TKavoChangePanels::Main_Button_ChangeAllClick() {
  Main_RzPanel_Confirm->hide();
  // Set before the call so the handler already sees the mode; ChangeSingle clears it the same way.
  Change_All_Running = true;
  if (const Handler* h = HandlerOf(Pending_Change); h && h->ChangeAll) h->ChangeAll();
}

// Enter in the text field goes to EditEnter if the handler has one. Otherwise it counts as a
// single change, passing over ChangeOne and the confirm panel.
void TKavoChangePanels::Main_Edit_ChangeOneKeyPress() {
  Main_RzPanel_ChangeOne->hide();
  const Handler* h = HandlerOf(Pending_Change);
  if (h && h->EditEnter)
    h->EditEnter();
  else
    Main_Button_ChangeSingleClick();
}

// Unlike the text field, Enter here takes the same path as the Change button.
void TKavoChangePanels::Main_RzSpinEdit_ChangeNbrKeyPress() {
  Main_RzPanel_ChangeNbr->hide();
  Main_Button_ChangeOneClick();
}

bool TKavoChangePanels::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The key is swallowed.
      if (o == Main_Edit_ChangeOne) Main_Edit_ChangeOneKeyPress();
      if (o == Main_RzSpinEdit_ChangeNbr) Main_RzSpinEdit_ChangeNbrKeyPress();
      // Returning true keeps Enter from the edit and spin box; other keys go on to them normally.
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}

// Centres the panel over the host, or over its own parent when host is null. The host must lie
// inside that parent for mapTo to work. A 320 by 110 panel over a 1000 by 600 host at (50, 40)
// lands at (390, 285).
void TKavoChangePanels::Place(QWidget* panel, QWidget* host) {
  QWidget* parent = panel->parentWidget();
  QWidget* h = host ? host : parent;
  const QPoint origin = h == parent ? QPoint(0, 0) : h->mapTo(parent, QPoint(0, 0));
  // A host smaller than the panel would give a negative offset; zero keeps the panel at the host's
  // left edge.
  const int left = origin.x() + std::max(0, (h->width() - panel->width()) / 2);
  const int top = origin.y() + std::max(0, (h->height() - panel->height()) / 2);
  panel->move(left, top);
  panel->show();
  panel->raise();
}

// Pending_Change is not touched here, so the caller sets it.
void TKavoChangePanels::ShowText(const QString& caption, const QString& label, const QString& value, QWidget* host) {
  Main_RzPanel_ChangeOne->SetCaption(caption);
  Main_Label_ActionOne->setText(label);
  Main_Edit_ChangeOne->setText(value);
  Place(Main_RzPanel_ChangeOne, host);
  Main_Edit_ChangeOne->setFocus();
}

void TKavoChangePanels::ShowNumber(const QString& caption, const QString& label, int value, int lo, int hi,
                                   QWidget* host) {
  Main_RzPanel_ChangeNbr->SetCaption(caption);
  Main_Label_ActionNbr->setText(label);
  // The range goes first because setValue clamps to the current one: 500 would become 99 if an
  // earlier call had left 0 to 99.
  Main_RzSpinEdit_ChangeNbr->setRange(lo, hi);
  Main_RzSpinEdit_ChangeNbr->setValue(value);
  Place(Main_RzPanel_ChangeNbr, host);
  Main_RzSpinEdit_ChangeNbr->setFocus();
}

// Creates the panels on first use; the form owns them as their QObject parent.
TKavoChangePanels& KavoChangePanels(TForm_KAVO& form) {
  if (!form.ChangePanels) new TKavoChangePanels(form);
  return *form.ChangePanels;
}
