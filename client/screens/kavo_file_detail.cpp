// The File Detail screen (page 24).
#include "client/screens/kavo_file_detail.h"

#include <cmath>

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QEvent>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_file_lists.h"
#include "client/screens/kavo_file_locator.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Builds the page's controls and drives its requests through one message slot, the one
// CtrlOf("FD") holds. Name is the input of all four requests, so FD_RzButton_ConnectClick or
// DrillDown must set it before Request_FDF runs. Answers arrive in Process_FDF and Process_List,
// which store the records, fill the grid and then either send the next request or set state 0 and
// emit ChainDone. Clear_Screen_FD drops the slot and empties the grids and record stores. The file
// alters reach this page through the hooks that the constructor puts into Files.
const char kStatusHint[] = "This section will display detail about any error that occurs on this page";

// The grid's "None Found" notice over its first data row.
void ShowNotice(TFrKavoGrid* g) {
  // The heights of the fixed rows add up to the notice's y: rows of 20 and 18 pixels put it at 38.
  // A negative height counts as 0, so it cannot pull the notice up over the headings.
  int h = 0;
  for (int r = 0; r < g->Grid->FixedRows(); ++r) h += std::max(0, g->Grid->RowHeights(r));
  g->RzPanel_NotFound->move(g->RzPanel_NotFound->x(), h);
  g->RzPanel_NotFound->show();
  g->RzPanel_NotFound->raise();
}

// Plain text format keeps QLabel from rendering a status text that happens to look like markup.
QLabel* Panel(QWidget* parent, const QString& name, const QRect& r) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(r);
  return l;
}

}  // namespace

