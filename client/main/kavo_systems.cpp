// The all-systems screen as the probes of the configured systems fill it:
// the grid AS_StringAlignGrid from the probe table, its column widths, and
// the rows taken again from the configured-systems grid.
#include <QCheckBox>
#include <QDateTime>
#include <qcustomplot.h>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <cmath>

#include "client/main/kavo_form.h"
#include "client/main/kavo_fras2.h"
#include "client/screens/kavo_chart_replot.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_transport.h"
#include "client/net/kavo_util.h"

namespace {

// The rows of Probe_Info, from 1 to Prober->Count, are shown twice: row r as grid row r and as
// detail frame r - 1 in G_SysFrames. Update_AS_Screen refills the rows from the configured
// systems, lets Systems_Detail_Build create the frames and only then calls Display_AS_Screen,
// which draws the grid and the existing frames. Clicks and hovers come back with a frame index and
// find their row through Row(). The logon functions keep a system's logon in its row, in step with
// the session. UT_New_System_Add enters the test socket's system and ends in Update_AS_Screen.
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
  // The test of the next character keeps the last zero: "000" gives "0", and an empty text stays
  // empty.
  int i = 0;
  while (i + 1 < t.size() && t[i] == '0' && t[i + 1].isDigit()) ++i;
  return t.mid(i);
}

// Gives an empty text for states without a message, 0 and -1 among them, so the grid's "System
// Busy" cell is then blank.
QString StateText(int state) {
  switch (state) {
    case -2: return "Unable to reach System";
    case -3: return "Probe Message Not Available (Old KAVO Server)";
    case -4: return "Probe Message Not Available (No TCP-THREADS available)";
    default: return QString();
  }
}

// A table cell has no item until one is set, so the first use creates a read-only one, which the
// grid then owns. Later calls return the same item with its old text, colour and hint, so the
// caller has to overwrite what it needs changed.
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
  // The widths are set only when the columns are first made; a later call leaves widths fitted by
  // Display_AS_Screen alone.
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
  QTableWidget* g = AS_StringAlignGrid;
  if (!g) return;
  Headings(g);
  g->setRowCount(2);  // the heading row and one empty row
  // takeItem passes ownership to the caller, hence the delete; an empty cell gives nullptr, which
  // delete accepts. Dropping the items also removes old colours and hints.
  for (int c = 0; c < kAsColumns; ++c) delete g->takeItem(1, c);
}

// Gives column 6 what the others leave. At the designed widths the others add up to 599, so a grid
// 800 wide leaves 800 - 34 - 599 = 167. A grid that is too narrow gives 0, not a negative width.
void TForm_KAVO::Set_Width_AS() {
  QTableWidget* g = AS_StringAlignGrid;
  if (!g || g->columnCount() < kAsColumns) return;
  int others = 0;
  for (int c = 0; c < kAsColumns; ++c)
    if (c != 6) others += g->columnWidth(c);
  g->setColumnWidth(6, std::max(0, g->width() - 34 - others));
}

