// The file locator panel of the main window (FL_RzPanel_LocateFile).
#include "client/screens/kavo_file_locator.h"

#include <algorithm>

#include <QComboBox>
#include <QHash>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Shown as the only child of a subvolume whose file list ends empty; the mouse handler compares
// against this same text so that pressing it sends no request.
const char kNoneFound[] = "none found";

// The result is w bytes long even when the record ends early: mid() returns what there is and the
// rest is padded with blanks.
QByteArray Field(const QByteArray& rec, int off, int w) { return rec.mid(off, w).leftJustified(w, ' '); }
QByteArray Field(const QByteArray& rec, const WIRE_FIELD& f) { return Field(rec, f.offset, f.width); }

// Overwrites bytes in place, so the message keeps its length and a shorter name leaves the bytes
// after it as they were. The cut at 47 protects the flags behind the name: written at 201, a full
// name ends at 247 and the flag at 248 survives.
void PutName(QByteArray& m, int off, const QString& name) {
  const QByteArray n = name.toLatin1().left(47);
  m.replace(off, n.size(), n);
}

}  // namespace

TKavoFileLocator::TKavoFileLocator(TForm_KAVO& form) : QObject(&form), F(form) {
  // KavoFileLocator() finds the existing locator by this object name, so the two strings must stay
  // equal.
  setObjectName("KavoFileLocator");
  QWidget* top = F.centralWidget() ? F.centralWidget() : &F;
  FL_RzPanel_LocateFile = new TKavoPanel(top, "FL_RzPanel_LocateFile", "File Locator");
  FL_RzPanel_LocateFile->setToolTip("Locate file on Server");
  FL_RzPanel_LocateFile->setGeometry(60, 40, 520, 420);
  FL_RzPanel_LocateFile->OnMouseDown = [](TKavoPanel* p) { p->raise(); };
  FL_RzTreeView_TandemFiles = new QTreeWidget(FL_RzPanel_LocateFile);
  FL_RzTreeView_TandemFiles->setObjectName("FL_RzTreeView_TandemFiles");
  FL_RzTreeView_TandemFiles->setHeaderHidden(true);
  FL_RzTreeView_TandemFiles->setGeometry(8, 28, 280, 384);
  // Out points at the member that receives the value label, so one loop can build the caption and
  // value pairs and still fill the named members.
  struct Value {
    const char *Label, *Name, *Caption, *Hint;
    QLabel** Out;
  };
  const Value values[] = {
      {"FL_RzLabel1", "FL_Panel_LocateFileCode", "Code", "File Code", &FL_Panel_LocateFileCode},
      {"FL_RzLabel2", "FL_Panel_LocateFileSize", "Size", "File Size", &FL_Panel_LocateFileSize},
      {"FL_RzLabel3", "FL_Panel_LocateFileDate", "Modification Date", "File Last Modified Date", &FL_Panel_LocateFileDate},
      {"FL_RzLabel4", "FL_Panel_LocateFileCreate", "Creation Date", "File Creation Date", &FL_Panel_LocateFileCreate},
      {"FL_RzLabel6", "FL_Panel_LocateFileSecurity", "Security", "File Code", &FL_Panel_LocateFileSecurity},
      {"FL_RzLabel5", "FL_Panel_LocateFileOwner", "Owner", "File Code", &FL_Panel_LocateFileOwner},
  };
  int y = 28;
  for (const Value& v : values) {
    auto* l = new QLabel(v.Caption, FL_RzPanel_LocateFile);
    l->setObjectName(v.Label);
    l->setGeometry(296, y, 216, 16);
    auto* p = new QLabel(FL_RzPanel_LocateFile);
    p->setObjectName(v.Name);
    p->setTextFormat(Qt::PlainText);
    p->setToolTip(v.Hint);
    p->setFrameShape(QFrame::Panel);
    // The size box is taller because its text is drawn at up to 18 points. Each step of y is
    // caption 16, box and a gap of 6: 16 + 22 + 6 = 44, or 16 + 34 + 6 = 56 for the size.
    p->setGeometry(296, y + 16, 216, v.Out == &FL_Panel_LocateFileSize ? 34 : 22);
    *v.Out = p;
    y += v.Out == &FL_Panel_LocateFileSize ? 56 : 44;
  }
  FL_Panel_LocateFileIoOut = new QLabel(FL_RzPanel_LocateFile);
  FL_Panel_LocateFileIoOut->setObjectName("FL_Panel_LocateFileIoOut");
  FL_Panel_LocateFileIoOut->setToolTip("This will display green if any I/O are outstanding");
  FL_Panel_LocateFileIoOut->setFrameShape(QFrame::Panel);
  FL_Panel_LocateFileIoOut->setGeometry(296, 384, 14, 22);
  FL_Button_LocateFileUseIt = new QPushButton("Use the located file", FL_RzPanel_LocateFile);
  FL_Button_LocateFileUseIt->setObjectName("FL_Button_LocateFileUseIt");
  FL_Button_LocateFileUseIt->setToolTip("Use the located File");
  FL_Button_LocateFileUseIt->setGeometry(320, 382, 190, 26);
  FL_RzButton_LocateExit = new QPushButton("X", FL_RzPanel_LocateFile);
  FL_RzButton_LocateExit->setObjectName("FL_RzButton_LocateExit");
  FL_RzButton_LocateExit->setToolTip("Click to Close");
  FL_RzButton_LocateExit->setGeometry(492, 2, 24, 20);
  F.ReplaceControl(FL_RzPanel_LocateFile);
  F.FL_RzPanel_LocateFile = FL_RzPanel_LocateFile;
  // Has to run after the child widgets are made, because only those present now are registered.
  // Children without an object name are skipped.
  for (QObject* c : FL_RzPanel_LocateFile->findChildren<QObject*>())
    if (!c->objectName().isEmpty()) F.RegisterControl(c);
  FL_RzPanel_LocateFile->hide();
  connect(FL_RzTreeView_TandemFiles, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* it) { FL_RzTreeView_TandemFilesMouseDown(it); });
  connect(FL_Button_LocateFileUseIt, &QPushButton::clicked, this, [this] { FL_Button_LocateFileUseItClick(); });
  // Closing only hides the panel; the tree and the request ids stay as they are until the next
  // Open.
  connect(FL_RzButton_LocateExit, &QPushButton::clicked, FL_RzPanel_LocateFile, &QWidget::hide);
}