TKavoFileDetailScreen::TKavoFileDetailScreen(TForm_KAVO& form, TKavoFileListScreens& files, QObject* parent)
    : QObject(parent), F(form), Files(files) {
  setObjectName("FD_Screen");
  QWidget* page = F.GridHost("VSF_TabSheet_FileDetail");
  // Without the tab page the form itself becomes the parent, so page is not null below.
  if (!page) page = &F;
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(name);
    w->setGeometry(l, t, wd, h);
    F.ReplaceControl(w);
  };
  // The four grids' panels, each in its group.
  struct Group {
    const char *Box, *Panel, *Caption;
    QRect At;
    QWidget** Out;
  };
  // A panel is a child of its box, so its offset 4, 16 counts from the box corner: the File box of
  // 765 by 84 gets a panel of 757 by 64. Out is the address of the member that receives the panel.
  const Group groups[] = {
      {"FD_RzGroupBox_File", "FD_Panel_File", "File", {2, 2, 765, 84}, &FD_Panel_File},
      {"FD_RzGroupBox_Part", "FD_Panel_Part", "Partitions", {2, 88, 262, 240}, &FD_Panel_Part},
      {"FD_RzGroupBox_AltKey", "FD_Panel_AltKey", "Alternate Keys", {268, 88, 498, 118}, &FD_Panel_AltKey},
      {"FD_RzGroupBox_AltKeyFiles", "FD_Panel_AltKeyFiles", "Alternate Key Files", {268, 208, 498, 120},
       &FD_Panel_AltKeyFiles},
  };
  for (const Group& g : groups) {
    auto* box = new QLabel(g.Caption, page);
    place(box, g.Box, g.At.x(), g.At.y(), g.At.width(), g.At.height());
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setFrameShape(QFrame::Box);
    auto* p = new QWidget(box);
    place(p, g.Panel, 4, 16, g.At.width() - 8, g.At.height() - 20);
    *g.Out = p;
  }
  const int top = 358;
  auto* label = new QLabel("Full FileName", page);
  place(label, "FD_Label_FileName", 4, top, 80, 22);
  FD_RzComboBox_FileName = new QComboBox(page);
  FD_RzComboBox_FileName->setEditable(true);
  FD_RzComboBox_FileName->setInsertPolicy(QComboBox::NoInsert);
  place(FD_RzComboBox_FileName, "FD_RzComboBox_FileName", 86, top, 260, 22);
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(FD_RzComboBox_FileName)})
    w->setToolTip("Select FileName (Fully Qualified)");
  auto* locate = new QPushButton("...", page);
  place(locate, "FD_RzBmpButton_Locate", 86 + 262, top - 24, 24, 22);
  locate->setToolTip("Locate Files");
  connect(locate, &QPushButton::clicked, this, [this] { KavoFileLocator(F).File_RzBmpButton_LocateClick(); });
  FD_RzButton_Connect = new QPushButton("Request", page);
  place(FD_RzButton_Connect, "FD_RzButton_Connect", 350, top, 70, 22);
  FD_RzPanel_Connect = Panel(page, "FD_RzPanel_Connect", {});
  place(FD_RzPanel_Connect, "FD_RzPanel_Connect", 422, top, 14, 22);
  FD_RzPanel_Connect->setAutoFillBackground(true);
  FD_Panel_Out = Panel(page, "FD_Panel_Out", {});
  place(FD_Panel_Out, "FD_Panel_Out", 440, top, 14, 22);
  FD_Panel_Out->setFrameShape(QFrame::Panel);
  FD_Button_Clear = new QPushButton("Clear", page);
  place(FD_Button_Clear, "FD_Button_Clear", 458, top, 54, 22);
  FD_Panel_Status = Panel(page, "FD_Panel_Status", {});
  place(FD_Panel_Status, "FD_Panel_Status", 4, top + 26, 760, 20);
  FD_Panel_Status->setFrameShape(QFrame::Panel);
  FD_Panel_Status->setToolTip(kStatusHint);
  connect(FD_RzButton_Connect, &QPushButton::clicked, this, [this] { FD_RzButton_ConnectClick(); });
  connect(FD_Button_Clear, &QPushButton::clicked, this, [this] { Clear_Screen_FD(); });
  // The callback covers an FDF grid made later, the next line one that exists already. WireFDF
  // just assigns OnMouseDown, so a second run on the same frame replaces the handler.
  F.OnGridCreated("FDF", [this](TFrKavoGrid* frame) { WireFDF(frame); });
  if (TFrKavoGrid* g = F.Views().Frame("FDF")) WireFDF(g);
  // File alters chosen on this page answer here.
  Files.FD_Out = FD_Panel_Out;
  Files.FD_Status = FD_Panel_Status;
  // These two callbacks capture this, so Files must not run them once the screen is destroyed.
  Files.FD_State = [this](int s) { Connect_Button_State_FD(s); };
  Files.FD_Request = [this] { FD_RzButton_ConnectClick(); };
  Connect_Button_State_FD(0);
}

void TKavoFileDetailScreen::WireFDF(TFrKavoGrid* frame) {
  if (!frame) return;
  frame->OnMouseDown = [this](TFrKavoGrid* fr, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    F.UT_HidePopups();
    TKavoGrid* g = fr->Grid;
    const QPoint cell = fr->CellAt(x, y);
    // Presses on the headings, outside the cells or below the last row are ignored, and so is an
    // empty cell, such as those of a grid without a file.
    if (cell.x() < 0 || cell.y() < g->FixedRows() || cell.y() >= g->RowCount()) return;
    if (g->Cells(cell.x(), cell.y()).trimmed().isEmpty()) return;
    int id = cell.x();
    for (int i = 0; i < g->ColCount(); ++i)
      if (g->OrigCol(i) == cell.x()) id = i;
    // The name and the file code are looked up through OrigCol, not at fixed grid positions, and
    // come from the pressed row whichever of its cells was hit.
    const QString name = g->Cells(g->OrigCol(2), cell.y()).trimmed();
    if (b == Qt::RightButton) Files.FD_Popup(cell.y(), name, g->Cells(g->OrigCol(3), cell.y()).trimmed());
    (void)id;
  };
}

