// The Expand diagram screen: its sources, the boxes' and connectors' clicks,
// drags and hints, the change of a system's box, the detail panels' texts and
// the speed buttons. Its controls are made in kavo_expand_diagram_build.cpp.

#include "client/screens/kavo_expand_diagram.h"


#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QPainter>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/net/kavo_probe.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_expand_kinds.h"

#include "client/screens/kavo_expand_diagram_parts.h"

using namespace kavo_expand_diagram;

// Hands the ini file to the model, then ties the shared Expand sources to this screen. Without a
// prober only the ini file is set, and the sources stay as they were.
void TKavoExpandDiagram::BindSources(TKavoIni* ini) {
  Model.Ini = ini;
  if (!Prober) return;
  Prober->Display_Expand = [this](int code, int row) { Display_Expand(code, row); };
  // The closure keeps this pointer, not the screen, so a later change of Prober does not reach it.
  // The prober must live as long as the source may be called.
  TKavoProber* prober = Prober;
  KavoExpandProbeSource() = [prober](int code) {
    const int r = prober->ExpandRow(code);
    // Row 0 is refused as well as a negative row or one past the table. The caller then gets an
    // empty probe, and the table is not indexed.
    if (r < 1 || r >= TKavoProber::kRows) return KavoExpandProbe{};
    const Probe_Info_def& p = prober->G_Probe_Info[size_t(r)];
    return KavoExpandProbe{p.ExpName1, p.ExpName2, p.ExpNode};
  };
  // Asks Ini() at each call instead of keeping its pointer. A section without the key, or no ini
  // file, counts as not hidden.
  KavoExpandHiddenSource() = [this](const QString& section) {
    TKavoIni* i = Ini();
    return i && i->ReadBool(section, "Hidden", false);
  };
  // A frame source that is already set is kept, so this screen's Frame only fills the gap.
  if (!KavoExpandFrameSource()) KavoExpandFrameSource() = Frame;
}

// The first checked button wins, in the order bytes, frames, states. Buttons that are not made yet
// are passed over, so the answer before the controls exist is "-".
QString TKavoExpandDiagram::LabelMode() const {
  if (ED_SpeedButton_Bytes && ED_SpeedButton_Bytes->isChecked()) return "B";
  if (ED_SpeedButton_Frames && ED_SpeedButton_Frames->isChecked()) return "F";
  if (ED_SpeedButton_State && ED_SpeedButton_State->isChecked()) return "S";
  return "-";
}

void TKavoExpandDiagram::Clear(const QString& code, const QStringList&) {
  if (code == "ED") Clear_Screen_ED();
}

void TKavoExpandDiagram::TimerTick(const QString& timer) {
  if (timer == "Main_Timer_1_second") UT_Expand_Display_Diagram();
}

// The full refresh, run by the one-second timer, by a drop and by the Connected Only box. It
// copies the selection and the controls' values into the model, lets the model work, then has Sync
// carry the result to the scene.
void TKavoExpandDiagram::UT_Expand_Display_Diagram() {
  Ini();
  // A pass during a drag could put the box back under the user's mouse. BoxDropped must therefore
  // clear the flag before it calls this method.
  if (Model.Dragging) return;
  if (Expand) {
    Model.CurNbr = Expand->G_Expand_CurNbr;
    Model.CurNet = Expand->G_Expand_CurNet;
  }
  Model.ConnectedOnly = ED_RzCheckBox_ConnectedOnly && ED_RzCheckBox_ConnectedOnly->isChecked();
  Model.TrackPos = ED_TrackBar ? ED_TrackBar->value() : 10;
  Model.UT_Expand_Display_Diagram();
  Sync();
}

