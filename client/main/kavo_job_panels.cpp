// The main window's spooler job panels.
#include "client/main/kavo_job_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Builds the "Change Location" and "Make Copy of Job" panels and runs the collector list beside
// the latter. The "..." button sends request 225; the reply comes back block by block to
// Process_SCC, which gathers records in SCC until the closing block and then has Display_SCC fill
// and sort the table. A press on a table row puts that collector's name into the copy panel and
// folds the list away. The copy panel is narrow without the list and wide with it, so showing and
// hiding the table go together with a resize.
constexpr int kSccSize = L225::LENGTH;
const char kDeleteHint[] = "Delete the original job once the copy has been made";
const char kDeleteLimitedHint[] =
    "Not with Limit Pages: a copy of some pages only never deletes the original job";

constexpr auto* Button = &KavoPanelButton;

// Returns the widget with its own type, so that creating, naming and placing it fit in one
// assignment.
template <class W>
W* Named(W* w, const QString& name, int l, int t, int wd, int h) {
  w->setObjectName(name);
  w->setGeometry(l, t, wd, h);
  return w;
}

// Upper case as typed.
void Upper(QComboBox* box) {
  // textEdited fires for the user's typing but not for setText, so the correction below does not
  // call itself, and text set by the program keeps its case.
  QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [box](const QString& t) {
    if (t == t.toUpper()) return;
    // setText moves the cursor to the end; without restoring it, typing in the middle of a name
    // would jump there.
    const int at = box->lineEdit()->cursorPosition();
    box->lineEdit()->setText(t.toUpper());
    box->lineEdit()->setCursorPosition(at);
  });
}

// Cuts a fixed-width field out of a record and drops the padding; an offset past the end gives an
// empty string.
QString Field(const QByteArray& rec, int off, int w) { return QString::fromLatin1(rec.mid(off, w)).trimmed(); }

}  // namespace

// Cuts off the last character without checking that it is a percent sign, then truncates: "99.9%"
// gives 99, while "%" alone, an empty text or a non-number gives 0.
int TKavoSccBarDelegate::Percent(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() < 2) return 0;
  bool ok = false;
  const double v = t.left(t.size() - 1).toDouble(&ok);
  return ok ? int(v) : 0;
}

// Column 3 holds no value of its own. The bar is read from column 2 of the same row at paint time,
// so it stays right after the rows are reordered.
void TKavoSccBarDelegate::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
  if (i.column() != 3) {
    QStyledItemDelegate::paint(p, o, i);
    return;
  }
  // Limited so that a value such as "105%" cannot draw past the cell.
  const int pct = std::clamp(Percent(i.sibling(i.row(), 2).data().toString()), 0, 100);
  QRect bar = o.rect;
  // Rounded to whole pixels: a cell 50 wide at 33 percent gives 16.5, drawn as 17.
  bar.setWidth(int(std::lround(o.rect.width() * pct / 100.0)));
  // The whole cell is cleared first, so the part beyond the bar shows the plain background.
  p->fillRect(o.rect, o.palette.base());
  p->fillRect(bar, UT_ColorToQColor(UT_GetBusyColor(pct)));
}

