// The all-systems screen as the probes of the configured systems fill it:
// the grid AS_StringAlignGrid from the probe table, its column widths, and
// the rows taken again from the configured-systems grid.
#include <QDateTime>
#include <QHeaderView>
#include <QTableWidget>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"

namespace {

constexpr int kAsColumns = 8;
const char* const kAsHeadings[kAsColumns] = {" X ",         "System Name", "System Address:Port", "System Description",
                                             "Last Update", "Busy%",       "System Busy",         "Vers."};
const char* const kAsHeadingHints[kAsColumns] = {"if checked will probe this system for status",
                                                 "System Name",
                                                 "System Address:Port",
                                                 "System Description",
                                                 "Time of last update",
                                                 "Overall CPU Busy",
                                                 "Histogram of overall system CPU busy",
                                                 "KAVO Server version"};
const int kAsWidths[kAsColumns] = {17, 90, 140, 180, 94, 43, 146, 35};

// The busy text without its blanks and leading zeros ("007.5" -> "7.5"); a
// zero before the decimal point stays ("0.0").
QString BusyText(const QString& busy) {
  QString t = busy.trimmed();
  int i = 0;
  while (i + 1 < t.size() && t[i] == '0' && t[i + 1].isDigit()) ++i;
  return t.mid(i);
}

QString StateText(int state) {
  switch (state) {
    case -2: return "Unable to reach System";
    case -3: return "Probe Message Not Available (Old KAVO Server)";
    case -4: return "Probe Message Not Available (No TCP-THREADS available)";
    default: return QString();
  }
}

QTableWidgetItem* Cell(QTableWidget* g, int r, int c) {
  QTableWidgetItem* it = g->item(r, c);
  if (!it) {
    it = new QTableWidgetItem;
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    g->setItem(r, c, it);
  }
  return it;
}

void Headings(QTableWidget* g) {
  if (g->columnCount() != kAsColumns) {
    g->setColumnCount(kAsColumns);
    for (int c = 0; c < kAsColumns; ++c) g->setColumnWidth(c, kAsWidths[c]);
  }
  if (g->rowCount() < 1) g->setRowCount(1);
  for (int c = 0; c < kAsColumns; ++c) {
    QTableWidgetItem* it = Cell(g, 0, c);
    it->setText(kAsHeadings[c]);
    it->setToolTip(kAsHeadingHints[c]);
  }
}

}  // namespace

void TForm_KAVO::Clear_Screen_AS() {
  auto* g = C<QTableWidget>("AS_StringAlignGrid");
  if (!g) return;
  Headings(g);
  g->setRowCount(2);  // the heading row and one empty row
  for (int c = 0; c < kAsColumns; ++c) delete g->takeItem(1, c);
}

void TForm_KAVO::Set_Width_AS() {
  auto* g = C<QTableWidget>("AS_StringAlignGrid");
  if (!g || g->columnCount() < kAsColumns) return;
  int others = 0;
  for (int c = 0; c < kAsColumns; ++c)
    if (c != 6) others += g->columnWidth(c);
  g->setColumnWidth(6, std::max(0, g->width() - 34 - others));
}

void TForm_KAVO::Display_AS_Screen() {
  auto* g = C<QTableWidget>("AS_StringAlignGrid");
  if (!g) return;
  const int n = std::min(Prober->Count, TKavoProber::kRows - 1);
  bool marked = false;
  for (int r = 1; r <= n; ++r) marked |= Probe_Info[r].Probe;
  if (QWidget* sheet = C("Main_TabSheet_Systems"))
    if (auto* t = qobject_cast<QTabWidget*>(sheet->parentWidget() ? sheet->parentWidget()->parentWidget() : nullptr))
      if (int i = t->indexOf(sheet); i >= 0) t->setTabText(i, marked ? "*Systems" : "Systems");
  Headings(g);
  g->setRowCount(n + 1);
  const QColor window_text = palette().color(QPalette::WindowText);
  QFont grid_font = g->font();
  grid_font.setFamily(Settings.Font);
  for (int r = 1; r <= n; ++r) {
    const Probe_Info_def& p = Probe_Info[r];
    QString when;
    if (p.Probe) {
      if (p.ProbeTime == -1)
        when = "Requesting";
      else if (p.ProbeTime != 0)
        when = QDateTime::fromMSecsSinceEpoch(p.ProbeTime).toString("MM/dd hh:mm:ss");
    }
    const QString texts[kAsColumns] = {p.Probe ? "X" : "",      p.Name.trimmed(), p.AddrPort.trimmed(),
                                       p.Description.trimmed(), when,             BusyText(p.Busy) + " ",
                                       StateText(p.State),      p.ServerVersion};
    QColor colour = window_text;
    if (!p.Probe || p.State == -1)
      colour = Qt::gray;
    else if (p.State <= -2)
      colour = Qt::red;
    for (int c = 0; c < kAsColumns; ++c) {
      QTableWidgetItem* it = Cell(g, r, c);
      it->setText(texts[c]);
      if (c >= 1) {
        it->setForeground(colour);
        it->setFont(grid_font);
      }
    }
    Cell(g, r, 0)->setToolTip("If checked will probe this system for status and\r\n display this system on the Detail Screen");
    Cell(g, r, 1)->setToolTip("Remote Systems\r\n\r\nLeft-click to switch to the selected system");
  }
  g->clearSelection();
  Set_Width_AS();
  g->viewport()->update();
}

void TForm_KAVO::Update_AS_Screen() {
  auto* from = C<QTableWidget>("C_StringAlignGrid_Collectors");
  if (!from || !ini_) return;
  Clear_Screen_AS();
  QList<Collector> systems;
  for (int r = 1; r < from->rowCount(); ++r) {
    QString ap = from->item(r, 0) ? from->item(r, 0)->text() : QString();
    QString name = from->item(r, 1) ? from->item(r, 1)->text() : QString();
    if (ap.trimmed().isEmpty() && name.trimmed().isEmpty()) continue;  // the empty row of an empty grid
    QString addr, port;
    LB_Breakdown_AddrPort(ap, &addr, &port);
    systems.push_back({addr, port, name});
  }
  // The settings file gets the systems again as collectors 1..n in one replace.
  Ini_Rewrite_Collectors(systems);
  const int n = std::min(int(systems.size()), TKavoProber::kRows - 1);
  for (int r = 1; r <= n; ++r) {
    const Collector& c = systems[r - 1];
    Probe_Info_def& p = Probe_Info[r];
    if (p.Socket && p.Socket->IsOpen()) Prober->KavoSocket_Probe_Close(r);
    bool ok = false;
    int port = c.Port.trimmed().toInt(&ok);
    Prober->SetSystem(r, c.Name, c.Addr, ok ? port : 0);
    p.AddrPort = c.Addr + ":" + c.Port;
    p.State = -1;
    p.ProbeTime = 0;
  }
  Prober->Count = n;
  Stub("Systems_Detail_Build");
  Display_AS_Screen();
}

void TForm_KAVO::Set_Probe_CurrentSystem() {
  TKavoSocket& s = session_->Socket();
  Prober->Set_Probe_CurrentSystem(s.HostAddr() + ":" + QString::number(s.HostPort()));
}