// Brings the scene into line with the model's records: makes missing items, applies the records
// and deletes what is left over. Boxes come before connectors, because a connector is laid between
// the places its two boxes have just received.
void TKavoExpandDiagram::Sync() {
  if (!ED_RzPanel_Resize) return;
  // Runs every second: items are found by their system's place, and those
  // the model no longer has are the ones this pass did not see.
  const unsigned pass = ++sync_;
  // Emptied first, because entries of the last pass may point to items that the sweep below
  // deletes. After the loop it holds only boxes seen in this pass.
  for (auto& net : box_at_) net.fill(nullptr);
  for (const auto& net : Model.Sys)
    for (const Ctrl_Expand_Sys_def& s : net) {
      if (!s.HasBox) continue;
      // The lookup inserts a null entry for a new name, and the reference lets the new item be
      // stored straight into the table.
      TKavoExpandBoxItem*& it = boxes_[s.BoxName];
      if (!it) {
        it = new TKavoExpandBoxItem(*this, s.BoxName);
        it->setVisible(false);
        ED_RzPanel_Resize->addItem(it);
      }
      it->Seen = pass;
      it->Apply(s);
      // A record whose numbers lie outside the table keeps its box on the diagram, but connectors
      // cannot find that box and get an empty rectangle for it.
      if (s.Net >= 0 && s.Net < TKavoExpandModel::kNets && s.Nbr >= 0 && s.Nbr < TKavoExpandModel::kSystems)
        box_at_[size_t(s.Net)][size_t(s.Nbr)] = it;
    }
  for (auto i = boxes_.begin(); i != boxes_.end();) {
    if (i.value()->Seen == pass) {
      ++i;
      continue;
    }
    // Deleting a graphics item also takes it out of its scene, so only the table entry remains to
    // be erased.
    delete i.value();
    i = boxes_.erase(i);
  }
  for (const Ctrl_Expand_Con_def& c : Model.Con) {
    if (!c.Exists) continue;
    TKavoExpandConItem*& it = cons_[c.Name];
    if (!it) {
      it = new TKavoExpandConItem(*this, c.Name);
      it->setVisible(false);
      ED_RzPanel_Resize->addItem(it);
    }
    it->Seen = pass;
    // The box's rectangle in the scene, from its present position and size. It is empty when the
    // system has no box in this pass.
    auto rect = [this, &c](int nbr) {
      const bool in = c.Net >= 0 && c.Net < TKavoExpandModel::kNets && nbr >= 0 && nbr < TKavoExpandModel::kSystems;
      const TKavoExpandBoxItem* b = in ? box_at_[size_t(c.Net)][size_t(nbr)] : nullptr;
      return b ? QRectF(b->pos(), b->boundingRect().size()) : QRectF();
    };
    it->Apply(c, rect(c.First), rect(c.Second));
  }
  for (auto i = cons_.begin(); i != cons_.end();) {
    if (i.value()->Seen == pass) {
      ++i;
      continue;
    }
    delete i.value();
    i = cons_.erase(i);
  }
}

// Starts a drag: the flag holds back the timed refresh until BoxDropped ends it. The connection
// panel is hidden, since the box's connections are about to move.
void TKavoExpandDiagram::BoxPressed() {
  Model.Dragging = true;
  if (ED_RzPanel_DetailCon) ED_RzPanel_DetailCon->hide();
}

// Ends a drag: snaps the box, stores its new place in the record and refreshes at once, so that
// the connectors follow without waiting for the timer.
void TKavoExpandDiagram::BoxDropped(const QString& name, QPointF pos) {
  Ctrl_Expand_Sys_def* s = Model.Box(name);
  // Cleared before the check for a missing record. Otherwise a box that vanished during the drag
  // would leave the refresh stopped.
  Model.Dragging = false;
  if (!s) return;
  int left = int(pos.x()), top = int(pos.y());
  TKavoExpandModel::Snap(&left, &top, s->W, s->H);
  s->X = left;
  s->Y = top;
  // The record takes the box's place as it is on the screen.
  s->Left = left;
  s->Top = top;
  // Looks up with value(), which adds no null entry for an unknown name. Sync's sweep reads every
  // entry's item and would fail on a null one.
  if (TKavoExpandBoxItem* it = boxes_.value(name)) it->setPos(left, top);
  UT_Expand_Display_Diagram();
}

namespace {

// The "Select Color" items in their order, and the pictures' kinds by item.
const KavoRgb kChangeColors[] = {KavoRgbOf(255, 0, 0),   KavoRgbOf(0, 0, 255),   KavoRgbOf(255, 0, 255),
                                 KavoRgbOf(0, 255, 255), KavoRgbOf(255, 255, 0), KavoRgbOf(128, 0, 128),
                                 KavoRgbOf(0, 255, 0),   KavoRgbOf(0, 0, 0)};

}  // namespace

// Fills the Change System panel from the box's record and shows it beside the box. Nothing in the
// record changes until ED_RzButton_ChangeSaveClick.
void TKavoExpandDiagram::ED_ImageMouseDown(const QString& box_name) {
  Ctrl_Expand_Sys_def* s = Model.Box(box_name);
  if (!s || !ED_RzPanel_ChangeSys) return;
  if (ED_RzPanel_DetailCon) ED_RzPanel_DetailCon->hide();
  // The system is remembered by its place in Model.Sys, not by a pointer, and the save looks it up
  // again.
  change_net_ = s->Net;
  change_nbr_ = s->Nbr;
  ED_RzPanel_ChangeSys_Caption->setText("Change " + s->Caption);
  ED_RzCheckBox_Hide->setChecked(s->Hidden);
  // Pictures 1 to 4 are buttons 0 to 3, and any other value checks button 4. So 3 checks button 2
  // and is saved as 3 again, while 0 checks button 4 and is saved as 5.
  ED_RzRadioGroup_Picture->button(s->PicWanted >= 1 && s->PicWanted <= 4 ? s->PicWanted - 1 : 4)->setChecked(true);
  int color = 0;  // any other colour selects "Red"
  for (int i = 0; i < 8; ++i)
    if (kChangeColors[i] == s->Border) color = i;
  ED_RzRadioGroup_Color->button(color)->setChecked(true);
  // Beside the box, inside the visible part of the diagram.
  const QPoint at = ED_RzPanel_Base->mapFromScene(QPointF(s->X + s->W, s->Y));
  int left = at.x();
  // When the panel would pass the right edge it goes to the left of the box. With a view 1000
  // wide, a panel of 300 and a box from 700 to 800, 800 + 300 is too far, so the panel starts at
  // 700 - 300 = 400.
  if (left + ED_RzPanel_ChangeSys->width() > ED_RzPanel_Base->width())
    left = ED_RzPanel_Base->mapFromScene(QPointF(s->X, s->Y)).x() - ED_RzPanel_ChangeSys->width();
  // The inner max keeps the upper limit from falling below 0 when the panel is taller than the
  // view, as std::clamp needs its limits in order.
  const int top = std::clamp(at.y(), 0, std::max(0, ED_RzPanel_Base->height() - ED_RzPanel_ChangeSys->height()));
  ED_RzPanel_ChangeSys->move(std::max(0, left), top);
  ED_RzPanel_ChangeSys->show();
  ED_RzPanel_ChangeSys->raise();
}