void TForm_KAVO::Display_AS_Screen() {
  QTableWidget* g = AS_StringAlignGrid;
  if (!g) return;
  // Row 0 holds no system, so a table of kRows rows has room for kRows - 1 systems.
  const int n = std::min(Prober->Count, TKavoProber::kRows - 1);
  // One system marked for probing is enough to put the star in the tab's caption.
  bool marked = false;
  for (int r = 1; r <= n; ++r) marked |= Probe_Info[r].Probe;
  SheetCaption(Main_TabSheet_Systems, marked ? "*Systems" : "Systems");
  Headings(g);
  g->setRowCount(n + 1);
  const QColor window_text = palette().color(QPalette::WindowText);
  QFont grid_font = g->font();
  grid_font.setFamily(Settings.Font);
  for (int r = 1; r <= n; ++r) {
    const Probe_Info_def& p = Probe_Info[r];
    QString when;
    if (p.Probe) {
      // ProbeTime has two special values: -1 while a request is under way and 0 when there is no
      // time to show. Other values are milliseconds since the epoch.
      if (p.ProbeTime == -1)
        when = "Requesting";
      else if (p.ProbeTime != 0)
        when = QDateTime::fromMSecsSinceEpoch(p.ProbeTime).toString("MM/dd hh:mm:ss");
    }
    const QString texts[kAsColumns] = {p.Probe ? "X" : "",      p.Name.trimmed(), p.AddrPort.trimmed(),
                                       p.Description.trimmed(), when,             BusyText(p.Busy) + " ",
                                       StateText(p.State),      p.ServerVersion};
    // Gray stands for a system that is not probed or has no result yet (-1), red for a failed
    // probe (-2 and below), and the normal text colour for the rest.
    QColor colour = window_text;
    if (!p.Probe || p.State == -1)
      colour = Qt::gray;
    else if (p.State <= -2)
      colour = Qt::red;
    for (int c = 0; c < kAsColumns; ++c) {
      QTableWidgetItem* it = Cell(g, r, c);
      it->setText(texts[c]);
      // Column 0 holds only the probe mark and keeps its own font and colour.
      if (c >= 1) {
        it->setForeground(colour);
        it->setFont(grid_font);
      }
    }
    Cell(g, r, 0)->setToolTip("If checked will probe this system for status and\r\n display this system on the Detail Screen");
    Cell(g, r, 1)->setToolTip("Remote Systems\r\n\r\nLeft-click to switch to the selected system");
  }
  g->clearSelection();
  // The columns fit their texts (never narrower than designed); column 6 takes the rest.
  const QFontMetrics fm(grid_font);
  for (int c = 1; c < kAsColumns; ++c) {  // column 0 holds the mark picture
    if (c == 6) continue;
    // The heading in row 0 is measured too. A widest system name of 120 pixels makes column 1 128
    // wide, while one of 60 leaves it at the designed 90.
    int w = kAsWidths[c];
    for (int r = 0; r <= n; ++r)
      if (QTableWidgetItem* it = g->item(r, c)) w = std::max(w, fm.horizontalAdvance(it->text()) + 8);
    g->setColumnWidth(c, w);
  }
  // Must follow the loop, as the rest for column 6 depends on the widths just set.
  Set_Width_AS();
  g->viewport()->update();
  Display_AS_Frames(n);
}

namespace {

// The server version as a number; 0 when it is not one.
double VersionNumber(const QString& v) {
  bool ok = false;
  double d = v.trimmed().toDouble(&ok);
  return ok ? d : 0;
}

}  // namespace