// Creates the widgets first, then connects them, and finally runs two of the handlers by hand so
// that the start state follows the same rules as later changes.
TKavoJobPanels::TKavoJobPanels(TForm_KAVO& form) : QObject(&form), F(form) {
  setObjectName("KavoJobPanels");
  // KavoJobPanels reads this pointer back right after construction, so it has to be set here.
  form.JobPanels = this;
  QWidget* top = F.centralWidget() ? F.centralWidget() : &F;

  Main_RzPanel_Location = new TKavoPanel(top, "Main_RzPanel_Location", "Change Location");
  Main_RzPanel_Location->setGeometry(0, 0, 300, 110);
  auto* loc = new QLabel("Location", Main_RzPanel_Location);
  loc->setGeometry(8, 30, 60, 22);
  Main_RzComboBox_Location = Named(new QComboBox(Main_RzPanel_Location), "Main_RzComboBox_Location", 70, 30, 220, 22);
  // Must come before Upper, which uses the box's line edit; a box that is not editable has none.
  Main_RzComboBox_Location->setEditable(true);
  Main_RzComboBox_Location->setInsertPolicy(QComboBox::NoInsert);
  Main_RzComboBox_Location->setMaxVisibleItems(10);
  Upper(Main_RzComboBox_Location);
  Main_RzButton_Change =
      Button(Main_RzPanel_Location, "Main_RzButton_Change", "Change", "Click to Change Item", 130, 74, 75, 26);
  Main_RzButton_LocationCancel =
      Button(Main_RzPanel_Location, "Main_RzButton_LocationCancel", "Cancel", "Click to Close ", 215, 74, 75, 26);
  Main_RzButton_LocationExit =
      Button(Main_RzPanel_Location, "Main_RzButton_LocationExit", "X", "Click to Close ", 272, 2, 24, 20);

  Main_RzPanel_CopyJob = new TKavoPanel(top, "Main_RzPanel_CopyJob", "Make Copy of Job");
  Main_RzPanel_CopyJob->setGeometry(0, 0, NarrowWidth(), 250);
  auto* cl = new QLabel("Collector", Main_RzPanel_CopyJob);
  cl->setGeometry(8, 28, 80, 18);
  Main_RzComboBox_CopyJobCollector =
      Named(new QComboBox(Main_RzPanel_CopyJob), "Main_RzComboBox_CopyJobCollector", 8, 46, 170, 22);
  Main_RzComboBox_CopyJobCollector->setEditable(true);
  Main_RzComboBox_CopyJobCollector->setInsertPolicy(QComboBox::NoInsert);
  Upper(Main_RzComboBox_CopyJobCollector);
  Main_Button_Collectors =
      Button(Main_RzPanel_CopyJob, "Main_Button_Collectors", "...", "Look at Collectors Full percent", 182, 46, 26, 22);
  auto* ol = new QLabel("OwnerID", Main_RzPanel_CopyJob);
  ol->setGeometry(8, 72, 80, 18);
  Main_Edit_CopyJobUserID = Named(new QLineEdit(Main_RzPanel_CopyJob), "Main_Edit_CopyJobUserID", 8, 90, 200, 22);
  Main_Edit_CopyJobUserID->setToolTip("New Owner ID");
  Main_RzCheckBox_CopyJobDelete = Named(new QCheckBox("Delete original AFTER Copy succeeds", Main_RzPanel_CopyJob),
                                        "Main_RzCheckBox_CopyJobDelete", 8, 116, 250, 22);
  Main_RzCheckBox_CopyJobDelete->setToolTip(kDeleteHint);
  auto* group = Named(new QGroupBox("Limit Pages Copied", Main_RzPanel_CopyJob), "Main_GroupBox_LimitPages", 8, 140,
                      250, 72);
  Main_RzCheckBox_LimitPages = Named(new QCheckBox("Limit Pages", group), "Main_RzCheckBox_LimitPages", 6, 16, 100, 20);
  Main_Label_StartPage = Named(new QLabel("Starting Page", group), "Main_Label_StartPage", 6, 40, 80, 20);
  Main_RzEdit_StartPage = Named(new QLineEdit(group), "Main_RzEdit_StartPage", 6, 40 + 0, 0, 0);
  Main_RzEdit_StartPage->setGeometry(86, 38, 50, 22);
  Main_Label_StopPage = Named(new QLabel("Ending Page", group), "Main_Label_StopPage", 140, 40, 60, 20);
  Main_RzEdit_StopPage = Named(new QLineEdit(group), "Main_RzEdit_StopPage", 196, 38, 50, 22);
  Main_RzEdit_StartPage->setToolTip(KavoPageLimitHint());
  Main_RzEdit_StopPage->setToolTip(KavoPageLimitHint());
  Main_RzButton_CopyJob =
      Button(Main_RzPanel_CopyJob, "Main_RzButton_CopyJob", "Make Copy", "Make the copy of the job", 8, 218, 90, 26);
  Main_RzButton_CopyJobCancel =
      Button(Main_RzPanel_CopyJob, "Main_RzButton_CopyJobCancel", "Cancel", "Click to Close ", 168, 218, 90, 26);
  Main_RzButton_CopyJobExit = Button(Main_RzPanel_CopyJob, "Main_RzButton_CopyJobExit", "X", "Click to Close ",
                                     NarrowWidth() - 26, 2, 24, 20);

  const double w = F.G_Resizer_Width_Ratio > 0 ? F.G_Resizer_Width_Ratio : 1.0;
  // Placed so that it needs the wide panel: at ratio 1 it spans 264 to 639, while the narrow panel
  // ends at 265 and the wide one at 650. Its height is 121 * 1.7, rounded to 206.
  SCC_StringAlignGrid = Named(new QTableWidget(Main_RzPanel_CopyJob), "SCC_StringAlignGrid", int(std::lround(w * 264)),
                              28, int(std::lround(w * 375)), int(std::lround(w * 121 * 1.7)));
  SCC_StringAlignGrid->setColumnCount(4);
  SCC_StringAlignGrid->setHorizontalHeaderLabels({"Collector", "State", "Full%", ""});
  SCC_StringAlignGrid->verticalHeader()->hide();
  SCC_StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SCC_StringAlignGrid->setSelectionMode(QAbstractItemView::NoSelection);
  // The view does not take ownership of a delegate, so the grid is made its parent to free it.
  SCC_StringAlignGrid->setItemDelegate(new TKavoSccBarDelegate(SCC_StringAlignGrid));
  // Without tracking, moves arrive only while a button is held, and eventFilter could not change
  // the cursor on mere hovering.
  SCC_StringAlignGrid->setMouseTracking(true);
  // Mouse events of a table go to its viewport, not to the table itself.
  SCC_StringAlignGrid->viewport()->installEventFilter(this);

  for (TKavoPanel* p : {Main_RzPanel_Location, Main_RzPanel_CopyJob}) KavoRegisterPanel(F, p);
  for (QPushButton* b : {Main_RzButton_LocationCancel, Main_RzButton_LocationExit})
    connect(b, &QPushButton::clicked, Main_RzPanel_Location, &QWidget::hide);
  for (QPushButton* b : {Main_RzButton_CopyJobCancel, Main_RzButton_CopyJobExit})
    connect(b, &QPushButton::clicked, this, [this] { Main_RzButton_CopyJobCloseClick(); });
  connect(Main_RzComboBox_CopyJobCollector, &QComboBox::editTextChanged, this,
          [this] { Main_RzComboBox_CopyJobCollectorChange(); });
  connect(Main_Edit_CopyJobUserID, &QLineEdit::textChanged, this, [this] { Main_RzComboBox_CopyJobCollectorChange(); });
  connect(Main_RzCheckBox_LimitPages, &QCheckBox::toggled, this, [this] { Main_RzCheckBox_LimitPagesClick(); });
  connect(Main_Button_Collectors, &QPushButton::clicked, this, [this] { Main_Button_CollectorsClick(); });
  // Nothing is ticked or typed yet, so these two calls hide the page fields and disable "Make
  // Copy".
  Main_RzCheckBox_LimitPagesClick();
  Main_RzComboBox_CopyJobCollectorChange();
  // A child that is not hidden explicitly appears together with its parent.
  SCC_StringAlignGrid->hide();
}