// A label does not paint its own background, so the fill is switched on along with the green;
// switching off puts back a default palette.
void TKavoFileLocator::Lamp(bool on) {
  FL_Panel_LocateFileIoOut->setAutoFillBackground(on);
  QPalette p;
  if (on) p.setColor(QPalette::Window, QColor(0, 255, 0));
  FL_Panel_LocateFileIoOut->setPalette(p);
}

void TKavoFileLocator::ClearValues() {
  for (QLabel* l : {FL_Panel_LocateFileCode, FL_Panel_LocateFileSize, FL_Panel_LocateFileDate,
                    FL_Panel_LocateFileCreate, FL_Panel_LocateFileSecurity, FL_Panel_LocateFileOwner})
    l->clear();
}

// Starts a fresh search. The subvolume and file requests of the previous one are deleted before
// the tree is emptied, and Request_FV_List does the same for the volume request. The tag is kept
// on the panel, where the use button reads it to decide who gets the name. A number of 0 means no
// file code filter.
void TKavoFileLocator::Open(const QString& caption, int tag, int number) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(fs_id_);
  mc.UT_MsgCtrl_Delete(ff_id_);
  FL_RzPanel_LocateFile->SetCaption(caption);
  FL_RzTreeView_TandemFiles->clear();
  SetKavoTag(FL_RzPanel_LocateFile, tag);
  ClearValues();
  FL_RzPanel_LocateFile->show();
  FL_RzPanel_LocateFile->raise();
  Number = number;
  Request_FV_List();
}

// Gives the node's texts from the volume downwards, for example volume, subvolume, file. The
// requests remember this path instead of the item pointer, because the item may be deleted before
// its answer arrives.
QStringList TKavoFileLocator::PathOf(QTreeWidgetItem* node) {
  QStringList p;
  for (; node; node = node->parent()) p.prepend(node->text(0));
  return p;
}