// The detail frames: frame j - 1 shows row j by its state.
void TForm_KAVO::Display_AS_Frames(int n) {
  // Bounded by the frames as well, because the rows may have changed before Systems_Detail_Build
  // made frames for them.
  for (int j = 1; j <= n && j <= G_SysFrames.size(); ++j) {
    TFrAS2* fr = G_SysFrames[j - 1];
    const Probe_Info_def& p = Probe_Info[j];
    QString caption = p.SysName + "\n\nPort:" + QString::number(p.Port);
    TColor caption_colour = clWindowText, border = clBtnFace;
    // The three views are all hidden first and at most one is shown again, so a frame in state -1
    // shows only its caption.
    fr->Chart->hide();
    fr->RzPanel_Overall->hide();
    fr->RzPanel_Comment->hide();
    // From version 3 on each CPU has its own bar. A version that does not read as a number, such
    // as "4.1.2", counts as 0 and gets the single overall bar below.
    if (p.State == 0 && VersionNumber(p.ServerVersion) >= 3) {
      fr->Chart->show();
      QString alert;
      for (int i = 0; i < TFrAS2::kCpus; ++i) {
        int st = p.CpuState[size_t(i)];
        // Only a CPU in state 1 shows its busy figure; in any other state an old figure would
        // mislead, so the bar is set to zero.
        Display_AS_Cpu(j - 1, i, st == 1 ? p.CpuBusy[size_t(i)] : 0);
        // The caption has room for one alert, and the CPU with the highest number wins: CPU 2 down
        // and CPU 5 hung gives "Hung CPU".
        if (st == 2) alert = "CPU Down";
        if (st == 3) alert = "Measure Down";
        if (st == 4) alert = "Hung CPU";
      }
      if (!alert.isEmpty()) {
        caption += "\n" + alert;
        caption_colour = border = clRed;
      }
      KavoReplot(fr->Chart);
    } else if (p.State == 0) {
      // An older server reports the overall busy figure only.
      bool ok = false;
      double busy = p.Busy.trimmed().toDouble(&ok);
      int b = ok ? int(std::lround(busy)) : 0;
      fr->RzPanel_Overall->show();
      // The bar is held to 0..100, while the colour below follows the unclamped figure: 104.6
      // rounds to 105, fills the bar and is coloured as 105.
      fr->RzProgressBar->setValue(std::clamp(b, 0, 100));
      QPalette pal = fr->RzProgressBar->palette();
      pal.setColor(QPalette::Highlight, UT_ColorToQColor(UT_GetBusyColor(b)));
      pal.setColor(QPalette::HighlightedText, UT_TextColorOn(UT_ColorToQColor(UT_GetBusyColor(b))));
      fr->RzProgressBar->setPalette(pal);
      fr->RzProgressBar->setProperty("kavoColor", UT_GetBusyColor(b));
      fr->RzLabel_Overall->setToolTip("Server Version " + p.ServerVersion.trimmed());
    } else if (p.State <= -2 && p.State >= -4) {
      fr->RzPanel_Comment->setText(StateText(p.State));
      fr->RzPanel_Comment->show();
    }
    fr->SpeedButton_System->setText(caption);
    // Set on each pass, also without an alert, so that the red of an earlier one goes away.
    fr->SetAlert(caption_colour, border);
  }
}

// An index outside the frames or CPUs is ignored. Zero gets the background colour instead of a
// busy colour.
void TForm_KAVO::Display_AS_Cpu(int frame, int cpu, int busy) {
  if (frame < 0 || frame >= G_SysFrames.size() || cpu < 0 || cpu >= TFrAS2::kCpus) return;
  TFrAS2* fr = G_SysFrames[frame];
  if (busy == 0)
    fr->SetBar(cpu, 0, clBtnFace, false);  // a plain zero bar
  else
    fr->SetBar(cpu, busy, UT_GetBusyColor(busy));
}

void TForm_KAVO::Init_Chart_BusyProbe(int frame) {
  if (frame < 0 || frame >= G_SysFrames.size()) return;
  for (int i = 0; i < TFrAS2::kCpus; ++i) G_SysFrames[frame]->SetBar(i, 0, clBtnFace);
}

// Deletes the frames and makes one for each system. Only systems marked for probing are placed and
// shown, but the hidden ones are needed too, since frame i must stay the frame of row i + 1. The
// old frames are deleted at once, so this must not run from a frame's own signal.
void TForm_KAVO::Systems_Detail_Build() {
  for (TFrAS2* fr : G_SysFrames) delete fr;
  G_SysFrames.clear();
  QWidget* movable = AS_Panel_Movable;
  if (!movable) return;
  const int n = std::min(Prober->Count, TKavoProber::kRows - 1);
  const int half = int(std::lround(movable->width() / 2.0));
  const int frame_h = 96;
  int shown = 0;
  for (int i = 0; i < n; ++i) {
    const Probe_Info_def& p = Probe_Info[i + 1];
    auto* fr = new TFrAS2(movable);
    fr->setObjectName("G_SysFrame" + QString::number(i));
    fr->SetRow(i + 1);
    fr->SpeedButton_System->setText(p.SysName + "\n\nPort\n" + QString::number(p.Port));
    fr->SetHalfWidth(half);
    fr->hide();
    // The index is captured by value and stays right until the next build, which replaces frames
    // and connections together.
    connect(fr, &TFrAS2::CpuClicked, this, [this, i](int cpu, Qt::MouseButton b) { AS_ChartClickSeries(i, cpu, b); });
    connect(fr, &TFrAS2::ChartMouseUp, this, [this] { AS_ChartMouseUp(); });
    connect(fr, &TFrAS2::SystemClicked, this, [this, i] { AS_SpeedButton_SystemClick(i); });
    connect(fr, &TFrAS2::SystemHover, this, [this, i] { AS_SpeedButton_SystemMouseMove(i); });
    G_SysFrames << fr;
    if (p.Probe) {
      int line = shown / 2 + 1;
      movable->resize(movable->width(), line * frame_h);
      fr->move(shown % 2 == 0 ? 0 : half, movable->height() - frame_h);
      fr->show();
      ++shown;
    }
    Init_Chart_BusyProbe(i);
  }
}

