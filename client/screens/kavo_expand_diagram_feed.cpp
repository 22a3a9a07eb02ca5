// The Expand diagram's probe feed: the probed systems, paths and lines of
// the known networks into the Connections grids, the boxes and connectors.
#include "client/screens/kavo_expand_diagram.h"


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

// ------------------------------------------------------------ the probe feed

QByteArray TKavoExpandDiagram::Record(int code, int size) const {
  // The prober's reply is cut or filled with blanks to exactly size bytes, so callers can index
  // fixed offsets such as rec[ACTION.offset] without a length test. Without a prober the record is
  // all blanks, and its action is then a space.
  QByteArray r = Prober ? Prober->ExpandRecord(code).left(size) : QByteArray();
  if (r.size() < size) r.append(QByteArray(size - r.size(), ' '));
  return r;
}

// Probe rows run from 1 to kRows - 1. Outside that range, or without a prober, the network is
// empty here and the number in RowNbr is -1.
QString TKavoExpandDiagram::RowNet(int row) const {
  return Prober && row >= 1 && row < TKavoProber::kRows ? Prober->G_Probe_Info[size_t(row)].ExpName1.trimmed()
                                                        : QString();
}
int TKavoExpandDiagram::RowNbr(int row) const {
  return Prober && row >= 1 && row < TKavoProber::kRows ? Prober->G_Probe_Info[size_t(row)].ExpNode : -1;
}

void TKavoExpandDiagram::Display_Expand(int code, int row) {
  Ini();
  if (!GridsExist()) return;
  switch (code) {
    case 340: Display_EDS_KavoGrid(row); break;
    case 341: Display_EDP2_KavoGrid(row); break;
    case 348: Display_EDL2_KavoGrid(row); break;
    case 361: Display_EDMC_KavoGrid(row); break;
    default: break;
  }
}

// The ids are gathered first and deleted afterwards, because deleting inside the first loop would
// shift the rows still to be visited. The match is on the start of the row id, so the prefix has
// to end in its separator: "NET_1_" leaves the rows of "NET_12_" alone.
void TKavoExpandDiagram::DeletePrefix(const QString& kind, const QString& prefix) {
  TFrKavoGrid* f = Frame ? Frame(kind) : nullptr;
  if (!f) return;
  TKavoGrid* g = f->Grid;
  QStringList ids;
  for (int r = 1; r < g->RowCount(); ++r)
    if (g->GetRowID(r).startsWith(prefix)) ids << g->GetRowID(r);
  for (const QString& id : ids) g->IdRowDelete(id);
}

// Applies one system notice: '0' stores a system, '1' removes one, '2' removes the network's
// systems. Grid row and model box change together here, and a break only leaves the switch, so the
// overview, the names and the scene are refreshed after each action, an unknown one included.
void TKavoExpandDiagram::Display_EDS_KavoGrid(int row) {
  TFrKavoGrid* f = Frame ? Frame("EDS") : nullptr;
  if (!f || !GridsExist()) return;
  TKavoGrid* g = f->Grid;
  using namespace L340;
  const QByteArray rec = Record(CODE, LENGTH);
  if (ED_RzPanel_Resize_Caption) ED_RzPanel_Resize_Caption->setText(QString());
  const QString net = RowNet(row);
  const int idx = Model.NetIndex(net, true);
  const QString key = net + "_" + Field(rec, ITEM).trimmed();
  const int nbr = KavoExpandNumber(Field(rec, SYSTEM_NUMBER), 0);
  switch (rec[ACTION.offset]) {
    case '0': {
      // The row id tells whether the system is new, so this test has to come before the row is
      // created; the other way round S_Add would not run and no box would appear.
      if (g->IdRowGetRow(key) < 1) S_Add(nbr, net, rec);
      g->IdRowUpdateCreate(key, rec, LENGTH);
      // idx and nbr index Model.Sys directly below, so a network without an index or a number
      // outside 0 to kSystems - 1 ends here, with its grid row already stored.
      if (idx < 0 || nbr < 0 || nbr >= TKavoExpandModel::kSystems) break;
      Ctrl_Expand_Sys_def& s = Model.Sys[size_t(idx)][size_t(nbr)];
      const QString acc = QString(QChar::fromLatin1(rec[TYPE_READ.offset])), type = Field(rec, SYSTEM_TYPE);
      // S_Add has just stored the same two values for a new system, so the model is altered here
      // mainly when a known system reports a changed state or type. Both sides are untrimmed
      // fields, which keeps the comparison exact.
      if (s.Accessible == acc && s.Type == type) break;
      s.Accessible = acc;
      s.Type = type;
      Model.UT_Expand_System_Alter(s);
      break;
    }
    case '1': {
      const int r = g->IdRowGetRow(key);
      if (r < 1) break;
      // The number comes from column 2 of the stored row and not from the notice, so it must be
      // read before the row is deleted.
      Model.S_Delete(KavoExpandNumber(g->Cells(2, r), -1), net);
      g->IdRowDelete(key);
      break;
    }
    case '2':
      // The network's systems and their rows (rows of other networks keep
      // their boxes, so they stay too).
      for (int n = 0; n < TKavoExpandModel::kSystems; ++n) Model.S_Delete(n, net);
      DeletePrefix("EDS", net + "_");
      break;
    default: break;
  }
  Overview_Systems();
  FillNames();
  Sync();
}