// Walks down one level per text and takes the first exact match. Returns null when a step is
// missing, and also for an empty path.
QTreeWidgetItem* TKavoFileLocator::NodeAt(const QStringList& path) const {
  QTreeWidgetItem* node = nullptr;
  for (const QString& t : path) {
    QTreeWidgetItem* next = nullptr;
    const int n = node ? node->childCount() : FL_RzTreeView_TandemFiles->topLevelItemCount();
    for (int i = 0; i < n && !next; ++i) {
      QTreeWidgetItem* c = node ? node->child(i) : FL_RzTreeView_TandemFiles->topLevelItem(i);
      if (c->text(0) == t) next = c;
    }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

void TKavoFileLocator::Request_FV_List() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(fv_id_);
  // The id must exist before the message is built, since it is copied into the request at offset
  // 45, cut to 20 bytes.
  fv_id_ = mc.UT_MsgCtrl_Add(nullptr, F.Main_Panel_Status, false, 0, false,
                             [this](const QByteArray& b) { Process_FV_List(b); });
  QByteArray m = UT_Init_Msg(290, 302);
  const QByteArray rid = fv_id_.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  m[200] = '1';
  PutName(m, 201, "$*");
  m[248] = 'F';
  m[289] = '<';
  Lamp(true);
  mc.UT_MsgCtrl_Send_Msg(m);
}

// Takes one volume per block. The first response empties the tree, and with it the subvolumes and
// files below. The block with stream flag '2' closes the list and carries no volume, so sorting
// waits until then.
void TKavoFileLocator::Process_FV_List(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L302::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  if (rec[kavo::kHdrFirstResponse] == 'T') FL_RzTreeView_TandemFiles->clear();
  if (rec[kavo::kHdrFlagStream] == '2') {
    Lamp(false);
    FL_RzTreeView_TandemFiles->sortItems(0, Qt::AscendingOrder);
    return;
  }
  new QTreeWidgetItem(FL_RzTreeView_TandemFiles, {QString::fromLatin1(Field(rec, L302::VOLUME)).trimmed()});
}

void TKavoFileLocator::Request_FS_List(QTreeWidgetItem* volume) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(fs_id_);
  fs_node_ = PathOf(volume);
  fs_id_ = mc.UT_MsgCtrl_Add(nullptr, F.Main_Panel_Status, false, 0, false,
                             [this](const QByteArray& b) { Process_FS_List(b); });
  QByteArray m = UT_Init_Msg(290, 383);
  const QByteArray rid = fs_id_.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  // The name starts at 200 in this request, one byte earlier than in the other two, so its flags
  // begin at 247.
  PutName(m, 200, volume->text(0).trimmed());
  m[247] = 'F';
  m[248] = 'T';
  m[289] = '<';
  Lamp(true);
  mc.UT_MsgCtrl_Send_Msg(m);
}

void TKavoFileLocator::Process_FS_List(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L383::LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  // The answer belongs to the node it was asked for; a node that is gone takes nothing.
  QTreeWidgetItem* node = NodeAt(fs_node_);
  // Done before the node check, so the lamp also goes out when the node of this answer no longer
  // exists.
  if (rec[kavo::kHdrFlagStream] == '2') Lamp(false);
  if (!node) return;
  // Dropping the old children first keeps a volume that is pressed again from listing its
  // subvolumes twice.
  if (rec[kavo::kHdrFirstResponse] == 'T') qDeleteAll(node->takeChildren());
  if (rec[kavo::kHdrFlagStream] == '2') return;
  if (Field(rec, L383::SUBVOL).startsWith('#')) return;
  new QTreeWidgetItem(node, {QString::fromLatin1(Field(rec, L383::NAME)).trimmed()});
  node->setExpanded(true);
}

// Serves both the listing of a subvolume and the details of one file. The caller must set Name and
// Locate_File_Info first: Name goes into the request, and the flag decides how Process_FF_List
// reads the answer. Both uses share one id, so a new request replaces the one before it.
void TKavoFileLocator::Request_FF_List(QTreeWidgetItem* node) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(ff_id_);
  ff_node_ = PathOf(node);
  ff_id_ = mc.UT_MsgCtrl_Add(nullptr, F.Main_Panel_Status, false, 0, false,
                             [this](const QByteArray& b) { Process_FF_List(b); });
  QByteArray m = UT_Init_Msg(1306, 301);
  const QByteArray rid = ff_id_.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  m[200] = '1';
  PutName(m, 201, Name);
  m[248] = 'T';
  m[249] = 'F';
  m[250] = 'F';
  // The filter takes five digits: 101 becomes "00101", and 123456 is held at "99999". A sixth
  // digit would lengthen the message and shift what follows.
  if (Number != 0) {
    m[251] = 'T';
    m.replace(252, 5, QByteArray::number(std::clamp(Number, 0, 99999)).rightJustified(5, '0'));
  }
  m[1305] = '<';
  Lamp(true);
  mc.UT_MsgCtrl_Send_Msg(m);
}