// ------------------------------------------------------------ frame events

void TForm_KAVO::AS_ChartClickSeries(int frame, int cpu, Qt::MouseButton button) {
  if (button != Qt::LeftButton || frame < 0 || frame >= G_SysFrames.size() || cpu < 0 || cpu >= TFrAS2::kCpus)
    return;
  QWidget* panel = AS_Panel_TProc;
  if (!panel) return;
  TFrAS2* fr = G_SysFrames[frame];
  // The row comes from the frame itself, so the index needs no conversion here.
  const Probe_Info_def& p = Probe_Info[fr->Row()];
  QWidget* movable = AS_Panel_Movable;
  QWidget* scroll = AS_ScrollBar;
  // Centred on the width of the frames' panel but on the height of the scroll area, as the frames'
  // panel can be much taller than the part in view.
  panel->move(int(std::lround((movable ? movable->width() : 0) / 2.0 - panel->width() / 2.0)),
              int(std::lround((scroll ? scroll->height() : 0) / 2.0 - panel->height() / 2.0)));
  auto set = [this](const QString& name, const QString& text) {
    if (auto* l = C<QLabel>(name)) l->setText(text);
  };
  set("AS_Panel_TProc_CPU",
      p.SysName + " CPU " + QString::number(cpu) + " reports " + QString::number(fr->BarValue(cpu)) + "% busy ");
  for (int k = 0; k < 6; ++k) {
    // Each CPU has six entries of 33 bytes, so CPU 2, entry 3 starts at (2 * 6 + 3) * 33 = 495.
    // Past the end mid gives nothing and the padding makes it blanks, which empties the labels
    // instead of leaving the last CPU's text in them.
    QByteArray e = p.TopProcs.mid((cpu * 6 + k) * 33, 33).leftJustified(33, ' ');
    // Cuts a field by offset and width. The fields lie at 0 (2), 2 (5), 7 (8), 15 (5), 20 (8) and
    // 28 (5), which fills the 33 bytes.
    auto txt = [&](int off, int w) { return QString::fromLatin1(e.mid(off, w)); };
    // The label names end in two digits, "00" to "05".
    QString nn = QString("%1").arg(k, 2, 10, QChar('0'));
    set("AS_Panel_TProcCpuPin" + nn, txt(0, 2).trimmed().isEmpty() ? QString() : txt(0, 2) + "," + txt(2, 5));
    set("AS_Panel_TProcProcess" + nn, txt(7, 8).trimmed());
    set("AS_Panel_TProcObject" + nn, txt(20, 8).trimmed());
    set("AS_Panel_TProcPri" + nn, txt(28, 5).trimmed().isEmpty() ? QString() : LB_TrimZeroStr(txt(28, 5)));
    set("AS_Panel_TProcBusy" + nn, LB_TrimZeroStr(txt(15, 5)));
  }
  panel->raise();
  panel->show();
}

void TForm_KAVO::AS_ChartMouseUp() {
  if (AS_Panel_TProc) AS_Panel_TProc->hide();
}