// Counts the systems, lists those whose state in column 3 is not "YES", and shows both totals.
// With states YES, NO and blank the count is 3 and the down total is 2.
void TKavoExpandDiagram::Overview_Systems() {
  TFrKavoGrid* f = Frame ? Frame("EDS") : nullptr;
  if (!f || !Expand) return;
  TKavoGrid* g = f->Grid;
  auto label = [this](const char* name, const QString& text, const QColor& color) {
    QLabel* l = Expand->Labels.value(name);
    if (!l) return;
    l->setText(text);
    QPalette p = l->palette();
    // An invalid colour stands for the default text colour, so a label that was red goes back to
    // normal once nothing is down.
    p.setColor(QPalette::WindowText, color.isValid() ? color : QPalette().color(QPalette::WindowText));
    l->setPalette(p);
  };
  // The grid keeps one empty row when its last row goes: rows without an id
  // are not systems.
  int count = 0;
  for (int r = 1; r < g->RowCount(); ++r) count += !g->GetRowID(r).isEmpty();
  label("EO_RzLabel_SystemCount", QString::number(count) + " ", QColor());
  QTableWidget* t = Expand->EOS_StringAlignGrid;
  int down = 0;
  if (t) {
    // Shrinking to one row drops the previous list; the rows are then appended again from the
    // grid.
    t->setRowCount(1);
    t->clearContents();
    t->setRowHidden(0, true);  // the list's own first row stays empty, unseen
  }
  for (int r = 1; r < g->RowCount(); ++r) {
    if (g->GetRowID(r).isEmpty() || g->Cells(3, r).trimmed() == "YES") continue;
    ++down;
    // The down total is wanted even without the table, so the row is counted before this test.
    if (!t) continue;
    const int n = t->rowCount();
    t->setRowCount(n + 1);
    const QString cells[] = {g->Cells(0, r).trimmed(), g->Cells(1, r).trimmed(), g->Cells(2, r).trimmed(),
                             g->Cells(3, r).trimmed()};
    for (int c = 0; c < 4; ++c) {
      auto* it = new QTableWidgetItem(" " + cells[c] + " ");
      QFont font = it->font();
      font.setPointSize(8);
      it->setFont(font);
      if (c == 3) it->setForeground(Qt::red);
      t->setItem(n, c, it);
    }
  }
  Expand->Display_EO_Screen();
  label("EO_RzLabel_SystemCount", QString::number(count) + " ", QColor());
  label("EO_RzLabel_SystemDown", QString::number(down) + " ", down ? QColor(Qt::red) : QColor());
}