// Passes a changed record to the model's system step, then runs the connection step for the same
// net and system number. The caller must have written the record first. The save calls Sync
// afterwards; HideShow does not, so there the diagram follows at the next refresh.
void TKavoExpandDiagram::AlterAndReattach(Ctrl_Expand_Sys_def& s) {
  Model.UT_Expand_System_Alter(s);
  Connect_Alter_def q;
  q.Net = s.NetName;
  q.First = s.Nbr;
  q.Second = 999;
  Model.UT_Expand_Connect_Alter(q);
}

// Writes the panel's choices into the system remembered by ED_ImageMouseDown. Numbers outside the
// model's table end it before any record is touched.
void TKavoExpandDiagram::ED_RzButton_ChangeSaveClick() {
  if (change_net_ < 0 || change_net_ >= TKavoExpandModel::kNets || change_nbr_ < 0 ||
      change_nbr_ >= TKavoExpandModel::kSystems)
    return;
  Ctrl_Expand_Sys_def& s = Model.Sys[size_t(change_net_)][size_t(change_nbr_)];
  // checkedId() is -1 when no button is checked. The max turns that into the first picture, and
  // the clamp on the next line does the same for the colour.
  s.PicWanted = std::max(0, ED_RzRadioGroup_Picture->checkedId()) + 1;
  s.Border = kChangeColors[std::clamp(ED_RzRadioGroup_Color->checkedId(), 0, 7)];
  s.Hidden = ED_RzCheckBox_Hide->isChecked();
  AlterAndReattach(s);
  ED_RzPanel_ChangeSys->hide();
  Sync();
}

// Opens the Hide and Show menu for a right press in column 5 of a data row. The header row and
// rows without a row ID get no menu.
void TKavoExpandDiagram::EDS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y) {
  if (button != Qt::RightButton || !f) return;
  const QPoint cell = f->CellAt(x, y);
  if (cell.y() < 1 || cell.x() != 5 || f->Grid->GetRowID(cell.y()).isEmpty()) return;
  // The menu is opened with popup(), which returns at once, so the row must be kept here for
  // HideShow to use when an item is chosen.
  EDS_Row = cell.y();
  const QString net = f->Grid->Cells(0, cell.y()).trimmed(), name = f->Grid->Cells(1, cell.y()).trimmed();
  const QString who = net.isEmpty() ? name : net + "." + name;
  // Clearing also deletes the actions the menu owns, together with their connections, so repeated
  // right presses do not pile up handlers.
  EDS_PopupMenu->clear();
  QAction* show = EDS_PopupMenu->addAction(who + " - Show this System");
  show->setObjectName("EDS_PopupItem_ShowthisSystem");
  connect(show, &QAction::triggered, this, [this] { EDS_PopupItem_ShowthisSystemClick(); });
  QAction* hide = EDS_PopupMenu->addAction(who + " - Hide this System");
  hide->setObjectName("EDS_PopupItem_HidethisSystem");
  connect(hide, &QAction::triggered, this, [this] { EDS_PopupItem_HidethisSystemClick(); });
  EDS_PopupMenu->popup(QCursor::pos());
}

// Marks the cells that have the actions menu with a hand cursor and a hint. Elsewhere both are
// reset, because they belong to the whole viewport and would otherwise stay.
void TKavoExpandDiagram::EDS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) {
  if (!f) return;
  const QPoint cell = f->CellAt(x, y);
  QWidget* w = f->Grid->viewport();
  if (cell.y() >= 1 && cell.x() == 5) {
    w->setCursor(Hand("HANDPOINTR", Qt::PointingHandCursor));
    w->setToolTip("System " + f->Grid->Cells(0, cell.y()).trimmed() + "." + f->Grid->Cells(1, cell.y()).trimmed() +
                  "\r\n\r\nRight-click to display Actions menu");
  } else {
    w->unsetCursor();
    w->setToolTip(QString());
  }
}