void TForm_KAVO::AS_SpeedButton_SystemClick(int frame) {
  if (frame < 0 || frame >= G_SysFrames.size()) return;
  const Probe_Info_def& p = Probe_Info[G_SysFrames[frame]->Row()];
  TKavoSocket& s = session_->Socket();
  const QString current = s.HostAddr() + ":" + QString::number(s.HostPort());
  const QString target = p.Addr + ":" + QString::number(p.Port);
  // For the system already monitored only the page changes; the version is not asked.
  if (target == current) {
    Change_Page(6, 1);
    return;
  }
  // The fraction is cut off, so "2.9" counts as 2 and is refused, as is a version that is still
  // empty. The hover hint uses the same limit, and the two must change together.
  if (int(VersionNumber(p.ServerVersion)) <= 2) return;  // a server too old to be monitored
  Switch_AS_System(p.SysName, p.Addr, p.Port);
}

void TForm_KAVO::Switch_AS_System(const QString& name, const QString& addr, int port) {
  TKavoSocket& s = session_->Socket();
  // Read before SetSystem, so that the trace can name the system being left.
  const QString current = s.HostAddr() + ":" + QString::number(s.HostPort());
  session_->SetSystem(name, addr, port);
  Add_Actions_Trace("User Changed from " + current + " to " + addr + ":" + QString::number(port));
  // An open connection may still be delivering data, so the change is only marked here. With no
  // connection there is no batch to wait for, and the screens are reset at once.
  if (s.IsOpen())
    s.SetisChanging(true);  // the next received batch resets the screens and reconnects
  else
    Clear_Change_Systems();
  Main_Panel_System->setText(s.SysName());
  UT_Set_SystemName_Size();
  Change_Page(6, 1);
}

void TForm_KAVO::AS_SpeedButton_SystemMouseMove(int frame) {
  if (frame < 0 || frame >= G_SysFrames.size()) return;
  TFrAS2* fr = G_SysFrames[frame];
  const Probe_Info_def& p = Probe_Info[fr->Row()];
  const QString when = QDateTime::fromMSecsSinceEpoch(p.ProbeTime).toString("yyyy/MM/dd hh:mm:ss");
  // The hint is put together again on each hover, so it shows the row's latest probe.
  const QString lines = "\r\n\r\n System         = " + p.SysName + "\r\n Description    = " + p.Description +
                        "\r\n Server Version = " + p.ServerVersion + "\r\n Last Update    = " + when;
  if (int(VersionNumber(p.ServerVersion)) > 2) {
    fr->SpeedButton_System->setCursor(Qt::PointingHandCursor);
    fr->SpeedButton_System->setProperty("kavoCursor", 6);
    fr->SpeedButton_System->setToolTip("Left-click to jump to this System" + lines);
  } else {
    fr->SpeedButton_System->setToolTip("Unable to jump to this System because Server version is incompatible" + lines);
  }
}

// ------------------------------------------------------------ links