// Creates the model's box for a system and fills it from the record. The number is checked first
// because it becomes an index into Model.Sys.
void TKavoExpandDiagram::S_Add(int nbr, const QString& net, const QByteArray& rec) {
  if (nbr < 0 || nbr >= TKavoExpandModel::kSystems) return;
  if (ED_RzPanel_DetailCon) ED_RzPanel_DetailCon->hide();
  Model.UT_Expand_System_Add(nbr, net);
  const int idx = Model.NetIndex(net, false);
  if (idx < 0) return;
  Ctrl_Expand_Sys_def& s = Model.Sys[size_t(idx)][size_t(nbr)];
  // The model may leave the slot unused after the add; nothing is written to it then.
  if (!s.InUse) return;
  using namespace L340;
  const QString name = Field(rec, SYSTEM_NAME).trimmed();
  s.Caption = net.isEmpty() ? name : name + " on " + net + " Network";
  s.Accessible = QString(QChar::fromLatin1(rec[TYPE_READ.offset]));
  s.Type = Field(rec, SYSTEM_TYPE);
  const char type = rec[SYSTEM_TYPE_CODE.offset];
  // Type code '1' gives picture 4, '2' gives 3 and other codes give 5, which KavoExpandPicture
  // names KSERIES, SSERIES and HP. A "Picture" entry in the system's ini section takes precedence
  // over this default.
  const int def = type == '1' ? 4 : type == '2' ? 3 : 5;
  s.PicWanted = Model.Ini ? Model.Ini->ReadInteger(TKavoExpandModel::SysSection(nbr, net), "Picture", def) : def;
  Model.UT_Expand_System_Alter(s);
}

// One row of a probed kind from the last reply of code: '0' stores the record
// under the probed system's key, '1' deletes that row, '2' the system's rows.
// The action, or 0 when the grid is missing.
char TKavoExpandDiagram::ApplyProbed(const QString& kind, int code, int size, int row, QString* key) {
  TFrKavoGrid* f = Frame ? Frame(kind) : nullptr;
  if (!f || !GridsExist()) return 0;
  const QByteArray rec = Record(code, size);
  // The prefix ends in an underscore so that action '2' for system 1 does not also clear the rows
  // of system 12. The same prefix starts each key, which is what lets DeletePrefix find them.
  const QString prefix = RowNet(row) + "_" + QString::number(RowNbr(row)) + "_";
  // Every Expand notice starts with the same frame: its action and item.
  *key = prefix + Field(rec, L341::ITEM);
  const char action = rec[L341::ACTION.offset];
  if (action == '0') f->Grid->IdRowUpdateCreate(*key, rec, size);
  else if (action == '1') f->Grid->IdRowDelete(*key);
  else if (action == '2') DeletePrefix(kind, prefix);
  // A blank record returns a space, which is not 0, so the callers still go on to their refresh.
  return action;
}

void TKavoExpandDiagram::Display_EDP2_KavoGrid(int row) {
  QString key;
  if (ApplyProbed("EDP2", L341::CODE, L341::LENGTH, row, &key)) UT_Rebuild_EDP(row);
}

void TKavoExpandDiagram::Display_EDL2_KavoGrid(int row) {
  QString key;
  if (ApplyProbed("EDL2", L348::CODE, L348::LENGTH, row, &key)) UT_Rebuild_EDL(row);
}

// EDP is derived from EDP2: it is emptied together with the connectors and then refilled row by
// row, so a path that has gone from EDP2 also loses its connector. The row argument is not used,
// since the whole grid is rebuilt.
void TKavoExpandDiagram::UT_Rebuild_EDP(int) {
  TFrKavoGrid* p2 = Frame ? Frame("EDP2") : nullptr;
  if (!p2 || !GridsExist()) return;
  Display_EDP_KavoGrid({"2"});
  TKavoGrid* g = p2->Grid;
  for (int r = 1; r < g->RowCount(); ++r) {
    const QString from = g->Cells(4, r).trimmed();
    if (from.isEmpty()) continue;
    const QString net = g->Cells(1, r).trimmed(), path = g->Cells(3, r).trimmed(), to = g->Cells(7, r).trimmed();
    // This compares text, so of 5 and 12 the "12" comes first. S_AddUpdate orders the pair again
    // as numbers, and the connector is the same either way.
    const bool from_first = from < to;
    // The 14 entries are read by position in Display_EDP_KavoGrid: 0 action, 1 row id, 2 network,
    // 4 path, 5 and 6 the two ends, 7 and 8 the same ends in text order. A shorter list would be
    // ignored there.
    Display_EDP_KavoGrid({"0", net + "_" + from + "_" + path, net, g->Cells(2, r).trimmed(), path, from, to,
                          from_first ? from : to, from_first ? to : from, g->Cells(6, r).trimmed(),
                          g->Cells(5, r).trimmed(), g->Cells(8, r).trimmed(), g->Cells(9, r).trimmed(),
                          g->Cells(10, r).trimmed()});
  }
  Sync();
}