// A ratio of zero or less counts as 1, so the panel cannot collapse. At 1.25 the 265 becomes
// 331.25, rounded to 331.
int TKavoJobPanels::NarrowWidth() const {
  return int(std::lround(265 * (F.G_Resizer_Width_Ratio > 0 ? F.G_Resizer_Width_Ratio : 1.0)));
}
// Same rule as NarrowWidth; at 1.25 the 650 becomes 812.5, rounded to 813.
int TKavoJobPanels::WideWidth() const {
  return int(std::lround(650 * (F.G_Resizer_Width_Ratio > 0 ? F.G_Resizer_Width_Ratio : 1.0)));
}

// Runs on each change of the collector or the owner; both must hold more than blanks before the
// copy can be started.
void TKavoJobPanels::Main_RzComboBox_CopyJobCollectorChange() {
  Main_RzButton_CopyJob->setEnabled(!Main_RzComboBox_CopyJobCollector->currentText().trimmed().isEmpty() &&
                                    !Main_Edit_CopyJobUserID->text().trimmed().isEmpty());
}

void TKavoJobPanels::Main_RzCheckBox_LimitPagesClick() {
  const bool on = Main_RzCheckBox_LimitPages->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Main_Label_StartPage, Main_Label_StopPage, Main_RzEdit_StartPage,
                                                    Main_RzEdit_StopPage})
    w->setVisible(on);
  // Emptied on both ticking and unticking, so no old page number stays behind in a hidden field.
  Main_RzEdit_StartPage->clear();
  Main_RzEdit_StopPage->clear();
  // A copy of some pages must not delete the whole original.
  if (on) Main_RzCheckBox_CopyJobDelete->setChecked(false);
  // Unticking the limit frees the delete box again but does not bring back a tick it had before.
  Main_RzCheckBox_CopyJobDelete->setEnabled(!on);
  Main_RzCheckBox_CopyJobDelete->setToolTip(on ? kDeleteLimitedHint : kDeleteHint);
}