void TForm_KAVO::Wire_Probes() {
  // The flags are read at each call, not copied now, so Expand probing starts to count once both
  // are set.
  Prober->ExpandProbing = [this] { return G_Expand_Loaded && G_Expand_Ready; };
  // The Expand diagram's display routines (Prober->Display_Expand) are set
  // by the Expand screens when they are installed.
  connect(session_.get(), &TKavoSession::SystemInfoReceived, this, [this] {
    // Neither a logon nor an Expand probe is started before the handshake is done.
    if (!session_->Handshaken()) return;
    // The logon kept for this system, unless the session is already logging
    // on again with it.
    int r = UT_Find_SystemIndex();
    if (r > 0) {
      Probe_Info_def& p = Probe_Info[r];
      // Compares the user as well, so a password the session holds for someone else does not stop
      // the kept logon from being sent.
      bool session_has_it = session_->HoldsPassword() && session_->LogonUser() == p.LogonUser;
      // Only a logon marked active is repeated, which the LogonDone handler does after the system
      // has accepted it.
      if (p.LogonActive && !p.LogonUser.isEmpty() && !session_has_it) session_->Logon(p.LogonUser, p.LogonPassword);
    }
    // The monitored system's row, when it is not probed anyway, carries the
    // Expand probes of the monitored system.
    for (int row = 1; row <= std::min(Prober->Count, TKavoProber::kRows - 1); ++row) {
      if (Probe_Info[row].Current && !Probe_Info[row].Probe) {
        Prober->G_Probe_Pos = row;
        Prober->KavoSocket_Probe_Open_Check(row);
        break;
      }
    }
  });
  // A fatal reply logs off: the system's kept logon goes with it. The
  // requests are paused as by the Pause button, which shows "Resume".
  connect(&session_->MsgCtrl(), &TKavoMsgCtrl::FatalReply, this, [this] {
    // The row has to lose its logon here; otherwise the next system information would send it
    // again.
    if (int r = UT_Find_SystemIndex(); r > 0) Prober->Clear_Logon(r);
    G_Running = 2;
    G_Paused = true;
    Connect_Button_State_SO();
  });
  connect(session_.get(), &TKavoSession::LogonDone, this, [this](bool ok, const QString&) {
    int r = UT_Find_SystemIndex();
    if (r <= 0) return;
    // A successful reply with no user is a logoff, so it clears the kept logon just as a refusal
    // does.
    if (!ok || session_->LogonUser().isEmpty())
      Prober->Clear_Logon(r);  // refused (the password is wrong) or logged off
    else
      Probe_Info[r].LogonActive = true;
  });
}

// The check box, when there is one, decides over Settings.AutoLogon, so a change on the
// configuration page counts at once. Callers treat a result of 0 or less as "no row".
int TForm_KAVO::UT_Find_SystemIndex() const {
  QCheckBox* box = C_CheckBox_AutoLogon;
  bool auto_logon = box ? box->isChecked() : Settings.AutoLogon;
  const TKavoSocket& s = session_->Socket();
  return Prober->UT_Find_SystemIndex(s.HostAddr() + ":" + QString::number(s.HostPort()), auto_logon);
}

bool TForm_KAVO::Security_Logon(const QString& user, const QByteArray& password) {
  // Built from pointer and size, the array gets bytes of its own, so the wipe below cannot reach
  // the caller's password.
  QByteArray pw = QByteArray(password.constData(), password.size()).trimmed();
  int r = UT_Find_SystemIndex();
  // Kept before it is sent, because the LogonDone handler only marks the row as active and expects
  // user and password to be there.
  if (r > 0) Prober->Keep_Logon(r, user.trimmed(), pw);
  bool sent = session_->Logon(user, pw);
  LB_SecureZero(pw.data(), size_t(pw.size()));
  // A logon that could not be sent gets no reply to clear it, so it is dropped here.
  if (!sent && r > 0) Prober->Clear_Logon(r);
  return sent;
}

void TForm_KAVO::Security_Logoff() {
  int r = UT_Find_SystemIndex();
  // Cleared before the session logs off, so that the row has nothing left for an automatic logon.
  if (r > 0) Prober->Clear_Logon(r);
  session_->Logoff();
}

