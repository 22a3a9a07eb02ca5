// Last Start/Stop (page 14): the processes started and stopped last, in two
// grids laid side by side or one above the other.
#include "client/screens/kavo_last_startstop.h"

#include <QMenu>
#include <QMouseEvent>

#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_screen_fields.h"

using namespace kavo_screens;

// Asks for one reply of started and stopped processes, keeps up to 40 raw rows of each in LP_Table
// and draws both grids from that table. Enter sends the request, its callback Process_LP fills the
// table, and Display_LP_Processes draws it; a clear empties the table and draws by the same route.
// Mouse events of the started grid come in through eventFilter. A press stores its row in
// LP_Popup_Row before the menu opens, and the menu handlers read the process name back from the
// grid's text.
TKavoLastStartStopScreen::TKavoLastStartStopScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Std(std_requests), PR(std_requests.PR) {
  if (!PR) return;
  QMenu* m = PR->LP_PopupMenu;
  LP_PopupItem_ViewProcessDetail = m->addAction(QString());
  LP_PopupItem_ViewProcessDetail->setObjectName("LP_PopupItem_ViewProcessDetail");
  LP_PopupItem_ViewProcessH = m->addAction(QString());
  LP_PopupItem_ViewProcessH->setObjectName("LP_PopupItem_ViewProcessH");
  LP_PopupItem_ViewVadAru = m->addAction(QString());
  LP_PopupItem_ViewVadAru->setObjectName("LP_PopupItem_ViewVadAru");
  connect(LP_PopupItem_ViewProcessDetail, &QAction::triggered, this, [this] { LP_PopupItem_ViewProcessDetailClick(); });
  connect(LP_PopupItem_ViewProcessH, &QAction::triggered, this, [this] { LP_PopupItem_ViewProcessHClick(); });
  connect(LP_PopupItem_ViewVadAru, &QAction::triggered, this, [this] { LP_PopupItem_ViewVadAruClick(); });
  QTableWidget* g = PR->LP_StringAlignGrid_Start;
  // Without tracking, Qt reports moves only while a button is held, and the hand cursor and hint
  // need plain hovering. The filter sits on the viewport because a table's cell events arrive
  // there.
  g->setMouseTracking(true);
  g->viewport()->setMouseTracking(true);
  g->viewport()->installEventFilter(this);
}

// Moves are passed on to the grid after the hover handling. A press is swallowed unless it is the
// left button, so only a left press still reaches the grid's own selection. A point outside the
// cells is handed on as row and column -1.
bool TKavoLastStartStopScreen::eventFilter(QObject* o, QEvent* e) {
  if (PR && o == PR->LP_StringAlignGrid_Start->viewport() &&
      (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress)) {
    auto* me = static_cast<QMouseEvent*>(e);
    const QModelIndex ix = PR->LP_StringAlignGrid_Start->indexAt(me->position().toPoint());
    const int row = ix.isValid() ? ix.row() : -1, col = ix.isValid() ? ix.column() : -1;
    if (e->type() == QEvent::MouseMove) {
      LP_StringAlignGrid_StartMouseMove(row, col);
      return false;
    }
    LP_StringAlignGrid_StartMouseDown(row, col, me->globalPosition().toPoint());
    return me->button() != Qt::LeftButton;
  }
  return QObject::eventFilter(o, e);
}

// Works on the displayed text: column 2 holds the name, column 1 the CPU and PIN. A row without a
// name, on CPU 3 with PIN 120, gives "3,120"; an emptied row gives an empty string.
QString TKavoLastStartStopScreen::RowName(int row) const {
  if (!PR || row < 0) return QString();
  const QTableWidget* g = PR->LP_StringAlignGrid_Start;
  auto cell = [g, row](int c) {
    const QTableWidgetItem* it = g->item(row, c);
    return it ? it->text().trimmed() : QString();
  };
  const QString name = cell(2);
  return name.isEmpty() ? cell(1) : name;
}