void TKavoExpandDiagram::HideShow(bool hide) {
  TFrKavoGrid* f = Frame ? Frame("EDS") : nullptr;
  // The row is checked again because the grid may have lost rows between the opening of the menu
  // and the choice.
  if (!f || EDS_Row < 1 || EDS_Row >= f->Grid->RowCount()) return;
  TKavoGrid* g = f->Grid;
  const QString text = hide ? "YES" : "NO";
  // A cell that already shows the wanted state ends the work, so the model and its connections are
  // not altered for nothing.
  if (g->Cells(5, EDS_Row).trimmed() == text) return;
  g->SetCellSetOne(5, EDS_Row, text);
  // Text that gives no number becomes -1 and fails the range check below, so it cannot select a
  // system by mistake.
  const int idx = Model.NetIndex(g->Cells(0, EDS_Row), false), nbr = KavoExpandNumber(g->Cells(2, EDS_Row), -1);
  if (idx < 0 || nbr < 0 || nbr >= TKavoExpandModel::kSystems) return;
  Ctrl_Expand_Sys_def& s = Model.Sys[size_t(idx)][size_t(nbr)];
  s.Hidden = hide;
  AlterAndReattach(s);
}

void TKavoExpandDiagram::ConnectorPointed(const QString& name) {
  // The connection is the pointed item's own, whatever its colour.
  Ctrl_Expand_Con_def* c = Model.Connector(name);
  // This runs at each mouse move over a connector, so a visible panel is left alone and not
  // rebuilt each time. It is hidden by eventFilter once the mouse leaves the connectors. An open
  // Change System panel also holds it back.
  if (!c || !ED_RzPanel_DetailCon || ED_RzPanel_DetailCon->isVisible() ||
      (ED_RzPanel_ChangeSys && ED_RzPanel_ChangeSys->isVisible()))
    return;
  const Ctrl_Expand_Sys_def* a = Model.Box("ED_Sys_" + QString::number(c->First) + "_" + c->NetName);
  const Ctrl_Expand_Sys_def* b = Model.Box("ED_Sys_" + QString::number(c->Second) + "_" + c->NetName);
  if (!a || !b) return;
  // The panel's sides follow the boxes on the screen. With First 3 at X 400 and Second 7 at X 100,
  // Left is 7 and Right is 3. With equal X the second system goes to the left.
  const bool first_left = a->X < b->X;
  SelCon& sc = G_Expand_SelCon;
  sc = {c->NetName, c->First, c->Second, first_left ? c->First : c->Second, first_left ? c->Second : c->First, {}, {}};
  // Names and states from the systems grid.
  TFrKavoGrid* eds = Frame ? Frame("EDS") : nullptr;
  // Finds a system's name and state by net and number. Without a matching row the name is the
  // number and the state is not accessible; with several matching rows the last one counts.
  auto look = [eds, &sc](int nbr, QString* name) {
    *name = QString::number(nbr);
    bool acc = false;
    if (eds)
      for (int r = 1; r < eds->Grid->RowCount(); ++r)
        if (eds->Grid->Cells(0, r).trimmed() == sc.Net && KavoExpandNumber(eds->Grid->Cells(2, r), -2) == nbr) {
          *name = eds->Grid->Cells(1, r).trimmed();
          acc = eds->Grid->Cells(3, r).trimmed() == "YES";
        }
    return acc ? QString("ACCESSIBLE") : QString("NOT ACCESSIBLE") + QChar(0xA0);
  };
  QString left, right;
  const QString ls = look(sc.Left, &left), rs = look(sc.Right, &right);
  sc.LeftRoot = "System " + left + " is " + ls;
  sc.RightRoot = "System " + right + " is " + rs;
  ED_RzPanel_FromSys->setText(left);
  ED_RzPanel_ToSys->setText(right);
  ED_RzPanel_Node->setText(c->NetName);
  ED_RzPanel_DetailCon_Caption->setText(c->StatesLabel);
  UT_Expand_Connect_Detail_Display();
}