// Takes the systems from the configured grid, saves them, and refills the probe rows from them.
// The kept logons are lifted out of the rows first and put back by address, since a system may now
// stand in another row.
void TForm_KAVO::Update_AS_Screen() {
  QTableWidget* from = C_StringAlignGrid_Collectors;
  if (!from || !ini_) return;
  Clear_Screen_AS();
  QList<Collector> systems;
  // Row 0 of the grid is its heading.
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
  // A kept logon belongs to its system, not to the row number: it moves with
  // the system and goes when the system is no longer configured.
  struct KeptLogon {
    bool Active;
    QString User;
    QByteArray Password;
  };
  QHash<QString, KeptLogon> logons;
  // Runs over the whole table, not just to Count, so no row keeps a logon; only rows in use are
  // worth saving. Of two rows with the same address the first one's logon is taken.
  for (int r = 1; r < TKavoProber::kRows; ++r) {
    Probe_Info_def& p = Probe_Info[r];
    // The password is copied byte by byte, because a plain QByteArray copy would share its buffer
    // with the row that is cleared next.
    if (r <= Prober->Count && !p.LogonUser.isEmpty() && !logons.contains(p.AddrPort))
      logons.insert(p.AddrPort,
                    {p.LogonActive, p.LogonUser, QByteArray(p.LogonPassword.constData(), p.LogonPassword.size())});
    Prober->Clear_Logon(r);
  }
  // The file has received all systems, but only the first kRows - 1 of them get a probe row.
  const int n = std::min(int(systems.size()), TKavoProber::kRows - 1);
  for (int r = 1; r <= n; ++r) {
    const Collector& c = systems[r - 1];
    Probe_Info_def& p = Probe_Info[r];
    // The connection still belongs to the row's former system and must end before the row gets its
    // new address.
    if (p.Socket && p.Socket->IsOpen()) Prober->KavoSocket_Probe_Close(r);
    // The key has the same form as AddrPort, address, colon and port. If row 2 is removed, the
    // system of row 3 finds its logon here and takes it along to row 2.
    if (auto it = logons.find(c.Addr + ":" + c.Port); it != logons.end()) {
      Prober->Keep_Logon(r, it->User, it->Password);
      // Restored after Keep_Logon, so a logon that was not yet accepted does not become active by
      // moving.
      p.LogonActive = it->Active;
      logons.erase(it);  // a system configured twice keeps it in its first row
    }
    bool ok = false;
    int port = c.Port.trimmed().toInt(&ok);
    // A port that is not a number becomes 0, while AddrPort keeps the text as configured.
    Prober->SetSystem(r, c.Name, c.Addr, ok ? port : 0);
    p.AddrPort = c.Addr + ":" + c.Port;
    // No result and no time yet: the row is drawn gray until a probe answers.
    p.State = -1;
    p.ProbeTime = 0;
  }
  // What is left in the map belongs to systems that are no longer configured; their passwords are
  // overwritten before the map goes.
  for (KeptLogon& k : logons) LB_SecureZero(k.Password.data(), size_t(k.Password.size()));
  // A system no longer configured keeps no probe connection.
  for (int r = n + 1; r <= std::min(Prober->Count, TKavoProber::kRows - 1); ++r)
    if (Probe_Info[r].Socket && (Probe_Info[r].Socket->IsOpen() || Probe_Info[r].Socket->IsOpening()))
      Prober->KavoSocket_Probe_Close(r);
  // Count still had the old number in the loop above, which is how that loop reaches the rows now
  // dropped: with 5 systems before and 3 now, it closes rows 4 and 5.
  Prober->Count = n;
  // The frames must exist before the display, which fills only those it finds.
  Systems_Detail_Build();
  Display_AS_Screen();
}

void TForm_KAVO::Set_Probe_CurrentSystem() {
  TKavoSocket& s = session_->Socket();
  Prober->Set_Probe_CurrentSystem(s.HostAddr() + ":" + QString::number(s.HostPort()));
}

// ------------------------------------------------------------ the test socket and new systems

void TForm_KAVO::KavoSocket_Test_Open() {
  // A second call while the socket is open or connecting does nothing, so one test is never
  // started twice.
  if (!G_Test_Socket || G_Test_Socket->IsOpen() || G_Test_Socket->IsOpening()) return;
  session_->TraceLog().Add_Trace("Info> Test Socket Open: " + G_Test_Socket->HostAddr() + ":" +
                                 QString::number(G_Test_Socket->HostPort()));
  G_Test_Socket->Connect();
}