void TKavoLastStartStopScreen::LP_StringAlignGrid_StartMouseMove(int row, int col) {
  if (!PR) return;
  QTableWidget* g = PR->LP_StringAlignGrid_Start;
  const QTableWidgetItem* it = row >= 0 ? g->item(row, col) : nullptr;
  const bool filled = it && !it->text().trimmed().isEmpty();
  const bool hand = filled && (col == 1 || col == 2);
  g->viewport()->setCursor(KavoHandCursor(hand ? "HANDPOINTLR" : ""));
  // A hand implies a filled cell, so the item exists here.
  if (hand)
    g->item(row, col)->setToolTip("Process " + RowName(row) +
                                   "\r\n\r\nLeft-click to display Process Detail for this Process\r\n"
                                   "Right-click to display Action Menu");
}

void TKavoLastStartStopScreen::LP_StringAlignGrid_StartMouseDown(int row, int col, const QPoint& global) {
  if (!PR || row < 0) return;
  const QTableWidgetItem* it = PR->LP_StringAlignGrid_Start->item(row, col);
  if (!it || it->text().trimmed().isEmpty()) return;
  LP_Popup_Row = row;
  const QString name = RowName(row);
  LP_PopupItem_ViewProcessDetail->setText(name + " - View Process Detail");
  LP_PopupItem_ViewProcessH->setText(name + " - View ProcessH Entity");
  LP_PopupItem_ViewVadAru->setText(name + " - View VadAru");
  LP_PopupItem_ViewVadAru->setVisible(Std.VadAru());
  if (Std.RegisterControl)
    for (QObject* o : {static_cast<QObject*>(PR->LP_PopupMenu), static_cast<QObject*>(LP_PopupItem_ViewProcessDetail),
                       static_cast<QObject*>(LP_PopupItem_ViewProcessH), static_cast<QObject*>(LP_PopupItem_ViewVadAru)})
      Std.RegisterControl(o);
  // popup() returns at once, unlike exec(), so the row and captions must be set before this point;
  // the choice arrives later through the actions' signals.
  PR->LP_PopupMenu->popup(global);
}

void TKavoLastStartStopScreen::LP_PopupItem_ViewProcessDetailClick() {
  // Empty when LP_Popup_Row is still -1 or the row has been emptied, and then no page switch is
  // asked for.
  const QString name = RowName(LP_Popup_Row);
  if (!name.isEmpty()) Std.Call("Switch_Page_to_MP", {name});
}

void TKavoLastStartStopScreen::LP_PopupItem_ViewProcessHClick() {
  const QString name = RowName(LP_Popup_Row);
  if (!name.isEmpty()) Std.Call("Switch_Page_to_MH", {name});
}

void TKavoLastStartStopScreen::LP_PopupItem_ViewVadAruClick() {
  const QString name = RowName(LP_Popup_Row);
  if (!name.isEmpty()) Std.Call("Switch_Page_to_PG", {name});
}

void TKavoLastStartStopScreen::BeforeTabs(int) { Set_LP_Split(SplitHorizontal()); }

void TKavoLastStartStopScreen::Enter(int) {
  Std.Refresh_Settings();
  Request_LP();
}

void TKavoLastStartStopScreen::Clear(const QString&, const QStringList&) { Clear_Screen_LP(); }

void TKavoLastStartStopScreen::Request_LP() {
  // The previous registration goes first: once its id is overwritten below, it could no longer be
  // named for deletion. The new callback is in place before the send.
  Std.Mc().UT_MsgCtrl_Delete(Std.Id("LP"));
  Std.Id("LP") = Std.Mc().UT_MsgCtrl_Add(nullptr, nullptr, false, Std.RefreshMs, false,
                                [this](const QByteArray& r) { Process_LP(r); });
  Std.Send("LP", 241, 205);
}