// Builds the tree texts for system t's side of its connection with system o. A path text starts at
// the margin and its line texts with a blank, which is how the tree filling tells children from
// parents. An empty list makes the caller show its text on probing.
QStringList TKavoExpandDiagram::TreeTexts(const QString& net, int t, int o, const QString& mode) const {
  QStringList out;
  auto grid = [this](const char* k) -> TKavoGrid* {
    TFrKavoGrid* f = Frame ? Frame(k) : nullptr;
    return f ? f->Grid : nullptr;
  };
  auto number = [](const QString& v) { return KavoExpandNumber(v, -2); };
  TKavoGrid* mc = grid("EDMC");
  if (mode == "B" || mode == "F") {
    if (!mc) return out;
    const int col = mode == "B" ? 9 : 8;
    const QString unit = mode == "B" ? " b/s=   " : " f/s=   ";
    QStringList done;
    for (int r = 1; r < mc->RowCount(); ++r) {
      if (mc->Cells(1, r).trimmed() != net || number(mc->Cells(4, r)) != t || number(mc->Cells(6, r)) != o) continue;
      const QString path = mc->Cells(7, r).trimmed();
      // The grid has a row for each line, so a path can come up several times. It is reported
      // once, at its first row, with all its lines added up: lines of 200 and 300 give the path
      // 500.
      if (done.contains(path)) continue;
      done << path;
      qint64 sum = 0;
      QStringList lines;
      for (int i = 1; i < mc->RowCount(); ++i)
        if (mc->Cells(1, i).trimmed() == net && number(mc->Cells(4, i)) == t && number(mc->Cells(6, i)) == o &&
            mc->Cells(7, i).trimmed() == path) {
          sum += KavoExpandFigure(mc->Cells(col, i));
          lines << " Line " + mc->Cells(2, i).trimmed() + unit + KavoThousands(KavoExpandFigure(mc->Cells(col, i)));
        }
      out << "Path " + path + unit + KavoThousands(sum);
      out << lines;
    }
    return out;
  }
  TKavoGrid* p2 = grid("EDP2");
  TKavoGrid* l2 = grid("EDL2");
  // The states need the path grid. The line grid and the EDMC grid only add detail, and the paths
  // are still listed without them.
  if (!p2) return out;
  // Encodes the state flag as the text's last character, from which the tree takes its colour: a
  // blank for "2", nothing for "0", a no-break space for any other flag.
  auto marker = [](const QString& flag) {
    const QString f = flag.trimmed();
    return f == "2" ? QString(" ") : f == "0" ? QString() : QString(QChar(0xA0));
  };
  for (int r = 1; r < p2->RowCount(); ++r) {
    if (p2->Cells(1, r).trimmed() != net || number(p2->Cells(4, r)) != t || number(p2->Cells(7, r)) != o) continue;
    const QString path = p2->Cells(3, r).trimmed();
    out << "Path " + path + " is " + p2->Cells(6, r).trimmed() + marker(p2->Cells(5, r));
    if (!l2) continue;
    // The lines of this system's path.
    for (int i = 1; i < l2->RowCount(); ++i) {
      if (l2->Cells(1, i).trimmed() != net || l2->Cells(5, i).trimmed() != path || number(l2->Cells(7, i)) != t)
        continue;
      const QString line = l2->Cells(3, i).trimmed(), m = marker(l2->Cells(6, i));
      // The name is padded or cut to exactly 8 characters, so that the states after it start at
      // the same position.
      QString text = " Line " + line.leftJustified(8, ' ', true) + " is " + l2->Cells(4, i).trimmed() + m;
      // The line quality is added only when it is neither blank nor "0". The marker is repeated
      // after it, because the colour depends on the last character alone.
      if (mc)
        for (int k = 1; k < mc->RowCount(); ++k)
          if (mc->Cells(1, k).trimmed() == net && number(mc->Cells(4, k)) == t && mc->Cells(2, k).trimmed() == line &&
              mc->Cells(10, k).trimmed() != "0" && !mc->Cells(10, k).trimmed().isEmpty())
            text += " LineQual=" + mc->Cells(10, k).trimmed() + m;
      out << text;
    }
  }
  return out;
}

// Selects the pressed connection and opens the large detail panel. Only the net and the two
// numbers are set, since that panel is laid out by First and Second and not by Left and Right.
void TKavoExpandDiagram::ED_ConnectorDown(const QString& name) {
  Ctrl_Expand_Con_def* c = Model.Connector(name);
  if (!c) return;
  G_Expand_SelCon.Net = c->NetName;
  G_Expand_SelCon.First = c->First;
  G_Expand_SelCon.Second = c->Second;
  UT_Expand_System_Diagram_Display();
}

void TKavoExpandDiagram::UT_Expand_System_Diagram_Display() {
  const SelCon& sc = G_Expand_SelCon;
  // The connector is looked up again from the stored selection, and both systems must still have
  // boxes; otherwise the panel is not opened.
  const Ctrl_Expand_Con_def* c = Model.Connector(TKavoExpandModel::ConName(sc.First, sc.Second, sc.Net));
  if (!c || !EDD_RzPanel_Detail || !Model.Box("ED_Sys_" + QString::number(sc.First) + "_" + sc.Net) ||
      !Model.Box("ED_Sys_" + QString::number(sc.Second) + "_" + sc.Net))
    return;
  EDD_RzPanel_Detail_Caption->setText(c->StatesLabel);
  QPalette pal = EDD_RzPanel_Detail_Caption->palette();
  pal.setColor(QPalette::WindowText, Rgb(c->Color));
  EDD_RzPanel_Detail_Caption->setPalette(pal);
  UT_Expand_System_Detail_Display();
  EDD_RzPanel_Detail->setGeometry(0, 0, std::min(ED_RzPanel_Base->viewport()->width(), 760),
                                  std::min(ED_RzPanel_Base->viewport()->height(), 420));
  EDD_RzPanel_Detail->show();
  EDD_RzPanel_Detail->raise();
  if (ED_RzPanel_DetailCon) ED_RzPanel_DetailCon->hide();
  // Printing, saving and the label buttons are off while the panel covers the diagram.
  // EDD_RzButton_ExitClick turns the same widgets on again, so the two lists must stay alike.
  for (QWidget* w : std::initializer_list<QWidget*>{ED_Button_PrintConfig, ED_RzButton_Save, ED_SpeedButton_State,
                                                    ED_SpeedButton_Bytes, ED_SpeedButton_Frames, ED_SpeedButton_None})
    if (w) w->setEnabled(false);
}