void TForm_KAVO::KavoSocket_Test_Close() {
  if (!G_Test_Socket) return;
  if (G_Test_Socket->IsOpen()) {
    session_->TraceLog().Add_Trace("Info> Test Socket Closed: " + G_Test_Socket->HostAddr() + ":" +
                                   QString::number(G_Test_Socket->HostPort()));
    G_Test_Socket->DisConnect();
  } else if (G_Test_Socket->IsOpening()) {
    G_Test_Socket->DisConnect();  // a connect still under way ends too
  }
}

// Enters the test socket's address under the given name everywhere a system is listed. The file
// comes first: if it cannot be written, nothing else is changed.
void TForm_KAVO::UT_New_System_Add(const QString& name) {
  if (!G_Test_Socket || !ini_) return;
  const QString addr = G_Test_Socket->HostAddr().trimmed();
  const int port = G_Test_Socket->HostPort();
  const QString port_text = QString::number(port);
  auto* status = Main_Panel_Status;
  // 1. The next collector section.
  if (!Ini_Add_Collector(addr, port_text, name)) {
    if (status) status->setText(" Unable to save the configuration to " + ini_->FileName());
    return;
  }
  // Read after the section was added; n is the new system's row both in the grid and in the probe
  // table.
  const int n = CollectorCount;
  // 2. The emulator and FTP address lists.
  for (const char* box : {"SE_RzComboBox_Address", "FTP_RzComboBox_HostName"})
    if (auto* c = qobject_cast<QComboBox*>(FindControl(box));
        c && c->findText(addr, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
      c->addItem(addr);
  // 3. The grid's row n and the system list.
  if (QTableWidget* g = C_StringAlignGrid_Collectors) {
    // One more than n, for the heading row.
    if (g->rowCount() < n + 1) g->setRowCount(n + 1);
    // The grid must hold the new system before the closing Update_AS_Screen, which takes the grid
    // as the full list and would otherwise drop it again.
    g->setItem(n, 0, new QTableWidgetItem(addr + ":" + port_text));
    g->setItem(n, 1, new QTableWidgetItem(name));
  }
  auto* list = Main_RzComboBox_System;
  if (list) list->addItem(name);
  // 4. Row n of the monitored systems, with its own probe socket.
  if (n < TKavoProber::kRows) {
    Probe_Info_def& p = Probe_Info[n];
    // The reset below would lose the row's socket pointer, so it is set aside and put back; the
    // other fields start afresh.
    TKavoSocket* sock = p.Socket;
    Prober->Clear_Logon(n);
    p = Probe_Info_def();
    p.Socket = sock;
    Prober->Init_G_Probe_Info(n);
    Prober->SetSystem(n, name, addr, port);
    p.AddrPort = addr + ":" + port_text;
    p.State = -1;
    p.Waiting = p.Current = false;
  }
  // 5. The first system: the default, connected at once.
  if (list && list->count() == 1) {
    {
      // The three keys are written as one batch, and the block ends it before the connection is
      // started.
      TKavoIni::Batch batch(*ini_);
      ini_->WriteString("Collector_Default", "Addr", addr);
      ini_->WriteString("Collector_Default", "Port", port_text);
      ini_->WriteString("Collector_Default", "Name", name);
      if (!batch.Commit() && status) status->setText(" Unable to save the configuration to " + ini_->FileName());
    }
    MainAddr = addr;
    MainPort = port;
    MainName = name;
    CurrentSystem = addr + ":" + port_text;
    if (n < TKavoProber::kRows) Probe_Info[n].Current = true;
    Show_Default_Panel();
    // The session needs its address before KavoSocket_Main_Open below, which connects to the new
    // system.
    session_->SetSystem(name, addr, port);
    session_->Socket().SetTag(0);
    Main_Panel_System->setText(name);
    UT_Set_SystemName_Size();
    G_Running = 1;
    G_Paused = false;
    session_->SetMainState(1);
    Connect_Button_State_SO();
    if (status) status->clear();
    session_->KavoSocket_Main_Open();
    Change_Page(6, 1);
  }
  // 6. The all-systems screen from the grid.
  Update_AS_Screen();
}