// Takes one merged path record: "0" stores a path, "2" empties the grid and the connectors.
// Colours, the not-up list and the names are refreshed after either.
void TKavoExpandDiagram::Display_EDP_KavoGrid(const QStringList& rec) {
  TFrKavoGrid* f = Frame ? Frame("EDP") : nullptr;
  if (!f || rec.isEmpty()) return;
  TKavoGrid* g = f->Grid;
  if (rec[0] == "0" && rec.size() >= 14) {
    g->IdRowUpdateCreate(rec[1], KavoExpandMergedRecord(rec), 0);
    // The row must be in the grid before this call, because S_Update_Connector works out the
    // connector's look from the EDP rows.
    S_AddUpdate(rec[2], rec[7], rec[8], rec[5], rec[6]);
  } else if (rec[0] == "2") {
    f->Grid_ClearData();
    Model.S_DeleteAll();
  }
  ColorStates("EDP", 6, 12);
  NotUpList("EOP", "EDP", 2, 1, 6, 12);
  // Line statistics rows without a destination take it from the paths.
  TFrKavoGrid* mc = Frame ? Frame("EDMC") : nullptr;
  if (mc && rec[0] == "0" && rec.size() >= 14) {
    TKavoGrid* m = mc->Grid;
    // A statistics row with destination -1 belongs to this path when network, origin and path
    // number agree; RateLabels skips it until the destination is filled in.
    for (int r = 1; r < m->RowCount(); ++r)
      if (m->Cells(6, r).trimmed() == "-1" && m->Cells(1, r).trimmed() == rec[2] &&
          m->Cells(4, r).trimmed() == rec[5] && m->Cells(7, r).trimmed() == rec[4])
        m->SetCellSetOne(6, r, rec[6]);
  }
  FillNames();
}

// Rebuilds EDL from EDL2 in the same way as the paths. Lines touch no connector, so there is no
// Sync at the end.
void TKavoExpandDiagram::UT_Rebuild_EDL(int) {
  TFrKavoGrid* l2 = Frame ? Frame("EDL2") : nullptr;
  if (!l2 || !GridsExist()) return;
  Display_EDL_KavoGrid({"2"});
  TKavoGrid* g = l2->Grid;
  for (int r = 1; r < g->RowCount(); ++r) {
    const QString net = g->Cells(1, r).trimmed(), nbr = g->Cells(7, r).trimmed(), line = g->Cells(3, r).trimmed();
    // Nine entries, the least Display_EDL_KavoGrid accepts for "0". Columns 5 and 4 of EDL2 change
    // places on the way.
    Display_EDL_KavoGrid({"0", net + "_" + nbr + "_" + line, net, g->Cells(2, r).trimmed(), nbr, line,
                          g->Cells(5, r).trimmed(), g->Cells(4, r).trimmed(), g->Cells(6, r).trimmed()});
  }
}

void TKavoExpandDiagram::Display_EDL_KavoGrid(const QStringList& rec) {
  TFrKavoGrid* f = Frame ? Frame("EDL") : nullptr;
  if (!f || rec.isEmpty()) return;
  if (rec[0] == "0" && rec.size() >= 9) f->Grid->IdRowUpdateCreate(rec[1], KavoExpandMergedRecord(rec), 0);
  else if (rec[0] == "1" && rec.size() >= 2) f->Grid->IdRowDelete(rec[1]);
  else if (rec[0] == "2") f->Grid_ClearData();
  ColorStates("EDL", 4, 6);
  NotUpList("EOL", "EDL", 2, 1, 4, 6);
}