void TKavoJobPanels::Main_RzButton_CopyJobCloseClick() {
  Main_RzPanel_CopyJob->hide();
  SCC_StringAlignGrid->hide();
  Main_RzPanel_CopyJob->resize(NarrowWidth(), Main_RzPanel_CopyJob->height());
}

// ------------------------------------------------------------ the collector list

void TKavoJobPanels::Main_Button_CollectorsClick() { Request_SCC(); }

void TKavoJobPanels::Request_SCC() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  // Drops the handler of the previous request before a new one is registered, so pressing "..."
  // again does not leave the old entry behind.
  mc.UT_MsgCtrl_Delete(SCC_Id);
  SCC_Id = mc.UT_MsgCtrl_Add(nullptr, nullptr, false, 0, false, [this](const QByteArray& b) { Process_SCC(b); });
  QByteArray m = UT_Init_Msg(257, 225);
  const QByteArray rid = SCC_Id.toLatin1().left(20);
  // Replaces as many bytes as it inserts, at most 20, so the message keeps its length and the
  // fields after it do not shift.
  m.replace(45, rid.size(), rid);
  LB_StrPCopy("*", m, 200, 8);
  LB_StrPCopy("*", m, 208, 8);
  m[256] = '<';
  mc.UT_MsgCtrl_Send_Msg(m);
}

// Called once per block of the answer. An error block is dropped, leaving the records gathered so
// far as they are and the table untouched.
void TKavoJobPanels::Process_SCC(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, kSccSize);
  if (rec[kavo::kHdrErrorIndicator] == '2') return;
  if (rec[kavo::kHdrFirstResponse] == 'T') {
    // A new answer starts from nothing, so records of an earlier one that never reached its
    // closing block are not mixed in.
    SCC.clear();
    SCC.reserve(100);
  }
  // The block marked '2' only closes the answer and is not stored: three record blocks followed by
  // it make three rows.
  if (rec[kavo::kHdrFlagStream] != '2') {
    SCC.push_back(rec);
    return;
  }
  Display_SCC();
  // The table has its own copies of the texts by now, so the records are not needed any longer.
  SCC.clear();
}