void TKavoFileDetailScreen::Text(const QString& text, bool error) {
  QPalette pal = FD_Panel_Status->palette();
  // The normal colour is set explicitly too; otherwise the red of an earlier error would stay on
  // the label.
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  FD_Panel_Status->setPalette(pal);
  FD_Panel_Status->setText(text);
}

void TKavoFileDetailScreen::Connect_Button_State_FD(int state) { F.Connect_Button_State("FD", state); }

// A name without a leading "$" or "\" gets a "$": "DATA1.SUBV.FILE" becomes "$DATA1.SUBV.FILE",
// while "\NODE.$DATA1.SUBV.FILE" stays as typed. An empty box sends nothing and leaves the page as
// it is.
void TKavoFileDetailScreen::FD_RzButton_ConnectClick() {
  QString t = FD_RzComboBox_FileName->currentText().trimmed();
  if (t.isEmpty()) return;
  if (!t.startsWith('$') && !t.startsWith('\\')) t = "$" + t;
  Name = t;
  // This call empties the name box, so the name is kept in t and Name first and written back
  // afterwards. It is written once more after UT_Save_Item_NoWild, so the box shows the requested
  // name whatever that call leaves in it.
  Clear_Screen_FD();
  FD_RzComboBox_FileName->setEditText(t);
  Text(QString());
  F.UT_Save_Item_NoWild(FD_RzComboBox_FileName, true);
  FD_RzComboBox_FileName->setEditText(t);
  F.RzButton_ConnectClick(F.CtrlOf("FD"), [this] { Request_FDF(); }, [this](int s) { Connect_Button_State_FD(s); });
}

void TKavoFileDetailScreen::Request(const QString&) { Request_FDF(); }

// Prepares Name by the button's rule but neither clears the page nor sends. An empty box gives an
// empty Name, on which Request_FDF returns at once.
void TKavoFileDetailScreen::DrillDown(const QString&, const QStringList&) {
  // The name box holds the name; the request takes it as the button does.
  QString t = FD_RzComboBox_FileName->currentText().trimmed();
  if (!t.isEmpty() && !t.startsWith('$') && !t.startsWith('\\')) t = "$" + t;
  Name = t;
  FD_RzComboBox_FileName->setEditText(t);
}

// The slot's previous entry is deleted before a new one is added, so the chain holds one entry at
// a time and the reply callback belongs to the latest request.
void TKavoFileDetailScreen::Send(int code, const QByteArray& m, int, const std::function<void(const QByteArray&)>& reply) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("FD");
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(FD_Panel_Out, FD_Panel_Status, false, 0, false, reply);
  QByteArray msg = m;
  const QByteArray rid = c.Id.toLatin1().left(20);
  // The new id overwrites as many bytes as it has, 20 at most, from byte 45, so the length and the
  // later offsets do not move.
  msg.replace(45, rid.size(), rid);
  Chain << QString::number(code);
  mc.UT_MsgCtrl_Send_Msg(msg);
}

void TKavoFileDetailScreen::Request_FDF() {
  if (Name.isEmpty()) return;
  F.UT_KavoGrid_Create("FDF");
  for (const char* k : {"FDP", "FDA", "FDAF"}) F.UT_KavoGrid_Create(k);
  // Chain starts afresh here, so it lists the codes of one run.
  Chain.clear();
  QByteArray m = UT_Init_Msg(1306, 301);
  m[200] = '0';
  // The name may fill bytes 201 to 247; cutting it at 47 keeps it off the flag at 248. The closing
  // "<" takes the last of the 1306 bytes.
  const QByteArray n = Name.toLatin1().left(47);
  m.replace(201, n.size(), n);
  m[248] = 'T';
  m[249] = 'F';
  m[1305] = '<';
  Send(L301::CODE, m, L301::LENGTH, [this](const QByteArray& b) { Process_FDF(b); });
}