void TKavoExpandDiagram::UT_Expand_System_Detail_Display() {
  const SelCon& sc = G_Expand_SelCon;
  if (!EDD_RzPanel_Detail) return;
  auto grid = [this](const char* k) -> TKavoGrid* {
    TFrKavoGrid* f = Frame ? Frame(k) : nullptr;
    return f ? f->Grid : nullptr;
  };
  TKavoGrid *p2 = grid("EDP2"), *l2 = grid("EDL2"), *mc = grid("EDMC");
  auto number = [](const QString& v) { return KavoExpandNumber(v, -2); };
  // Flag "0" is green, "2" is orange and anything else is red, an empty flag included.
  auto flagColor = [](const QString& f) {
    return f.trimmed() == "0" ? QColor(0, 128, 0) : f.trimmed() == "2" ? QColor(255, 128, 0) : QColor(Qt::red);
  };
  // Rebuilds one half of the panel: t is the system it describes and o the one at the other end.
  // Both halves use this code with the numbers exchanged, so each shows the figures from its own
  // system.
  auto side = [&](QWidget* panel, int t, int o) {
    QLayout* l = panel->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting null does nothing.
    while (QLayoutItem* it = l->takeAt(0)) {
      delete it->widget();
      delete it;
    }
    auto add = [&](const QString& text, const QColor& color = QColor()) {
      auto* w = new QLabel(text, panel);
      w->setTextFormat(Qt::PlainText);  // server texts stay plain
      if (color.isValid()) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, color);
        w->setPalette(p);
      }
      l->addWidget(w);
      return w;
    };
    const Ctrl_Expand_Sys_def* s = Model.Box("ED_Sys_" + QString::number(t) + "_" + sc.Net);
    add(s ? s->Caption.section(' ', 0, 0) : QString::number(t))->setObjectName(panel->objectName() + "_Caption");
    if (!sc.Net.isEmpty()) add("Net Name  " + sc.Net);
    add("System Nbr  " + QString::number(t));
    const bool acc = s && s->Accessible == "T";
    add(QString("System State  ") + (acc ? "Accessible" : "NOT Accessible"), acc ? QColor() : QColor(Qt::red));
    add("System Type  " + (s && !s->Type.trimmed().isEmpty() ? s->Type.trimmed() : QString("Unknown")));
    qint64 fs = 0, bs = 0;
    if (mc)
      for (int r = 1; r < mc->RowCount(); ++r)
        if (mc->Cells(1, r).trimmed() == sc.Net && number(mc->Cells(4, r)) == t && number(mc->Cells(6, r)) == o) {
          fs += KavoExpandFigure(mc->Cells(8, r));
          bs += KavoExpandFigure(mc->Cells(9, r));
        }
    add("F/s  " + KavoThousands(fs));
    add("B/s  " + KavoThousands(bs));
    int paths = 0;
    // The grid pointer is part of the loop's condition, so a missing path grid gives no paths and
    // leads to the text on probing below.
    for (int r = 1; p2 && r < p2->RowCount(); ++r) {
      if (p2->Cells(1, r).trimmed() != sc.Net || number(p2->Cells(4, r)) != t || number(p2->Cells(7, r)) != o) continue;
      ++paths;
      const QString path = p2->Cells(3, r).trimmed();
      QLabel* pl = add("Path " + path + " is " + p2->Cells(6, r).trimmed(), flagColor(p2->Cells(5, r)));
      // Characters such as "$", "/" and ":" become "_" in the object name. Net "A:B", system 5 and
      // path "$P1" give "EDD_Path_A_B_5__P1".
      pl->setObjectName("EDD_Path_" + QString(sc.Net + "_" + QString::number(t) + "_" + path)
                                          .replace(QRegularExpression("[$\\/*?\"<>|:]"), "_"));
      pl->setFrameShape(QFrame::Panel);
      for (int i = 1; l2 && i < l2->RowCount(); ++i) {
        if (l2->Cells(1, i).trimmed() != sc.Net || l2->Cells(5, i).trimmed() != path || number(l2->Cells(7, i)) != t)
          continue;
        const QString line = l2->Cells(3, i).trimmed(), flag = l2->Cells(6, i).trimmed();
        QString text = "   " + line + " - " + l2->Cells(4, i).trimmed();
        // Traffic figures are added only to lines with flag "0"; other lines show just their name
        // and state.
        if (flag == "0" && mc)
          for (int k = 1; k < mc->RowCount(); ++k)
            if (mc->Cells(1, k).trimmed() == sc.Net && number(mc->Cells(4, k)) == t && mc->Cells(2, k).trimmed() == line)
              text += " - " + KavoThousands(KavoExpandFigure(mc->Cells(8, k))) + " f/s - " +
                      KavoThousands(KavoExpandFigure(mc->Cells(9, k))) + " b/s";
        add(text, flagColor(flag));
      }
    }
    if (!paths)
      add("System NOT currently being Probed\nTo obtain more info, the system must:\n  1) be running KAVO\n"
          "  2) be in the list of defined systems\n                     (Config:Define Systems)\n"
          "  3) have Probing turned on\n                     (Systems:Basic)");
    // The cast relies on both panels having a vertical box layout. The stretch keeps the labels at
    // the top and is removed with them at the next filling.
    static_cast<QVBoxLayout*>(l)->addStretch();
  };
  side(EDD_RzPanel_Lo, sc.First, sc.Second);
  side(EDD_RzPanel_Hi, sc.Second, sc.First);
}