// Colours the status cell by the flag in another column: "0" gives the normal text colour, "2"
// orange and "1" red, as FlagColor decides.
void TKavoExpandDiagram::ColorStates(const QString& kind, int status_col, int flag_col) {
  TFrKavoGrid* f = Frame ? Frame(kind) : nullptr;
  if (!f) return;
  TKavoGrid* g = f->Grid;
  for (int r = 1; r < g->RowCount(); ++r) g->GetFontCellOrig(status_col, r).SetColor(FlagColor(g->Cells(flag_col, r)));
}

// Lists the rows of kind whose flag is neither blank nor "0". The caller passes the column numbers
// because EDP and EDL keep name, item, status and flag in different places.
void TKavoExpandDiagram::NotUpList(const QString& list, const QString& kind, int name_col, int item_col,
                                   int status_col, int flag_col) {
  TFrKavoGrid* f = Frame ? Frame(kind) : nullptr;
  if (!f || !Expand) return;
  QTableWidget* t = list == "EOP" ? Expand->EOP_StringAlignGrid : Expand->EOL_StringAlignGrid;
  if (!t) return;
  TKavoGrid* g = f->Grid;
  t->setRowCount(1);
  t->clearContents();
  t->setRowHidden(0, true);  // the list's own first row stays empty, unseen
  for (int r = 1; r < g->RowCount(); ++r) {
    const QString flag = g->Cells(flag_col, r).trimmed();
    if (flag.isEmpty() || flag == "0") continue;
    const int n = t->rowCount();
    t->setRowCount(n + 1);
    const QString cells[] = {g->Cells(0, r).trimmed(), g->Cells(name_col, r).trimmed(), g->Cells(item_col, r).trimmed(),
                             g->Cells(status_col, r).trimmed()};
    for (int c = 0; c < 4; ++c) {
      auto* it = new QTableWidgetItem(" " + cells[c] + " ");
      QFont font = it->font();
      font.setPointSize(8);
      it->setFont(font);
      if (c == 3) it->setForeground(UT_ColorToQColor(FlagColor(flag)));
      // The third cell shows the line itself, so its path name is offered as a tip.
      if (c == 2 && kind == "EDL") it->setToolTip("Path Name = " + g->Cells(5, r).trimmed());
      t->setItem(n, c, it);
    }
  }
  Expand->Display_EO_Screen();
}

// Turns one path into its connector. Both directions share it: 5 to 12 and 12 to 5 both give m = 5
// and M = 12, while from and to keep the direction for the update.
void TKavoExpandDiagram::S_AddUpdate(const QString& net, const QString& lower, const QString& higher,
                                     const QString& from, const QString& to) {
  const int lo = KavoExpandNumber(lower, -1), hi = KavoExpandNumber(higher, -1);
  const int fr = KavoExpandNumber(from, -1), t = KavoExpandNumber(to, -1);
  // An unreadable number becomes -1 and is refused here together with those beyond the model's
  // range.
  for (int v : {lo, hi, fr, t})
    if (v < 0 || v >= TKavoExpandModel::kSystems) return;
  const int m = std::min(lo, hi), M = std::max(lo, hi);
  if (!Model.Connector(TKavoExpandModel::ConName(m, M, net))) Model.UT_Expand_Connect_Add(net, m, M);
  S_Update_Connector(net, m, M, fr, t);
}

// The look depends on the network's stored paths together, not on the latest one: the rows are
// collected, KavoExpandPathRule judges them for the pair, and the result goes to the model as one
// alteration.
void TKavoExpandDiagram::S_Update_Connector(const QString& net, int m, int M, int from, int to) {
  TFrKavoGrid* f = Frame ? Frame("EDP") : nullptr;
  if (!f) return;
  TKavoGrid* g = f->Grid;
  std::vector<KavoExpandPathRow> rows;
  for (int r = 1; r < g->RowCount(); ++r) {
    if (g->Cells(0, r).trimmed() != net.trimmed()) continue;
    rows.push_back({net, KavoExpandNumber(g->Cells(3, r), -1), KavoExpandNumber(g->Cells(10, r), -1),
                    KavoExpandNumber(g->Cells(11, r), -1), KavoExpandNumber(g->Cells(12, r), 0),
                    KavoExpandNumber(g->Cells(7, r), 0), KavoExpandNumber(g->Cells(8, r), 0),
                    KavoExpandNumber(g->Cells(9, r), 0)});
  }
  const KavoExpandPathLook k = KavoExpandPathRule(rows, m, M);
  Connect_Alter_def q;
  q.Net = net;
  q.First = m;
  q.Second = M;
  q.Origin = from;
  q.Dest = to;
  // List 2 selects red, 1 orange and anything else green.
  q.New = k.List == 2   ? Model.UT_Con_Color_Get_Red(net, to, from, M, m)
          : k.List == 1 ? Model.UT_Con_Color_Get_Orange(net, to, from, M, m)
                        : Model.UT_Con_Color_Get_Green(net, to, from, M, m);
  const Ctrl_Expand_Con_def* c = Model.Connector(TKavoExpandModel::ConName(m, M, net));
  q.Current = c ? c->Color : kKavoClNone;
  q.Style = k.Style;
  q.Width = k.Width;
  q.States = k.States;
  q.Mode = LabelMode();
  Model.UT_Expand_Connect_Alter(q);
}