namespace {
// The three follow-up requests share this layout. The name starts at byte 200, one earlier than in
// request 301, and "<" closes the message at byte 288 of 289.
QByteArray NameRequest(int code, const QString& name) {
  QByteArray m = UT_Init_Msg(289, code);
  const QByteArray n = name.toLatin1().left(47);
  m.replace(200, n.size(), n);
  m[288] = '<';
  return m;
}
}  // namespace

void TKavoFileDetailScreen::Request_FDP() {
  Send(303, NameRequest(303, Name), 566, [this](const QByteArray& b) { Process_List("FDP", 566, b); });
}
void TKavoFileDetailScreen::Request_FDA() {
  Send(305, NameRequest(305, Name), 276, [this](const QByteArray& b) { Process_List("FDA", 276, b); });
}
void TKavoFileDetailScreen::Request_FDAF() {
  Send(304, NameRequest(304, Name), 326, [this](const QByteArray& b) { Process_List("FDAF", 326, b); });
  // State 1 stands until Process_List has the end of this last answer, or an error, and sets 0.
  Connect_Button_State_FD(1);
}

// For an Enscribe file the notice is worded but stays hidden until Process_List finds an empty
// list. For other files it is shown at once, because no list request follows.
void TKavoFileDetailScreen::NoneFound(TFrKavoGrid* g, bool enscribe) {
  if (!g) return;
  QLabel* p = g->RzPanel_NotFound;
  // A ratio of 0 or less counts as 1. With a ratio of 1.2 the 150 pixel notice becomes 180 wide.
  const double factor = F.G_Resizer_Width_Ratio > 0 ? F.G_Resizer_Width_Ratio : 1.0;
  if (enscribe) {
    p->resize(int(std::lround(150 * factor)), p->height());
    p->setText("None Found");
    p->setToolTip("No records found that match the selection criteria");
    p->hide();
  } else {
    p->resize(int(std::lround(200 * factor)), p->height());
    p->setText("Enscribe Files Only");
    p->setToolTip("This info can only be obtained reliably for Enscribe files");
    ShowNotice(g);
  }
}

void TKavoFileDetailScreen::Process_FDF(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L301::LENGTH);
  TFrKavoGrid* g = F.Views().Frame("FDF");
  if (!g) return;
  // An error ends the chain here: the remaining requests are not sent, but ChainDone still tells
  // listeners that it is over.
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_FD(0);
    emit ChainDone();
    return;
  }
  const QString now =
      " data collected " + QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()).toString("yyyy/MM/dd hh:mm:ss");
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    g->ClearmData();
    // End of stream in the very first block means that no file matched. The same flag in a later
    // block just closes an answer whose record was already handled, hence the plain return below.
    if (rec[kavo::kHdrFlagStream] == '2') {
      g->CountsNoneFound();
      Text(now);
      Connect_Button_State_FD(0);
      emit ChainDone();
      return;
    }
  }
  if (rec[kavo::kHdrFlagStream] == '2') return;
  F.Views().UT_KavoGrid_SaveRecord(g, rec);
  Text(now);
  // The file's row.
  TKavoGrid* grid = g->Grid;
  grid->setUpdatesEnabled(false);
  grid->SetRowCount(grid->FixedRows() + 1);
  grid->ClearRow(grid->FixedRows());
  // The row is loaded with an empty record and the number 1, after the record was saved to the
  // grid's data; Display_List instead passes the record bytes and 0.
  if (grid->OnLoadRow && grid->OnLoadRow(grid, grid->FixedRows(), QByteArray(), 1)) g->RzPanel_NotFound->hide();
  grid->AdjustColumnWides();
  grid->AdjustRowHeights();
  grid->setUpdatesEnabled(true);
  const bool enscribe = rec.mid(L301::SQL_TYPE.offset, L301::SQL_TYPE.width) == "00";
  // The notices are set before the first list request, so their wording is ready when the answers
  // come.
  for (const char* k : {"FDP", "FDA", "FDAF"}) NoneFound(F.Views().Frame(k), enscribe);
  if (enscribe) {
    Request_FDP();
  } else {
    Connect_Button_State_FD(0);
    emit ChainDone();
  }
}