void TKavoExpandDiagram::EDD_RzButton_ExitClick() {
  if (EDD_RzPanel_Detail) EDD_RzPanel_Detail->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{ED_Button_PrintConfig, ED_RzButton_Save, ED_SpeedButton_State,
                                                    ED_SpeedButton_Bytes, ED_SpeedButton_Frames, ED_SpeedButton_None})
    if (w) w->setEnabled(true);
}

bool TKavoExpandDiagram::eventFilter(QObject* o, QEvent* e) {
  // The Change System panel closes on Escape and on a press elsewhere, as
  // a pop-up does.
  if (ED_RzPanel_ChangeSys && o == ED_RzPanel_ChangeSys) {
    // The filter sits on the whole application only while the panel is shown, since presses on
    // other widgets do not reach the panel itself.
    if (e->type() == QEvent::Show) qApp->installEventFilter(this);
    if (e->type() == QEvent::Hide) qApp->removeEventFilter(this);
  }
  // An application filter also receives events for objects that are not widgets, such as windows,
  // so the type is checked before the cast below.
  if (ED_RzPanel_ChangeSys && ED_RzPanel_ChangeSys->isVisible() &&
      (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) && o->isWidgetType()) {
    auto* w = static_cast<QWidget*>(o);
    const bool on_panel = w == ED_RzPanel_ChangeSys || ED_RzPanel_ChangeSys->isAncestorOf(w);
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        (on_panel || w->window() == ED_RzPanel_ChangeSys->window())) {
      ED_RzPanel_ChangeSys->hide();
      // Escape is used up here, so it does not also act on the window behind. A mouse press is
      // passed on, and the control that was pressed still works.
      return true;
    }
    // The press that opens it (a right press on a system's picture) lands
    // on the diagram's view, before the panel shows: only later presses close it.
    if (e->type() == QEvent::MouseButtonPress && !on_panel && w->window() == ED_RzPanel_ChangeSys->window())
      ED_RzPanel_ChangeSys->hide();
  }
  // The move is only observed and goes on to the view, so dragging and the items' own hints still
  // get it.
  if (ED_RzPanel_Base && o == ED_RzPanel_Base->viewport() && e->type() == QEvent::MouseMove && ED_RzPanel_DetailCon) {
    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
    // The connector under the mouse is the item the scene finds there.
    if (auto* c = dynamic_cast<TKavoExpandConItem*>(ED_RzPanel_Base->itemAt(at))) ConnectorPointed(c->objectName());
    else ED_RzPanel_DetailCon->hide();
  }
  return QObject::eventFilter(o, e);
}