void TKavoFileLocator::Process_FF_List(const QByteArray& block) {
  using namespace L301;
  const QByteArray rec = UT_LoadLocalBuffer(block, LENGTH);
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  QTreeWidgetItem* node = NodeAt(ff_node_);
  if (rec[kavo::kHdrFlagStream] == '2') Lamp(false);
  if (!node) return;
  // In detail mode the node is the file itself and the answer fills the value labels, so the tree
  // is left alone.
  if (rec[kavo::kHdrFirstResponse] == 'T' && !Locate_File_Info) qDeleteAll(node->takeChildren());
  if (rec[kavo::kHdrFlagStream] == '2') {
    if (!Locate_File_Info && node->childCount() == 0) new QTreeWidgetItem(node, {kNoneFound});
    node->setExpanded(true);
    return;
  }
  if (Locate_File_Info) {
    // The whole record is kept, not just the fields shown in the labels.
    Located_File = rec;
    FL_Panel_LocateFileCode->setText(LB_TrimZero(Field(rec, FILE_CODE), FILE_CODE.width));
    FL_Panel_LocateFileDate->setText(LB_BBDateTimeToDateTimeDisplay(Field(rec, MODIFICATION_TIME)));
    FL_Panel_LocateFileCreate->setText(LB_BBDateTimeToDateTimeDisplay(Field(rec, CREATION_TIME)));
    FL_Panel_LocateFileSecurity->setText(QString::fromLatin1(Field(rec, SECURITY)).trimmed());
    FL_Panel_LocateFileOwner->setText(QString::fromLatin1(Field(rec, OWNER)).trimmed());
    const QString size = LB_TrimZeroComma(Field(rec, END_OF_FILE), END_OF_FILE.width);
    QFont font = FL_Panel_LocateFileSize->font();
    // Starts again from 18 points for each file, because the label still has the font shrunk for
    // the last one. The size loses a point at a time until it fits the 216 pixel label less 2, and
    // stops at 6 points even if it is still too wide.
    font.setPointSize(18);
    while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(size) > FL_Panel_LocateFileSize->width() - 2)
      font.setPointSize(font.pointSize() - 1);
    FL_Panel_LocateFileSize->setFont(font);
    FL_Panel_LocateFileSize->setText(size);
    return;
  }
  new QTreeWidgetItem(node, {QString::fromLatin1(Field(rec, NAME)).trimmed()});
  node->setExpanded(true);
}

void TKavoFileLocator::FL_RzTreeView_TandemFilesMouseDown(QTreeWidgetItem* item) {
  ClearValues();
  if (!item) return;
  // The use button works on the current item, so the pressed one is made current here.
  FL_RzTreeView_TandemFiles->setCurrentItem(item);
  const int level = item->parent() ? (item->parent()->parent() ? 2 : 1) : 0;
  const QString text = item->text(0).trimmed();
  if (level == 0) {
    FL_Button_LocateFileUseIt->setEnabled(false);
    Request_FS_List(item);
  } else if (level == 1) {
    // On page 3 the subvolume itself is what gets used, so its files are not requested.
    if (F.G_Current_Page == 3) {
      FL_Button_LocateFileUseIt->setEnabled(true);
      return;
    }
    FL_Button_LocateFileUseIt->setEnabled(F.G_Current_Page == 22);
    Name = text + ".*";
    Locate_File_Info = false;
    Request_FF_List(item);
  } else if (text != kNoneFound) {
    // Name and the flag are set before the request, which sends the one and whose answer depends
    // on the other.
    Name = text;
    Locate_File_Info = true;
    Request_FF_List(item);
    FL_Button_LocateFileUseIt->setEnabled(true);
  }
}

void TKavoFileLocator::FL_Button_LocateFileUseItClick() {
  QTreeWidgetItem* node = FL_RzTreeView_TandemFiles->currentItem();
  if (!node) return;
  const QString text = node->text(0).trimmed();
  // These two tags take precedence over the current page: the name goes out through the signal
  // alone and no combo box is touched.
  if (const int tag = KavoTag(FL_RzPanel_LocateFile); tag == 843 || tag == 845) {
    FL_RzPanel_LocateFile->hide();
    emit FileUsed(tag, text);
    return;
  }
  if (F.G_Current_Page == 3) {
    // The FTP screen: the subvolume goes into its Guardian box, which then
    // changes to it and lists it.
    auto* box = qobject_cast<QComboBox*>(F.FindControl("FTP_RzComboBox_NSK"));
    if (!box) return;
    if (box->findText(text) < 0) box->addItem(text);
    FL_RzPanel_LocateFile->hide();
    box->setEditText(text);
    emit FileUsed(KavoTag(FL_RzPanel_LocateFile), text);
    return;
  }
  // Maps the current page to the combo box that takes the name. On a page not listed here the
  // click does nothing and the panel stays open.
  static const QHash<int, QString> kCombo = {{15, "AP_RzComboBox_ID"},
                                             {22, "FF_RzComboBox_FileName"},
                                             {24, "FD_RzComboBox_FileName"},
                                             {25, "FVF_RzComboBox_FileName"},
                                             {33, "SQTD_RzComboBox_Table"}};
  const auto it = kCombo.constFind(F.G_Current_Page);
  if (it == kCombo.cend()) return;
  auto* box = qobject_cast<QComboBox*>(F.FindControl(*it));
  if (!box) return;
  // Added only when no entry matches, so using the same file again does not repeat it in the list.
  if (box->findText(text) < 0) box->addItem(text);
  box->setEditText(text);
  FL_RzPanel_LocateFile->hide();
}

// Makes the locator on first use and returns the same one for that form afterwards. The form is
// its parent and deletes it, so callers must not.
TKavoFileLocator& KavoFileLocator(TForm_KAVO& form) {
  if (auto* l = form.findChild<TKavoFileLocator*>("KavoFileLocator", Qt::FindDirectChildrenOnly)) return *l;
  return *new TKavoFileLocator(form);
}