// Records are collected block by block, and the grid is drawn when the end-of-stream block
// arrives. That block's own content is not stored.
void TKavoFileDetailScreen::Process_List(const QString& kind, int size, const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, size);
  TFrKavoGrid* g = F.Views().Frame(kind);
  if (!g) return;
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_FD(0);
    emit ChainDone();
    return;
  }
  if (rec[kavo::kHdrFirstResponse] == 'T') F.Views().Rec_Clear(kind);
  if (rec[kavo::kHdrFlagStream] != '2') {
    F.Views().UT_KavoGrid_SaveRecord(g, rec);
    return;
  }
  Text(" data collected " +
       QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()).toString("yyyy/MM/dd hh:mm:ss"));
  // The next request goes out before this list is drawn. The lists are stored per kind, so its
  // answer does not mix with the records still to be shown here.
  if (kind == "FDP") Request_FDA();
  if (kind == "FDA") Request_FDAF();
  if (F.Views().Rec_Count(kind) <= 0) ShowNotice(g);
  Display_List(kind);
  // The store is emptied after Display_List has read it; clearing earlier would draw an empty
  // grid.
  F.Views().Rec_Clear(kind);
  if (kind == "FDAF") {
    Connect_Button_State_FD(0);
    emit ChainDone();
  }
}

void TKavoFileDetailScreen::Display_List(const QString& kind) {
  TFrKavoGrid* frame = F.Views().Frame(kind);
  if (!frame) return;
  TKavoGrid* g = frame->Grid;
  const int count = F.Views().Rec_Count(kind);
  g->setUpdatesEnabled(false);
  frame->Grid_ClearData();
  // One empty row always follows the last record.
  g->SetRowCount(g->FixedRows() + count + 1);
  // Record i goes to row FixedRows() + i. With one fixed row and 3 records, rows 1 to 3 are loaded
  // and row 4 of the 5 stays empty.
  for (int i = 0; i < count; ++i) g->OnLoadRow(g, g->FixedRows() + i, F.Views().Rec(kind, i), 0);
  g->AdjustColumnWides();
  g->AdjustRowHeights();
  g->setUpdatesEnabled(true);
  if (count > 0) frame->RzPanel_NotFound->hide();
}

void TKavoFileDetailScreen::Clear(const QString&, const QStringList&) { Clear_Screen_FD(); }

void TKavoFileDetailScreen::Clear_Screen_FD() {
  TFrKavoGrid* f = F.Views().Frame("FDF");
  // Without an FDF grid nothing is cleared, not even the name box. Otherwise the message slot goes
  // first, then the grids and their records.
  if (!f) return;
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf("FD").Id);
  for (const char* k : {"FDF", "FDP", "FDA", "FDAF"})
    if (TFrKavoGrid* g = F.Views().Frame(k)) g->Grid_Reset();
  f->ClearmData();
  for (const char* k : {"FDP", "FDA", "FDAF"}) F.Views().Rec_Clear(k);
  FD_Panel_Out->setAutoFillBackground(false);
  FD_Panel_Out->setPalette(QPalette());
  Text(QString());
  FD_Panel_Status->setToolTip(kStatusHint);
  FD_RzComboBox_FileName->setEditText(QString());
  Connect_Button_State_FD(0);
}

TKavoFileDetailScreen* KavoFileDetailScreen_Install(TForm_KAVO& f, TKavoFileListScreens& files) {
  // The form is the QObject parent and deletes the screen; the returned pointer does not pass
  // ownership.
  auto* s = new TKavoFileDetailScreen(f, files, &f);
  f.InstallScreen("FileDetail", s);
  return s;
}