// With no records it returns before touching the panel, so an empty answer opens nothing.
void TKavoJobPanels::Display_SCC() {
  if (SCC.empty()) return;
  Main_RzPanel_CopyJob->resize(WideWidth(), Main_RzPanel_CopyJob->height());
  // The button does not follow the panel's edge by itself, so its place is worked out from the new
  // width.
  Main_RzButton_CopyJobExit->move(Main_RzPanel_CopyJob->width() - 26, 2);
  QTableWidget* g = SCC_StringAlignGrid;
  // With sorting on, the table could move a row while its cells are still being set.
  g->setSortingEnabled(false);
  g->setRowCount(int(SCC.size()));
  using namespace L225;
  for (size_t i = 0; i < SCC.size(); ++i) {
    const QByteArray& r = SCC[i];
    bool ok = false;
    int state = Field(r, STATE_CODE.offset, STATE_CODE.width).toInt(&ok);
    // An unreadable state becomes 0, which is shown in red like the other states outside 1, 4 and
    // 5.
    if (!ok) state = 0;
    const QString pctText = QString::fromLatin1(r.mid(PERCENT_FULL.offset, PERCENT_FULL.width));
    const double pct = LB_StrToFloat(pctText, pctText.size());
    auto* name = new QTableWidgetItem(" " + Field(r, COLLECTOR.offset, COLLECTOR.width) + " ");
    name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Red warns of a poor choice: over 99 percent full, or any state but 1. Exactly 99 in state 1
    // stays black; state 4 gives a red name beside an olive state.
    name->setForeground(pct > 99 || state != 1 ? QColor(Qt::red) : QColor(Qt::black));
    auto* st = new QTableWidgetItem(" " + Field(r, STATE.offset, STATE.width) + " ");
    st->setTextAlignment(Qt::AlignCenter);
    st->setForeground(state == 1 ? QColor(Qt::black) : state == 4 || state == 5 ? QColor(0x80, 0x80, 0)
                                                                                 : QColor(Qt::red));
    auto* full = new QTableWidgetItem(" " + LB_TrimZeroStr(pctText.trimmed()) + "%");
    // Sorting uses this number, not the text, by which "9.5" would come ahead of "80".
    full->setData(Qt::UserRole, pct);
    g->setItem(int(i), 0, name);
    g->setItem(int(i), 1, st);
    g->setItem(int(i), 2, full);
    g->setItem(int(i), 3, new QTableWidgetItem());
  }
  // Fullest first.
  std::vector<int> order(SCC.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::vector<std::vector<QTableWidgetItem*>> rows(SCC.size());
  // The items are taken out first because a table refuses an item it still owns. Each one is set
  // again below, so none is lost.
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c = 0; c < 4; ++c) rows[size_t(r)].push_back(g->takeItem(r, c));
  // Only the row numbers are sorted, and equal percentages keep their order of arrival: 40, 95, 40
  // gives the order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return rows[size_t(a)][2]->data(Qt::UserRole).toDouble() > rows[size_t(b)][2]->data(Qt::UserRole).toDouble();
  });
  for (int r = 0; r < int(order.size()); ++r)
    for (int c = 0; c < 4; ++c) g->setItem(r, c, rows[size_t(order[size_t(r)])][size_t(c)]);
  g->resizeColumnsToContents();
  // The bar column gets what the other three leave, at least 20: a viewport of 375 with columns of
  // 90, 60 and 50 leaves 175.
  g->setColumnWidth(3, std::max(20, g->viewport()->width() - g->columnWidth(0) - g->columnWidth(1) - g->columnWidth(2)));
  if (auto* h = g->horizontalHeaderItem(2)) h->setBackground(UT_ColorToQColor(clBtnHighlight));
  g->show();
  g->raise();
}

void TKavoJobPanels::SCC_StringAlignGridMouseDown(int row) {
  QTableWidget* g = SCC_StringAlignGrid;
  // Row -1 comes from a press below the last row.
  if (row < 0 || row >= g->rowCount() || !g->item(row, 0)) return;
  // Display_SCC pads the name with a blank on each side, which must not get into the box.
  const QString name = g->item(row, 0)->text().trimmed();
  if (name.isEmpty()) return;
  // Fires editTextChanged, so "Make Copy" is checked again without a call here.
  Main_RzComboBox_CopyJobCollector->setEditText(name);
  g->hide();
  Main_RzPanel_CopyJob->resize(NarrowWidth(), Main_RzPanel_CopyJob->height());
  Main_RzButton_CopyJobExit->move(Main_RzPanel_CopyJob->width() - 26, 2);
}

bool TKavoJobPanels::eventFilter(QObject* o, QEvent* e) {
  if (o == SCC_StringAlignGrid->viewport()) {
    if (e->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(e);
      SCC_StringAlignGridMouseDown(SCC_StringAlignGrid->rowAt(int(m->position().y())));
      // The press ends here for whichever mouse button it was, and the table does no handling of
      // its own.
      return true;
    }
    if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      // Only the row counts, not the column; over the empty space below the rows the arrow returns
      // and the hint is cleared.
      const bool data = SCC_StringAlignGrid->rowAt(int(m->position().y())) >= 0;
      SCC_StringAlignGrid->viewport()->setCursor(data ? Qt::PointingHandCursor : Qt::ArrowCursor);
      SCC_StringAlignGrid->viewport()->setToolTip(
          data ? "Left-Click to copy to this Collector\n\nNOTE: if Collector is RED it is NOT in an READY State or\n"
                 "        may already be TOO FULL for any additional data"
               : QString());
    }
  }
  return QObject::eventFilter(o, e);
}

QString KavoPageLimitHint() {
  return "A page number, or F for the first page or L for the last page,\neach with an optional + or - modifier "
         "(L-10: the last page minus 10 pages, F+10: the first page plus 10)";
}

// Creates the panels on first use. The result of new is not kept because the constructor stores
// itself in the form, which is also its QObject parent and frees it.
TKavoJobPanels& KavoJobPanels(TForm_KAVO& form) {
  if (!form.JobPanels) new TKavoJobPanels(form);
  return *form.JobPanels;
}