void TKavoExpandDiagram::UT_Expand_Connect_Detail_Display() {
  const SelCon& sc = G_Expand_SelCon;
  if (!ED_RzPanel_DetailCon || sc.Left < 0) return;
  // With no label mode chosen the panel shows the states, as it does for "S".
  const QString mode = LabelMode() == "B" ? "B" : LabelMode() == "F" ? "F" : "S";
  // Fills one tree and returns its number of rows, the root included, from which the height is
  // worked out below.
  auto fill = [&](QTreeWidget* tree, const QString& root_text, int t, int o) {
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {root_text});
    QTreeWidgetItem* path = root;
    QStringList texts = TreeTexts(sc.Net, t, o, mode);
    // These texts follow the same conventions as those of TreeTexts: the leading blank puts the
    // numbered steps under the second text, and the full stop at the end of each makes it green.
    if (texts.isEmpty())
      texts = QStringList{"System NOT currently being Probed.", "To obtain more info, the system must:.",
                          " 1) be running KAVO.", " 2) be in the list of defined systems.",
                          "               (Config:Define Systems).", " 3) have Probing turned on.",
                          "            (Systems:Basic)."};
    int n = 1;
    for (const QString& text : texts) {
      const bool child = text.startsWith(' ') && path != root;
      auto* it = new QTreeWidgetItem(child ? path : root, {child ? text.mid(1) : text});
      if (!child) path = it;
      // Coloured by the last character: no-break space red, blank orange, "." green.
      const QChar last = it->text(0).isEmpty() ? QChar() : it->text(0).back();
      it->setForeground(0, last == QChar(0xA0) ? QColor(Qt::red)
                           : last == ' '       ? QColor(255, 128, 0)
                           : last == '.'       ? QColor(0, 128, 0)
                                               : QColor(Qt::black));
      ++n;
    }
    tree->expandAll();
    return n;
  };
  const int nl = fill(ED_RzTreeView_LeftSys, sc.LeftRoot, sc.Left, sc.Right);
  const int nr = fill(ED_RzTreeView_RightSys, sc.RightRoot, sc.Right, sc.Left);
  // Allows 16 pixels a row and 4 more, and gives both trees the greater height. With 5 and 3 rows
  // that is 84 and 52, so both are 84 high and the panel is 50 + 84 + 15 = 149.
  const int h = std::max(16 * nl + 4, 16 * nr + 4);
  ED_RzTreeView_LeftSys->resize(330, h);
  ED_RzTreeView_RightSys->resize(330, h);
  ED_RzPanel_DetailCon->resize(700, 50 + h + 15);
  ED_RzPanel_DetailCon->move(std::max(0, ED_RzPanel_Base->viewport()->width() - 700), 0);
  ED_RzPanel_DetailCon->show();
  ED_RzPanel_DetailCon->raise();
}

// Switches the connectors' captions between labels the model already holds. No new pass of the
// model is needed, only Sync to show them.
void TKavoExpandDiagram::ED_SpeedButtonClick() {
  const QString mode = LabelMode();
  for (Ctrl_Expand_Con_def& c : Model.Con)
    c.Caption = mode == "B" ? c.BytesLabel.trimmed()
                : mode == "F" ? c.FramesLabel.trimmed()
                : mode == "S" ? c.StatesLabel.trimmed()
                              : QString();
  Sync();
}

// Scales the diagram as the slider moves. Only the resize step and Sync run, so the diagram
// follows without waiting for the timer.
void TKavoExpandDiagram::ED_TrackBarChange(int position) {
  Model.TrackPos = position;
  Model.UT_Expand_Diagram_Resize(position, true);
  Sync();
}

void TKavoExpandDiagram::ED_RzCheckBox_ConnectedOnlyClick() {
  Ini();
  // Boxes and connectors all start as not visible, so that none stays on the diagram just because
  // it was shown under the former setting.
  for (auto& net : Model.Sys)
    for (Ctrl_Expand_Sys_def& s : net) s.Visible = false;
  for (Ctrl_Expand_Con_def& c : Model.Con) c.Visible = false;
  Model.SystemName = SystemName ? SystemName() : QString();
  const bool only = ED_RzCheckBox_ConnectedOnly->isChecked();
  ED_RzButton_Save->setText(only ? "Save Config Sys" : "Save Config All");
  // The full and the connected diagram keep their ratios in separate sections, so each returns at
  // its own size. The default is 10, with or without an ini file.
  const int ratio = Model.Ini ? Model.Ini->ReadInteger(only ? Model.ConnectedSection() : "ExpSys", "Ratio", 10) : 10;
  {
    // Without the blocker, setting the slider would signal a change and could start a resize of
    // its own. The refresh below reads the new value anyway.
    const QSignalBlocker b(ED_TrackBar);
    ED_TrackBar->setValue(ratio);
  }
  UT_Expand_Display_Diagram();
}

void TKavoExpandDiagram::ED_RzButton_SaveClick() {
  Ini();
  // The model takes the name, slider and check box as they stand now, since they may have changed
  // after the last timed refresh.
  Model.SystemName = SystemName ? SystemName() : QString();
  Model.TrackPos = ED_TrackBar->value();
  Model.ConnectedOnly = ED_RzCheckBox_ConnectedOnly->isChecked();
  // Save() answers with the reason for a failure. No text means success, and either result goes to
  // the status line if there is one.
  const QString why = Model.Save();
  if (Status) Status(why.isEmpty() ? "Diagram configuration saved" : why);
}

void TKavoExpandDiagram::ED_RzBmpButton_TopLeftClick() {
  ED_RzPanel_Base->horizontalScrollBar()->setValue(0);
  ED_RzPanel_Base->verticalScrollBar()->setValue(0);
}