void TKavoLastStartStopScreen::Process_LP(const QByteArray& reply) {
  TKavoStartStop s = KavoDecode205(reply);
  // All 40 slots are rewritten, so a shorter reply leaves nothing of a longer one: with 12 started
  // processes, slots 12 to 39 become empty. Entries past the fortieth are dropped.
  for (int i = 0; i < 40; ++i) {
    LP_Table[0][size_t(i)] = i < s.Started.size() ? s.Started[i] : QByteArray();
    LP_Table[1][size_t(i)] = i < s.Stopped.size() ? s.Stopped[i] : QByteArray();
  }
  Display_LP_Processes();
  // The automation hook reads the answers shown so far ("get LP_StringAlignGrid_Start kavoDisplays").
  if (PR)
    PR->LP_StringAlignGrid_Start->setProperty("kavoDisplays",
                                              PR->LP_StringAlignGrid_Start->property("kavoDisplays").toInt() + 1);
}

void TKavoLastStartStopScreen::Display_LP_Processes() {
  if (!PR) return;
  QTableWidget* grids[2] = {PR->LP_StringAlignGrid_Start, PR->LP_StringAlignGrid_Stop};
  QLabel* none[2] = {PR->LP_Start_RzPanel_NotFound, PR->LP_Stop_RzPanel_NotFound};
  for (int k = 0; k < 2; ++k) {
    QTableWidget* g = grids[k];
    // The "not found" label is shown first and hidden by the first filled row, so it stays only
    // over a list with none.
    none[k]->raise();
    none[k]->show();
    QStringList rows;
    for (int i = 0; i < 40; ++i) {
      const QByteArray& row = LP_Table[size_t(k)][size_t(i)];
      if (row.isEmpty()) {
        // Setting a null item deletes the old one; the mouse handlers then find no item and treat
        // the cell as blank.
        for (int c = 0; c < 10; ++c) g->setItem(i, c, nullptr);
        continue;
      }
      none[k]->hide();
      TKavoRow268 t = KavoDecodeRow268(row);
      QString when = k == 0 ? t.Started : t.Stopped;
      QStringList cells = {" " + when + " ", " " + t.Cpu + "," + t.Pin + " ", " " + t.Name + " ", t.Backup ? "B" : "",
                           " " + t.CurPri + " ", t.PType == '1' ? "G" : t.PType == '2' ? "O" : "?",
                           " " + t.Object + " ", " " + t.UserId + " ", " " + t.Ancestor + " ", " " + t.HomeTerm + " "};
      // The table owns its items and deletes the one it replaces, along with any tooltip set on it
      // by hovering.
      for (int c = 0; c < 10; ++c) g->setItem(i, c, new QTableWidgetItem(cells[c]));
      QStringList trimmed;
      for (const QString& c : cells) trimmed << c.trimmed();
      rows << trimmed.join(';');
    }
    // Empty slots are skipped, so a position in this text need not equal the grid row.
    g->setProperty("kavoRows", rows.join('|'));
    g->resizeColumnsToContents();  // every text whole
  }
}

void TKavoLastStartStopScreen::Clear_Screen_LP() {
  for (auto& t : LP_Table)
    for (QByteArray& r : t) r.clear();
  // Drawing the emptied table also brings the "not found" labels back. The request's registration
  // is left as it is.
  Display_LP_Processes();
}

// Horizontal means one above the other. On a 600 x 400 tab both groups are then 597 x 195, the
// second starting at y 194; otherwise both are 298 x 388, the second starting at x 300.
void TKavoLastStartStopScreen::Set_LP_Split(bool horizontal) {
  if (!PR) return;
  QWidget* tab = PR->LP_Page;
  int H = tab->height(), W = tab->width();
  if (horizontal) {
    PR->LP_GroupBox_Start->setGeometry(0, 0, W - 3, H / 2 - 5);
    PR->LP_GroupBox_Stop->setGeometry(0, H / 2 - 6, W - 3, H / 2 - 5);
  } else {
    PR->LP_GroupBox_Start->setGeometry(0, 0, W / 2 - 2, H - 12);
    PR->LP_GroupBox_Stop->setGeometry(W / 2, 0, W / 2 - 2, H - 12);
  }
}