void TKavoExpandDiagram::Display_EDMC_KavoGrid(int row) {
  QString key;
  const char action = ApplyProbed("EDMC", L361::CODE, L361::LENGTH, row, &key);
  if (!action) return;
  FillNames();
  // Frame("EDMC") is known to exist here, since ApplyProbed returns 0 without it. The row number
  // is looked up after the store because a new row has only then got one.
  if (action == '0') RateLabels(Frame("EDMC")->Grid->IdRowGetRow(key));
  Sync();
}

// Puts the rate labels on the connector that statistics row r belongs to. It does nothing for a
// missing row, an unknown destination or a pair without a connector.
void TKavoExpandDiagram::RateLabels(int r) {
  TFrKavoGrid* f = Frame ? Frame("EDMC") : nullptr;
  if (!f || r < 1) return;
  TKavoGrid* g = f->Grid;
  const QString net = g->Cells(1, r).trimmed();
  const int o = KavoExpandNumber(g->Cells(4, r), -1), d = KavoExpandNumber(g->Cells(6, r), -1);
  if (d == -1 || o < 0 || o >= TKavoExpandModel::kSystems || d < 0 || d >= TKavoExpandModel::kSystems) return;
  const int m = std::min(o, d), M = std::max(o, d);
  if (!Model.Connector(TKavoExpandModel::ConName(m, M, net))) return;
  std::vector<KavoExpandRateRow> rows;
  for (int i = 1; i < g->RowCount(); ++i)
    rows.push_back({g->Cells(1, i), KavoExpandNumber(g->Cells(4, i), -1), KavoExpandNumber(g->Cells(6, i), -1),
                    g->Cells(9, i), g->Cells(8, i)});
  auto left_of = [this, &net](int nbr, int missing) {
    const Ctrl_Expand_Sys_def* s = Model.Box("ED_Sys_" + QString::number(nbr) + "_" + net);
    return s ? s->X : missing;
  };
  // The labels are built from left to right as the boxes stand on the diagram. If both boxes are
  // missing, 0 < 1 takes the origin as the left one; with equal X the destination is.
  const bool o_left = left_of(o, 0) < left_of(d, 1);
  Connect_Alter_def q;
  q.Net = net;
  q.First = m;
  q.Second = M;
  q.Origin = o;
  q.Dest = d;
  KavoExpandRateLabels(rows, net, o_left ? o : d, o_left ? d : o, &q.Bytes, &q.Frames);
  q.Mode = LabelMode();
  Model.UT_Expand_Connect_Alter(q);
}

