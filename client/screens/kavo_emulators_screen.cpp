// The Emulators page of the Systems tab (page 4, TFrSystems): up to 21 named
// emulator instances, each a button that starts it.
#include "client/screens/kavo_emulators_screen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/main/kavo_form.h"
#include "client/platform/kavo_cail_host.h"
#include "client/platform/kavo_desktop.h"
#include "client/platform/kavo_ini.h"
#include "client/platform/kavo_tnemulvt.h"
#include "client/screens/kavo_emulator_files.h"

namespace {

// Object names of instance buttons start with this; Buttons() tells them by it from other push
// buttons on the panel, such as SE_RzButton_New.
constexpr const char* kButtonPrefix = "SE_RzBitBtn_";
// The button grid has seven rows of three, so a higher position has no place of its own.
constexpr int kMaxInstances = 21;

// Makes a push button owned by parent; with an empty hint no tooltip is set.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

// Compares against the plain ASCII ranges because the name goes into file names and a settings
// section. QChar::isLetterOrNumber would also let "é" through.
bool NameKey(QChar c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The caption of an instance's emulator pages: the key without "_INTERNAL".
QString PageCaption(const QString& key) { return QString(key).remove("_INTERNAL"); }

}  // namespace

// The control folder and the viewer program are both looked for beside the client's executable.
// ControlFolder ends with "/", so names such as "help/CAIL_Emulator.htm" are appended directly.
TKavoEmulatorsScreen::TKavoEmulatorsScreen(TForm_KAVO& form, QObject* parent)
    : QObject(parent),
      ControlFolder(QCoreApplication::applicationDirPath() + "/Cail/"),
      ViewerProgram(QCoreApplication::applicationDirPath() + "/kavo-emulator"),
      f_(form) {}

// The filter set on the application in Create is taken off again. qApp is null once the
// application object is gone, hence the test.
TKavoEmulatorsScreen::~TKavoEmulatorsScreen() {
  if (qApp) qApp->removeEventFilter(this);
}

// G_Data_Dir is joined without a separator, so it must already end with one. The result ends with
// "/" too, and callers append bare file names to it.
QString TKavoEmulatorsScreen::DataFolder() const { return f_.G_Data_Dir + "KavoData/Cail/"; }

// Builds the page's controls once. The two tab pointers are filled in only where they are still
// null, so values set beforehand stay; with no sheet, or on a second call, nothing else happens.
void TKavoEmulatorsScreen::Create(QWidget* sheet) {
  if (!main_sheet_) main_sheet_ = f_.Main_TabSheet_Systems;
  if (!systems_tabs_) systems_tabs_ = f_.Systems_PageControl;
  if (!sheet || SE_RzPanel) return;
  // What the sheet already holds is hidden, not deleted, so pointers to it stay valid. This has to
  // come before the new panel is made, or the panel would be hidden as well.
  for (QWidget* w : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
  auto* panel = new QFrame(sheet);
  panel->setObjectName("SE_RzPanel");
  SE_RzPanel = panel;
  QLayout* sl = sheet->layout();
  if (!sl) sl = new QVBoxLayout(sheet);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(panel);

  SE_RzButton_New = new QPushButton(panel);
  SE_RzButton_New->setObjectName("SE_RzButton_New");
  SE_RzButton_New->setText("Create New Emulator");
  SE_RzButton_New->setToolTip("Create a new emulator instance");
  SE_RzButton_New->setGeometry(4, 4, 175, 29);
  SE_RzButton_New->show();

  // The create dialog over the instance buttons.
  SE_RzPanel_Create = new QFrame(panel);
  SE_RzPanel_Create->setObjectName("SE_RzPanel_Create");
  SE_RzPanel_Create->setFrameShape(QFrame::Panel);
  SE_RzPanel_Create->setFrameShadow(QFrame::Raised);
  SE_RzPanel_Create->setAutoFillBackground(true);
  // Only a starting place and size: SE_RzButton_NewClick works out the geometry again at each
  // opening.
  SE_RzPanel_Create->setGeometry(213, 68, 344, 253);
  auto* title = new QLabel("Create new Emulator", SE_RzPanel_Create);
  title->setObjectName("SE_Label_Create");
  SE_RzButton_Exit = Button(SE_RzPanel_Create, "SE_RzButton_Exit", "X");
  SE_RzButton_Exit->setFixedSize(20, 20);
  SE_RzRadioButton_Internal = new QRadioButton("Internal", SE_RzPanel_Create);
  SE_RzRadioButton_Internal->setObjectName("SE_RzRadioButton_Internal");
  SE_RzRadioButton_Internal->setToolTip("Start emulator within KAVO\r\rNOTE: Will be stopped when KAVO Client is stopped.");
  SE_RzRadioButton_External = new QRadioButton("External", SE_RzPanel_Create);
  SE_RzRadioButton_External->setObjectName("SE_RzRadioButton_External");
  SE_RzRadioButton_External->setToolTip(
      "Start external (independent) window for emulator\r\rNOTE: Will NOT be stopped when KAVO Client is stopped.");
  auto* addr_group = new QGroupBox("HostName/IP Address  :  Port", SE_RzPanel_Create);
  addr_group->setObjectName("SE_GroupBox_Address");
  // An address box the form already has is moved into this dialog, keeping its entries; a new one
  // is made only when there is none.
  SE_RzComboBox_Address = f_.SE_RzComboBox_Address;
  if (!SE_RzComboBox_Address) SE_RzComboBox_Address = new QComboBox;
  SE_RzComboBox_Address->setParent(addr_group);
  SE_RzComboBox_Address->setObjectName("SE_RzComboBox_Address");
  SE_RzComboBox_Address->setEditable(true);
  // Typed text does not enter the list by itself; SE_RzButton_CreateClick adds an address once it
  // has passed the checks.
  SE_RzComboBox_Address->setInsertPolicy(QComboBox::NoInsert);
  SE_RzNumericEdit_Port = new QSpinBox(addr_group);
  SE_RzNumericEdit_Port->setObjectName("SE_RzNumericEdit_Port");
  // The spin box keeps the value within the valid TCP port numbers, so the port is not checked
  // again when the instance is created.
  SE_RzNumericEdit_Port->setRange(1, 65535);
  SE_RzNumericEdit_Port->setValue(23);
  auto* al = new QHBoxLayout(addr_group);
  al->addWidget(SE_RzComboBox_Address, 3);
  al->addWidget(SE_RzNumericEdit_Port, 1);
  auto* name_group = new QGroupBox("Name for this Emulator", SE_RzPanel_Create);
  name_group->setObjectName("SE_GroupBox_Name");
  SE_RzEdit_Name = new QLineEdit(name_group);
  SE_RzEdit_Name->setObjectName("SE_RzEdit_Name");
  SE_RzEdit_Name->setToolTip("Name for this Emulator\r\rAllowable chars are A-Z , a-z , 0-9 , _");
  (new QVBoxLayout(name_group))->addWidget(SE_RzEdit_Name);
  auto* desc_group = new QGroupBox("Description", SE_RzPanel_Create);
  desc_group->setObjectName("SE_GroupBox_Comment");
  SE_RzEdit_Comment = new QLineEdit(desc_group);
  SE_RzEdit_Comment->setObjectName("SE_RzEdit_Comment");
  (new QVBoxLayout(desc_group))->addWidget(SE_RzEdit_Comment);
  SE_RzPanel_Error = new QLabel(SE_RzPanel_Create);
  SE_RzPanel_Error->setObjectName("SE_RzPanel_Error");
  SE_RzPanel_Error->setTextFormat(Qt::PlainText);
  SE_RzPanel_Error->setStyleSheet("color: red");
  SE_RzButton_Create = Button(SE_RzPanel_Create, "SE_RzButton_Create", "Create");
  // Off until the name field holds something other than blanks; UpdateCreateEnabled switches it.
  SE_RzButton_Create->setEnabled(false);
  SE_RzButton_Cancel = Button(SE_RzPanel_Create, "SE_RzButton_Cancel", "Cancel");
  auto* head = new QHBoxLayout;
  head->addWidget(title, 1);
  head->addWidget(SE_RzButton_Exit);
  auto* types = new QHBoxLayout;
  types->addWidget(SE_RzRadioButton_Internal);
  types->addWidget(SE_RzRadioButton_External);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SE_RzPanel_Error, 1);
  buttons->addWidget(SE_RzButton_Create);
  buttons->addWidget(SE_RzButton_Cancel);
  auto* dl = new QVBoxLayout(SE_RzPanel_Create);
  dl->setContentsMargins(6, 4, 6, 6);
  dl->setSpacing(2);
  dl->addLayout(head);
  dl->addLayout(types);
  dl->addWidget(addr_group);
  dl->addWidget(name_group);
  dl->addWidget(desc_group);
  dl->addLayout(buttons);
  SE_RzRadioButton_Internal->setChecked(true);
  SE_RzPanel_Create->hide();

  SE_PopupMenu = new QMenu(panel);
  SE_PopupMenu->setObjectName("SE_PopupMenu");
  SE_PopupItem_DeletethisEmulator = SE_PopupMenu->addAction("Delete this Emulator");
  SE_PopupItem_DeletethisEmulator->setObjectName("SE_PopupItem_DeletethisEmulator");

  // Only the page's fixed controls are registered under their names, and they are expected to last
  // as long as the panel.
  for (QObject* o : std::initializer_list<QObject*>{
           SE_RzPanel, SE_RzButton_New, SE_RzPanel_Create, SE_RzRadioButton_Internal, SE_RzRadioButton_External,
           SE_RzComboBox_Address, SE_RzNumericEdit_Port, SE_RzEdit_Name, SE_RzEdit_Comment, SE_RzPanel_Error,
           SE_RzButton_Create, SE_RzButton_Cancel, SE_RzButton_Exit, SE_PopupMenu, SE_PopupItem_DeletethisEmulator})
    f_.RegisterControl(o);

  connect(SE_RzButton_New, &QPushButton::clicked, this, &TKavoEmulatorsScreen::SE_RzButton_NewClick);
  connect(SE_RzButton_Create, &QPushButton::clicked, this, &TKavoEmulatorsScreen::SE_RzButton_CreateClick);
  connect(SE_RzButton_Exit, &QPushButton::clicked, this, &TKavoEmulatorsScreen::SE_RzButton_ExitClick);
  connect(SE_RzButton_Cancel, &QPushButton::clicked, this, &TKavoEmulatorsScreen::SE_RzButton_ExitClick);
  connect(SE_PopupItem_DeletethisEmulator, &QAction::triggered, this,
          &TKavoEmulatorsScreen::SE_PopupItem_DeletethisEmulatorClick);
  // Create follows the name as it stands, typed or pasted.
  connect(SE_RzEdit_Name, &QLineEdit::textChanged, this, &TKavoEmulatorsScreen::UpdateCreateEnabled);
  SE_RzEdit_Name->installEventFilter(this);
  // The application-wide filter is what brings ApplicationActivate here. It also sees the name
  // field's keys before the field's own filter does; a refused key is consumed at that first pass,
  // so it gives one beep and one "_", not two.
  qApp->installEventFilter(this);
}

// Serves three purposes: it keeps the close button of an emulator page at the right edge, returns
// focus when the application is activated, and replaces refused keys in the name field. It sees
// the events of the whole application, so each branch first makes sure whose event it is, and all
// but refused keys are passed on.
bool TKavoEmulatorsScreen::eventFilter(QObject* o, QEvent* e) {
  // Only pages made by SE_RzBitBtnClick carry this mark and the kavoCloseButton property, which is
  // why the cast to QWidget below holds. The event is not consumed, so the page still lays itself
  // out.
  if (e->type() == QEvent::Resize && o->property("Tag") == kKavoEmulatorPageMark)
    if (auto* x = qobject_cast<QWidget*>(o->property("kavoCloseButton").value<QObject*>()))
      x->move(static_cast<QWidget*>(o)->width() - x->width(), 0);
  if (e->type() == QEvent::ApplicationActivate && o == qApp) {
    AppOnActivate();
  } else if (o == SE_RzEdit_Name && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Keys that type nothing (arrows, Shift) and the editing keys pass.
    if (t.size() == 1 && k->key() != Qt::Key_Backspace && k->key() != Qt::Key_Delete &&
        SE_RzEdit_NameKeyPress(t[0])) {
      // The refused character becomes an underscore at the cursor, replacing any selection: typing
      // "A-B" leaves "A_B". Returning true keeps the original character from reaching the field.
      SE_RzEdit_Name->insert("_");
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}

QTabWidget* TKavoEmulatorsScreen::SystemsTabs() const { return systems_tabs_; }

// The panel itself is the list of instances: whatever is a direct child with the prefix counts.
// Position numbering in SE_RzButton_CreateClick relies on this count, so a deleted button must
// lose its name or parent at once.
QList<QPushButton*> TKavoEmulatorsScreen::Buttons() const {
  QList<QPushButton*> out;
  if (!SE_RzPanel) return out;
  for (QPushButton* b : SE_RzPanel->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    if (b->objectName().startsWith(kButtonPrefix)) out << b;
  return out;
}

// Finds the open emulator pages by their mark, in tab order; without a tab widget the list is
// empty.
QList<QWidget*> TKavoEmulatorsScreen::EmulatorPages() const {
  QList<QWidget*> out;
  if (QTabWidget* t = SystemsTabs())
    for (int i = 0; i < t->count(); ++i)
      if (t->widget(i)->property("Tag").toInt() == kKavoEmulatorPageMark) out << t->widget(i);
  return out;
}

TKavoCailHost* TKavoEmulatorsScreen::HostOf(QWidget* page) {
  return page ? page->findChild<TKavoCailHost*>() : nullptr;
}

QString TKavoEmulatorsScreen::MenuOn() const { return menu_on_ ? menu_on_->objectName() : QString(); }

// Chooses the button the delete action will work on, as a right-click does. A name that matches no
// button leaves no target, and the delete action then does nothing.
void TKavoEmulatorsScreen::SetMenuOn(const QString& button) {
  menu_on_ = nullptr;
  for (QPushButton* b : Buttons())
    if (b->objectName() == button) menu_on_ = b;
}

// A ShowMessage handler, when set, takes the place of the message box.
void TKavoEmulatorsScreen::Warn(const QString& l1, const QString& l2, const QString& l3) {
  if (ShowMessage)
    ShowMessage(l1, l2, l3);
  else
    LB_ShowMessage(l1, l2, l3, QString(), &f_);
}

void TKavoEmulatorsScreen::SE_RzButton_NewClick() {
  SE_RzRadioButton_Internal->setChecked(true);
  SE_RzComboBox_Address->setEditText("");
  SE_RzNumericEdit_Port->setValue(23);
  {
    // Create keeps its state.
    QSignalBlocker block(SE_RzEdit_Name);
    SE_RzEdit_Name->clear();
  }
  SE_RzEdit_Comment->clear();
  SE_RzPanel_Error->clear();
  // As large as its rows need at the window's size (the resizer's place
  // squeezed its edit boxes below their text), inside the page.
  QWidget* host = SE_RzPanel_Create->parentWidget();
  // The larger of the layout's wish and the present size is taken in each direction, so the dialog
  // grows where needed and does not shrink.
  const QSize need = SE_RzPanel_Create->sizeHint().expandedTo(SE_RzPanel_Create->size());
  QRect r(SE_RzPanel_Create->pos(), need);
  if (host) {
    // Moves the dialog left and up until it fits. In a page 500 wide, a dialog 344 wide at x 213
    // has its right edge at 556; it is moved to 499, which puts its left edge at 156.
    r.moveRight(std::min(r.right(), host->width() - 1));
    r.moveBottom(std::min(r.bottom(), host->height() - 1));
    // This comes last so that the top left corner wins when the dialog is larger than the page: at
    // a page width of 300 the left edge would be -44 and is set to 0.
    r.moveTopLeft(QPoint(std::max(0, r.left()), std::max(0, r.top())));
  }
  SE_RzPanel_Create->setGeometry(r);
  SE_RzPanel_Create->show();
  SE_RzPanel_Create->raise();
}

// True means the key is refused and the caller must swallow it. Backspace is let through as a
// character too, for callers that pass it here.
bool TKavoEmulatorsScreen::SE_RzEdit_NameKeyPress(QChar key) {
  if (NameKey(key) || key == QChar('\b')) return false;
  ++beeps_;
  QApplication::beep();
  return true;
}

void TKavoEmulatorsScreen::UpdateCreateEnabled() {
  SE_RzButton_Create->setEnabled(!SE_RzEdit_Name->text().trimmed().isEmpty());
}

void TKavoEmulatorsScreen::SE_RzButton_ExitClick() { SE_RzPanel_Create->hide(); }

// Makes the button and stores on it what later clicks need: the key for file names, the type flag,
// and the position, which deletion may lower. It writes no file or setting, so both creation and
// Restore can use it.
QPushButton* TKavoEmulatorsScreen::MakeButton(const QString& name, const QString& type, const QString& desc,
                                              int position) {
  const QString key = name + "_" + type;
  // Three lines: a button draws a line break, never a carriage return.
  auto* b = new QPushButton(name + "\n" + type + "\n" + desc, SE_RzPanel);
  b->setObjectName(kButtonPrefix + key);
  b->setProperty("kavoKey", key);
  b->setProperty("kavoExternal", type == "EXTERNAL" ? 1 : 0);
  b->setProperty("kavoPosition", position);
  int top = 0, left = 0;
  // A position outside 1 to 21 is drawn at the place of 1, though the property keeps the number as
  // given.
  UT_Position_Emulator_Button(position, top, left);
  b->setGeometry(left, top, 242, 50);
  QFont font = b->font();
  font.setPointSize(8);
  b->setFont(font);
  b->setIcon(b->style()->standardIcon(type == "EXTERNAL" ? QStyle::SP_TitleBarNormalButton : QStyle::SP_ComputerIcon));
  b->setToolTip("Defined Emulators\r\n  Left-click - Start emulator\r\n  Right-click - Action Menu");
  b->setCursor(Qt::PointingHandCursor);
  b->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(b, &QPushButton::clicked, this, [this, b] { SE_RzBitBtnClick(b); });
  connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& at) {
    // Remembered before the menu opens, because the delete action itself does not say which button
    // it was opened on.
    menu_on_ = b;
    SE_PopupMenu->popup(b->mapToGlobal(at));
  });
  // Not in the window's control names: an instance button goes when its
  // instance is deleted, and the names keep no control that has gone. It is
  // found as the window's child by its name.
  b->show();
  return b;
}

// Checks everything first, then writes the files, then the settings, and makes the button last, so
// a button appears only for an instance that was stored. Input errors show in the dialog, which
// stays open; file errors go through Warn.
void TKavoEmulatorsScreen::SE_RzButton_CreateClick() {
  QString name = SE_RzEdit_Name->text().trimmed();
  if (name.isEmpty()) return;
  // The name becomes file names, a settings section and a control name:
  // one that reached the field other than by typing is held to the same rule.
  if (!KavoEmulatorNameOk(name)) {
    SE_RzPanel_Error->setText("Allowable chars are A-Z , a-z , 0-9 , _");
    return;
  }
  const QString type = SE_RzRadioButton_Internal->isChecked() ? "INTERNAL" : "EXTERNAL";
  const QString address = SE_RzComboBox_Address->currentText().trimmed();
  const int port = SE_RzNumericEdit_Port->value();
  const QString desc = SE_RzEdit_Comment->text().trimmed();
  // Changed before the key is built, so "Basic" yields BASIC in the files, the section and the
  // button alike.
  if (name == "Basic" || name == "Detail") name = name.toUpper();
  const QString key = name + "_" + type;
  const QString folder = DataFolder();
  // The host page of an external instance is named CAIL_ because its KAVO_ name belongs to the
  // selection page written at each start. For LAB, the internal host page is KAVO_LAB_INTERNAL.htm
  // and the external one CAIL_LAB_EXTERNAL.htm.
  const QString page = folder + (type == "INTERNAL" ? "KAVO_" : "CAIL_") + key + ".htm";
  const QString cfg = folder + "CAIL_" + key + ".ini";
  // The configuration file marks an instance as existing, here as in Restore. As the type is part
  // of the key, one name may have both an internal and an external instance.
  if (QFile::exists(cfg)) {
    SE_RzPanel_Error->setText("INI File already exists for " + key);
    return;
  }
  // A line break or "=" would add lines to the control's file.
  if (!UT_Cail_Address_Ok(address)) {
    SE_RzPanel_Error->setText("The address may not hold line breaks or \"=\"");
    return;
  }
  // The comparison is exact and case-sensitive, so an address already listed is not added twice,
  // while one differing only in case is.
  if (SE_RzComboBox_Address->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
    SE_RzComboBox_Address->addItem(address);
  // Deletion closes the gap it leaves, which lets the count give the next place: after three
  // buttons comes 4. With 21 buttons the result is 22, which is refused.
  const int position = 1 + int(Buttons().size());  // S_GetLoc
  if (position < 1 || position > kMaxInstances) {
    SE_RzPanel_Error->setText("Only 21 Emulators allowed");
    return;
  }
  if (!QDir().mkpath(folder)) {
    Warn("Cannot create dir: " + folder);
    return;
  }
  QString why;
  // The configuration file is written first and the page only if that succeeded, so the reason in
  // why belongs to the write that failed. The page gets the configuration path twice, once escaped
  // for script and once plain.
  if (!UT_Write_Cail_Ini(cfg, address, port, &why) ||
      !UT_Write_Cail_Html(page, ControlFolder, UT_Cail_Script_Escape(cfg), cfg, &why)) {
    Warn("File error", why);
    return;
  }
  const QString sec = KavoEmulatorSection(name, type);
  bool ok = false;
  if (TKavoIni* ini = f_.Ini()) {
    TKavoIni::Batch batch(*ini);
    ok = ini->WriteString(sec, "Type", type) && ini->WriteInteger(sec, "BtnLocation", position) &&
         ini->WriteString(sec, "SysName", name) && ini->WriteString(sec, "Description", desc);
    // Commit stands before the && so that it is called even when one of the writes has failed; ok
    // stays false then.
    ok = batch.Commit() && ok;
  }
  if (!ok) {
    Warn("File error", "Cannot write the settings file " + f_.IniPath());
    return;
  }
  MakeButton(name, type, desc, position);
  SE_RzPanel_Create->hide();
  f_.Add_Actions_Trace("Emulator created: " + key + " for " + address + ":" + QString::number(port));
}

// Starts an instance. An internal one gets a new tab page at each click, even if one is already
// open, so several pages may share a caption; an external one runs in a separate viewer process.
void TKavoEmulatorsScreen::SE_RzBitBtnClick(QPushButton* b) {
  if (!b) return;
  const QString key = b->property("kavoKey").toString();
  const QString folder = DataFolder();
  QTabWidget* tabs = SystemsTabs();
  if (b->property("kavoExternal").toInt() == 0) {
    if (!tabs) return;
    auto* page = new QWidget;
    page->setObjectName("SE_TabSheet_" + key);
    // The mark by which EmulatorPages, the resize handling and AppOnActivate recognise the page.
    page->setProperty("Tag", kKavoEmulatorPageMark);
    auto* host = new TKavoCailHost(page);
    host->SetHelpPage(ControlFolder + "help/CAIL_Emulator.htm");
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(host);
    {
      // Made current directly: the main window's page switch does not run.
      QSignalBlocker block(tabs);
      tabs->setCurrentIndex(tabs->addTab(page, PageCaption(key)));
    }
    auto* x = new QPushButton("X", page);
    x->setObjectName("SE_RzButton_Free");
    x->setToolTip("Click to Close Emulator page");
    // Follows the window's scaling: at a ratio of 1.25 the side is 25, and the emulator is asked
    // to leave 27 free at the right.
    const int side = int(20 * f_.G_Resizer_Height_Ratio);
    const int left = (SE_RzPanel ? SE_RzPanel->width() : page->width()) - side;
    x->setGeometry(left, 0, side, side);
    // At the page's right edge, beside the emulator's tool rows (which
    // leave it that room), at every size of the window.
    host->SetRightRoom(side + 2);
    x->move(page->width() - side, 0);
    page->installEventFilter(this);
    page->setProperty("kavoCloseButton", QVariant::fromValue(static_cast<QObject*>(x)));
    // The button is outside the page's layout and lies over the emulator, so it has to be raised
    // to be seen and clicked.
    x->raise();
    x->show();
    // The button is a child of the page, so the connection ends with the page and cannot deliver a
    // pointer to a freed one.
    connect(x, &QPushButton::clicked, this, [this, page] { SE_RzButton_FreeClick(page); });
    // Set by hand because the blocked signal above kept the tab change from being announced.
    f_.G_Current_Page = 5;
    host->Load(folder + "KAVO_" + key + ".htm");
    host->Terminal()->setFocus();
  } else {
    // The selection page as the design keeps it, then the instance's own window.
    QString why;
    if (!UT_Write_Cail_Html_Ext(folder + "KAVO_" + key + ".htm", ControlFolder, "CAIL_" + key + ".htm",
                                QDateTime::currentDateTime(), &why)) {
      Warn("File error", why);
      return;
    }
    const QString window = "Started_" + UT_Cail_Start_Stamp(QDateTime::currentDateTime());
    qint64 pid = 0;
    QProcess viewer;
    viewer.setProgram(ViewerProgram);
    // The viewer is given the host page to open and, as second argument, the window name.
    viewer.setArguments({folder + "CAIL_" + key + ".htm", window});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KAVO_AUTOMATION");  // the client's own test socket is not the viewer's
    viewer.setProcessEnvironment(env);
    // Started detached, the viewer outlives both this local QProcess object and the client. The
    // process id is kept only after a successful start.
    if (!viewer.startDetached(&pid)) {
      Warn("Cannot start the emulator", ViewerProgram, viewer.errorString());
      return;
    }
    last_pid_ = pid;
    f_.Add_Actions_Trace("Emulator started: " + key + " (process " + QString::number(pid) + ")");
  }
}

// The page cannot be freed directly here, since the clicked button is its child and is still
// sending its signal. The guarded pointer covers a page that goes, or is closed twice, before the
// timer fires.
void TKavoEmulatorsScreen::SE_RzButton_FreeClick(QWidget* page) {
  f_.Change_Page(4, 0);
  // Freed once the click that asked for it has returned.
  QTimer::singleShot(0, &f_, [this, p = QPointer<QWidget>(page)] {
    if (p) f_.wmFreeClick(p);
  });
}

// Removes the files, settings section, open pages and button of the instance, then moves later
// instances up one place, in the settings for the next start and on the screen for now.
void TKavoEmulatorsScreen::SE_PopupItem_DeletethisEmulatorClick() {
  QPushButton* b = menu_on_;
  menu_on_ = nullptr;
  // The remembered button must still be on the panel; otherwise nothing is deleted.
  if (!b || !Buttons().contains(b)) return;
  const QString key = b->property("kavoKey").toString();
  const int p = b->property("kavoPosition").toInt();
  const QString folder = DataFolder();
  // Not every type has all three files, and QFile::remove merely returns false for one that is
  // absent.
  for (const QString& file : {"KAVO_" + key + ".htm", "CAIL_" + key + ".htm", "CAIL_" + key + ".ini"})
    QFile::remove(folder + file);
  // The type is what follows the last underscore, as a name may hold underscores itself:
  // NODE_1_INTERNAL gives NODE_1 and INTERNAL.
  const QString name = key.section('_', 0, -2), type = key.section('_', -1);
  TKavoIni* ini = f_.Ini();
  if (ini) ini->EraseSection(KavoEmulatorSection(name, type));
  // Its pages go, last first, each freed after this click.
  const QList<QWidget*> pages = EmulatorPages();
  // SE_RzButton_FreeClick only queues the freeing, so the pointers in the list stay usable
  // throughout the loop. Pages are matched by caption, which closes each open page of this
  // instance.
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    QTabWidget* tabs = SystemsTabs();
    if (tabs && tabs->tabText(tabs->indexOf(*it)) == PageCaption(key)) SE_RzButton_FreeClick(*it);
  }
  // Hiding a widget that holds the focus makes Qt pass it to another one, so the focus is first
  // given a definite place.
  f_.Main_Button_Help->setFocus();
  b->hide();
  // The button lives on until deleteLater takes effect. Without name and parent it no longer
  // counts in Buttons(), neither in the renumbering below nor for the next new position.
  b->setObjectName(QString());
  b->setParent(nullptr);
  b->deleteLater();
  if (ini) {
    TKavoIni::Batch batch(*ini);
    // The deleted instance's own section was erased above and is not met here. With places 1 to 5
    // and 3 deleted, 4 becomes 3 and 5 becomes 4, while 1 and 2 stay.
    for (const QString& sec : ini->Sections()) {
      if (!sec.startsWith("Cail-Emulator-")) continue;
      const int at = ini->ReadString(sec, "BtnLocation").trimmed().toInt();
      if (at >= p) ini->WriteInteger(sec, "BtnLocation", at - 1);
    }
    batch.Commit();
  }
  // The same shift for the buttons on show, so their stored positions keep matching the settings.
  for (QPushButton* o : Buttons()) {
    const int at = o->property("kavoPosition").toInt();
    if (at < p) continue;
    o->setProperty("kavoPosition", at - 1);
    int top = 0, left = 0;
    UT_Position_Emulator_Button(at - 1, top, left);
    o->move(left, top);
  }
  f_.Add_Actions_Trace("Emulator deleted: " + key);
}

void TKavoEmulatorsScreen::AppOnActivate() {
  // Keyboard focus to the current emulator page's terminal (no synthesised
  // click: a click at a fixed screen point could land in another window).
  QWidget* main_sheet = main_sheet_;
  QTabWidget* tabs = SystemsTabs();
  if (!main_sheet || !tabs || !main_sheet->isVisibleTo(&f_)) return;
  // Climbs to the nearest tab widget around the Systems sheet. Qt places a stacked widget between
  // a tab widget and its pages, so the direct parent is not enough. If another main tab is in
  // front, the focus is left alone.
  for (QWidget* p = main_sheet->parentWidget(); p; p = p->parentWidget())
    if (auto* t = qobject_cast<QTabWidget*>(p)) {
      if (t->currentWidget() != main_sheet) return;
      break;
    }
  QWidget* page = tabs->currentWidget();
  if (!page || page->property("Tag").toInt() != kKavoEmulatorPageMark) return;
  if (TKavoCailHost* host = HostOf(page)) host->Terminal()->setFocus();
}

// Rebuilds one instance's button from its settings section. Incomplete or unusable entries are
// skipped and stay in the settings; only a section whose configuration file is gone gets erased.
void TKavoEmulatorsScreen::Restore(const QString& sec) {
  TKavoIni* ini = f_.Ini();
  if (!ini || !SE_RzPanel) return;
  const QString sys = ini->ReadString(sec, "SysName").trimmed(), desc = ini->ReadString(sec, "Description").trimmed(),
                loc = ini->ReadString(sec, "BtnLocation").trimmed(), type = ini->ReadString(sec, "Type").trimmed();
  bool ok = false;
  // A missing or non-numeric BtnLocation fails the conversion, and 0 is refused as well since
  // positions start at 1.
  const int where = loc.toInt(&ok);
  if (!ok || where == 0 || sys.isEmpty() || type.isEmpty()) return;
  // The names become file and control names: only an instance's own qualify.
  if (!KavoEmulatorNameOk(sys) || (type != "INTERNAL" && type != "EXTERNAL")) return;
  // The configuration file stands for the instance, of either type (an
  // external one has its selection page only once it has been started).
  if (!QFile::exists(DataFolder() + "CAIL_" + sys + "_" + type + ".ini")) {
    ini->EraseSection(sec);
    return;
  }
  // Buttons() returns a list of its own, so deleting a button inside the loop does not disturb the
  // iteration.
  for (QPushButton* b : Buttons())
    if (b->objectName() == kButtonPrefix + sys + "_" + type) delete b;  // read again: one button
  MakeButton(sys, type, desc, where);
  SE_RzPanel_Create->hide();
}

// The form owns the screen as its QObject parent. Create runs before EmulatorRestore is set,
// because Restore does nothing while there is no panel to put buttons on.
TKavoEmulatorsScreen* KavoEmulatorsScreen_Install(TForm_KAVO& f) {
  auto* s = new TKavoEmulatorsScreen(f, &f);
  s->setObjectName("KavoEmulatorsScreen");
  s->Create(f.Systems_TabSheet_Emulators);
  f.InstallScreen("Emulators", s);
  f.EmulatorRestore = [s](const QString& sec) { s->Restore(sec); };
  return s;
}