// Fills blank name cells of EDP and EDMC from the systems grid. A name already present stays, and
// one whose system is not known yet remains blank until a later call finds it.
void TKavoExpandDiagram::FillNames() {
  TFrKavoGrid* s = Frame ? Frame("EDS") : nullptr;
  if (!s) return;
  TKavoGrid* sys = s->Grid;
  auto name = [sys](const QString& net, const QString& nbr) {
    // The two fallbacks differ, -1 here and -2 for the grid's cell, so that two unreadable numbers
    // do not match each other.
    const int n = KavoExpandNumber(nbr, -1);
    for (int r = 1; r < sys->RowCount(); ++r)
      if (sys->Cells(0, r).trimmed() == net.trimmed() && KavoExpandNumber(sys->Cells(2, r), -2) == n)
        return sys->Cells(1, r).trimmed();
    return QString();
  };
  if (TFrKavoGrid* p = Frame("EDP")) {
    TKavoGrid* g = p->Grid;
    for (int r = 1; r < g->RowCount(); ++r)
      if (g->Cells(4, r).trimmed().isEmpty()) g->SetCellSetOne(4, r, name(g->Cells(0, r), g->Cells(5, r)));
  }
  if (TFrKavoGrid* m = Frame("EDMC")) {
    TKavoGrid* g = m->Grid;
    for (int r = 1; r < g->RowCount(); ++r) {
      if (g->Cells(3, r).trimmed().isEmpty()) g->SetCellSetOne(3, r, name(g->Cells(1, r), g->Cells(4, r)));
      if (g->Cells(5, r).trimmed().isEmpty()) g->SetCellSetOne(5, r, name(g->Cells(1, r), g->Cells(6, r)));
    }
  }
}

void TKavoExpandDiagram::Delete_Expand_Rows(const QString& prefix) {
  // Every id starts with an empty prefix, so it is refused; otherwise the three grids would be
  // emptied.
  if (!GridsExist() || prefix.isEmpty()) return;
  for (const char* kind : {"EDP2", "EDL2", "EDMC"}) DeletePrefix(kind, prefix);
  // EDP and EDL are derived grids and must follow their sources; the 0 is a filler, as the
  // rebuilds ignore their argument.
  UT_Rebuild_EDP(0);
  UT_Rebuild_EDL(0);
  UT_Expand_Display_Diagram();
}

// Prepares the diagram for a new request: view at ratio 10, the current system's rows dropped, the
// probe flags cleared and the model emptied. The mouse handlers are set on the first call and kept
// on later ones.
void TKavoExpandDiagram::Clear_Screen_ED() {
  if (!GridsExist()) return;
  if (ED_RzPanel_Resize_Caption) ED_RzPanel_Resize_Caption->setText("Requesting Data");
  if (TFrKavoGrid* eds = Frame ? Frame("EDS") : nullptr; eds && !eds->OnMouseDown) {
    eds->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      EDS_KavoGridGridMouseDown(g, b, x, y);
    };
    eds->OnMouseMove = [this](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { EDS_KavoGridGridMouseMove(g, x, y); };
  }
  if (ED_RzCheckBox_ConnectedOnly) ED_RzCheckBox_ConnectedOnly->setEnabled(false);
  if (ED_TrackBar) {
    // The blocker keeps the slider from signalling this change, so TrackPos is set by hand below.
    const QSignalBlocker b(ED_TrackBar);
    ED_TrackBar->setValue(10);
  }
  Model.TrackPos = 10;
  // Taken now because G_Expand_CurNbr is reset to -1 further down, after the rows have been
  // dropped.
  const int cur = Expand ? Expand->G_Expand_CurNbr : -1;
  auto drop = [this](const char* kind, int col, int nbr) {
    TFrKavoGrid* f = Frame ? Frame(kind) : nullptr;
    if (!f) return;
    QStringList ids;
    for (int r = 1; r < f->Grid->RowCount(); ++r)
      if (KavoExpandNumber(f->Grid->Cells(col, r), -2) == nbr) ids << f->Grid->GetRowID(r);
    for (const QString& id : ids) f->Grid->IdRowDelete(id);
  };
  drop("EDL", 3, cur);
  drop("EDP", 10, cur);
  if (Prober)
    for (int r = 1; r < TKavoProber::kRows; ++r) {
      Probe_Info_def& p = Prober->G_Probe_Info[size_t(r)];
      // Rows that are not current keep their flags.
      if (!p.Current) continue;
      p.ExpSent = p.EDLSent = p.EDPSent = p.EDSSent = p.EMCSent = false;
      p.Waiting = false;
    }
  if (Expand) Expand->G_Expand_CurNbr = -1;
  Model.Clear();
  if (ED_RzPanel_DetailCon) ED_RzPanel_DetailCon->hide();
  Sync();
  if (SetReady) SetReady(true);
}
