// The History Chart's data stream: the 243 requests of its elements, their
// replies into the element queues, the chart's points and end panels, the
// clears, and the playback tick with its speed bar.
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>
#include <qcustomplot.h>

#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_chart.h"
#include "client/screens/kavo_history_chart_texts.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_h1_texts;

namespace {

// Process_H1 throttles an element's request once more than this many entries wait in its queue.
// Process_H1_Timer releases it when the queue is back at the limit or below.
constexpr int kQueueLimit = 200;

QString WeekdayName(const QDate& d) {
  static const char* kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  // Qt numbers the days from 1 for Monday to 7 for Sunday, hence the minus one. An invalid date
  // gives 0 and would index before the table, so the caller must check the date first, as
  // EndPanels does.
  return kDays[d.dayOfWeek() - 1];
}

}  // namespace

// ------------------------------------------------------------ requests

QByteArray TKavoHistoryChartScreen::BuildRequest(int n, const QString& id) const {
  using namespace L243;
  // The message ends with the RESEND byte, so its length is that offset plus one.
  QByteArray r = UT_Init_Msg(RESEND + 1, CODE);
  kavo::PutText(r, kavo::kHdrRequestContext, 20, id.toLatin1().left(20));
  kavo::PutText(r, COUNTER_NBR.offset, 5, Ctrl_H1.Counter_Nbrs[size_t(n)].toLatin1().left(5));
  kavo::PutText(r, ENTITY_KEY.offset, 20, Ctrl_H1.Entity_Keys[size_t(n)].toLatin1().left(20));
  QByteArray start(20, ' ');
  LB_DateTimeToBBDateTime(start, QDateTime::fromMSecsSinceEpoch(H.Lists->Ctrl_H1.Hist_Start));
  // The first 14 characters are the date and time down to the second. Zeroing the last six drops
  // the fraction, so the request starts on a whole second.
  start.replace(14, 6, "000000");
  r.replace(START_TIME.offset, 20, start);
  r[DB_INDICATOR.offset] = char(H.Lists->Ctrl_H1.Hist_DB.toLatin1());
  r[RESEND] = '<';
  return r;
}

// Sends one request for each checked element, or two when the direction is none of L, +, - and <.
// The replies arrive through Process_H1, which queues them, and the timer started at the end draws
// from the queues. Direction, start time and page size must be set before the call.
void TKavoHistoryChartScreen::Request_H1() {
  using namespace L243;
  Ctrl_H1_def& c = Ctrl();
  // 1.
  H.Lists->UT_Hist_LockControl(true);
  Ctrl_H1.Elements_Requested = 0;
  // The playback tick waits for each element in this list, so it must hold just the elements that
  // are asked for this time.
  Ctrl_H1.Requested.clear();
  // 2.
  for (int n = 0; n < 16; ++n) {
    const size_t k = size_t(n);
    FreeSlots(n);
    Ctrl_H1.Queues[k].clear();
    Ctrl_H1.End_Counts[k] = 0;
    if (!G_H1_Elements[k].UseData->isChecked()) continue;
    H1_Button_Config->setEnabled(false);
    ++Ctrl_H1.Elements_Requested;
    Ctrl_H1.Requested.push_back(n);
    auto take = [this] {
      return MC().UT_MsgCtrl_Add(H1_Panel_Out, H1_Panel_Status, false, 0, false,
                                 [this](const QByteArray& r) { Process_H1(r); });
    };
    Ctrl_H1.Element_Ids[k] = take();
    QByteArray r = BuildRequest(n, Ctrl_H1.Element_Ids[k]);
    auto set = [&r](char dir, char follow, const QByteArray& limit) {
      r[DIRECTION.offset] = dir;
      r[FOLLOW.offset] = follow;
      r.replace(kavo::kHdrMaxResponses, 4, limit);
    };
    const QByteArray none(4, ' ');
    switch (c.Direction.toLatin1()) {
      case 'L': set('2', '1', none); break;
      case '+': set('2', '2', none); break;
      case '-': set('1', '2', none); break;
      // The limit field takes four digits: a page size of 200 goes out as 0200.
      case '<': set('1', '2', QByteArray::number(c.Page_Size).rightJustified(4, '0').right(4)); break;
      default: set('2', '1', "0100"); break;
    }
    ++Requests;
    MC().UT_MsgCtrl_Send_Msg(r);
    // The same condition as the default case above. A second request goes backward from the same
    // start, so the start time ends up in the middle, with up to 100 records on either side.
    if (c.Direction != 'L' && c.Direction != '+' && c.Direction != '-' && c.Direction != '<') {
      Ctrl_H1.Element_Back_Ids[k] = take();
      // The second request reuses the first one's buffer, with its follow flag and limit. Its own
      // context id lets Process_H1 tell the two streams apart.
      kavo::PutText(r, kavo::kHdrRequestContext, 20, Ctrl_H1.Element_Back_Ids[k].toLatin1().left(20));
      r[DIRECTION.offset] = '1';
      ++Requests;
      MC().UT_MsgCtrl_Send_Msg(r);
    }
  }
  // 3.
  Connect_Button_State_H1(1);
  if (TVclTimer* t = F.Main_Timer_MsgCtrl_H1) {
    // An interval of 0 means the tick is stopped, so it is raised to 1 to get the queues drained.
    // A speed that is already set is kept.
    if (t->Interval() == 0) t->SetInterval(1);
    if (!t->Enabled()) t->SetEnabled(true);
  }
}

// Turns one reply into an entry on its element's queue and draws nothing itself. Process_H1_Timer
// takes the entries off later, so that elements whose replies come at different rates still
// advance through time together.
void TKavoHistoryChartScreen::Process_H1(const QByteArray& reply) {
  using namespace L243;
  Ctrl_H1_def& c = Ctrl();
  // 1.
  H1_Button_Config->setEnabled(true);
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  // 2.
  if (r[kavo::kHdrErrorIndicator] == '2') {
    Connect_Button_State_H1(0);
    return;
  }
  // 3.
  const QString id = QString::fromLatin1(r.mid(kavo::kHdrRequestContext, 20));
  // The context comes back as a 20-character field padded with blanks, so the slot is padded
  // before comparing. Empty slots are ruled out first, or a blank context would match them.
  auto same = [&id](const QString& slot) { return !slot.isEmpty() && slot.leftJustified(20, ' ') == id; };
  int n = -1;
  for (int k = 0; k < 16 && n < 0; ++k)
    if (same(Ctrl_H1.Element_Ids[size_t(k)])) n = k;
  for (int k = 0; k < 16 && n < 0; ++k)
    if (same(Ctrl_H1.Element_Back_Ids[size_t(k)])) n = k;
  // A reply whose id is in neither slot array belongs to no current request and is dropped.
  if (n < 0) return;
  const size_t k = size_t(n);
  const QString req_id = same(Ctrl_H1.Element_Ids[k]) ? Ctrl_H1.Element_Ids[k] : Ctrl_H1.Element_Back_Ids[k];
  auto& q = Ctrl_H1.Queues[k];
  // 4.
  if (int(q.size()) > kQueueLimit) MC().UT_MsgCtrl_Throttle(req_id, true);
  H1_Queue_Entry_def e;
  e.Reply_Direction = r[DIRECTION.offset];
  e.Stamp = r.mid(INTERVAL_TIME.offset, WIRE_STAMP_SECONDS);
  e.Request_Id = req_id;
  // 5. The end of the data.
  if (r[kavo::kHdrFlagStream] == '2') {
    ++Ctrl_H1.End_Counts[k];
    // Direction B runs two streams for each element, and the first to finish must not end the
    // element while the other may still deliver. The end is queued when the count reaches 2.
    if (c.Direction == 'B' && Ctrl_H1.End_Counts[k] < 2) return;
    e.End = true;
    // An entry with Data 0 is never popped by the tick. It stays at the front of the queue, which
    // marks the element as finished and keeps the others from waiting for it.
    e.Data = 0;
    // With a stop time the page grows to the number of points counted, so that Display_H1_Chart
    // does not trim the requested span. Element 0 alone does the counting for the whole chart.
    if (Ctrl_H1.Stop_Set && n == 0) c.Page_Size = Ctrl_H1.Points_Per_Page;
    q.push_back(e);
    return;
  }
  // 6. A data block.
  e.End = false;
  e.Data = 1;
  if (!LB_BBDateTimeToTDateTime(e.Stamp + "000000", &e.Time) || !e.Time.isValid()) return;
  if (Ctrl_H1.Stop_Set && !Ctrl_H1.Stop_Reached[k]) {
    // The first record later than the stop time is replaced by an end entry, while a record
    // exactly at the stop time is still drawn.
    if (e.Time > QDateTime::fromMSecsSinceEpoch(c.Stop_Time)) {
      Ctrl_H1.Stop_Reached[k] = true;
      if (n == 0) c.Page_Size = Ctrl_H1.Points_Per_Page;
      FreeSlots(n);
      // Adding 2 satisfies the two-stream check above at once, however many ends have already been
      // counted.
      Ctrl_H1.End_Counts[k] += 2;
      e.End = true;
      e.Data = 0;
      q.push_back(e);
      return;
    }
    if (n == 0) ++Ctrl_H1.Points_Per_Page;
  }
  bool ok = false;
  e.Units = r.mid(UNITS_NBR.offset, UNITS_NBR.width).trimmed().toInt(&ok);
  // An unreadable number becomes 0 and the entry is still queued, so the element keeps its place
  // in time.
  if (!ok) e.Units = 0;
  e.Value = r.mid(VALUE.offset, VALUE.width).trimmed().toDouble(&ok);
  if (!ok) e.Value = 0;
  q.push_back(e);
}

// Adds one entry to the element's series, trims the series to the page and schedules a redraw. The
// tick calls it with a real entry or with a zero-valued filler.
void TKavoHistoryChartScreen::Display_H1_Chart(const H1_Queue_Entry_def& e, int n) {
  const size_t k = size_t(n);
  TKavoH1Series* s = G_H1_Elements[k].Series;
  // 2.
  s->Tag = e.Units;
  s->Cursor = Ctrl_H1.Key_Kinds[k] == 1 ? "HANDPOINTLR" : "HANDPOINTL";
  // 3, 4.
  bool ok = false;
  const double key = TKavoH1Series::KeyOf(e.Stamp, &ok);
  // A stamp that gives no key adds no point, and the redraw and the end panels are skipped too.
  if (!ok) return;
  // The multiplier goes into the stored value, so Readout reports scaled values.
  s->Add(key, e.Value * MultiplierOf(n), e.Stamp);
  // 5.
  const int page = Ctrl().Page_Size;
  if (page > 0)
    while (s->Count() > page) {
      // The point dropped is at the end opposite to the movement. With a page of 200, the 201st
      // point of a forward stream pushes out the first one, and that of a backward stream pushes
      // out the last. A page size of 0 or less means no trimming.
      if (e.Reply_Direction == '2')
        s->RemoveFirst();
      else
        s->RemoveLast();
    }
  // The chart redraws once per pass of the event loop, whatever was added.
  if (!queued_replot_) {
    queued_replot_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Reset before the redraw, so that a point added from here on can queue another pass.
          queued_replot_ = false;
          H1_Chart->xAxis->rescale(true);
          H1_RzSpinEdit_ChartMaxChange();
          H1_Chart->replot();
          Readout();
        },
        Qt::QueuedConnection);
  }
  // 6, 7.
  EndPanels(n);
}

void TKavoHistoryChartScreen::Readout() {
  // What the automation hook reads of each series: its point count, its first
  // and last stamps and the values of its newest 200 points.
  for (int n = 0; n < 16; ++n) {
    const TKavoH1Series* s = G_H1_Elements[size_t(n)].Series;
    const QString x = Nn(n);
    QStringList v;
    for (int i = std::max(0, s->Count() - 200); i < s->Count(); ++i) v << QString::number(s->Value(i));
    H1_Chart->setProperty(("kavoCount" + x).toLatin1(), s->Count());
    // The label holds a carriage return, which is replaced so that the property stays on one line.
    H1_Chart->setProperty(("kavoFirst" + x).toLatin1(), s->Label(0).replace('\r', ' '));
    H1_Chart->setProperty(("kavoLast" + x).toLatin1(), s->Label(s->Count() - 1).replace('\r', ' '));
    H1_Chart->setProperty(("kavoSeries_H1_DE" + x).toLatin1(), v.join(','));
  }
}

// Shows the times of the first and last points and stores them in First_Time and Last_Time. The
// speed bar starts its next request from these, so they must follow each change of the series.
void TKavoHistoryChartScreen::EndPanels(int n) {
  TKavoH1Series* s = G_H1_Elements[size_t(n)].Series;
  if (s->Count() == 0) return;
  auto show = [](const QString& label, QLabel* panel, const QString& prefix, const QString& hint, qint64* into) {
    const QDateTime t = FromLabel(label);
    // An unreadable label leaves the panel and the stored time as they were.
    if (!t.isValid()) return false;
    *into = t.toMSecsSinceEpoch();
    panel->setText(prefix + t.toString("yyyy/MM/dd hh:mm:ss"));
    panel->setToolTip(hint + "\r\nThis day was a " + WeekdayName(t.date()));
    return true;
  };
  if (!show(s->Label(0), H1_Panel_FirstRec, "First= ", "Date/Time of first record on display", &Ctrl().First_Time))
    return;
  show(s->Label(s->Count() - 1), H1_Panel_LastRec, "Last= ", "Date/Time of Last record on display",
       &Ctrl().Last_Time);
}

void TKavoHistoryChartScreen::Clear_Chart_H1() {
  // 1.
  H.Lists->UT_Hist_LockControl(false);
  // 2.
  H1_Panel_DB->setText("Database Interval");
  H1_Panel_FirstRec->setText("First Rec");
  H1_Panel_LastRec->setText("Last Rec");
  H1_Panel_Title->setText("Chart Title");
  H1_Panel_Title->hide();
  // 3.
  StatusText(QString(), true);
  H1_Panel_Status->setToolTip(kStatusHint);
  // 4.
  for (H1_Element_def& e : G_H1_Elements) {
    e.Series->Clear();
    e.Series->Graph->removeFromLegend();
  }
  FitLegend();
  // Must come after the series are cleared, because EmptyAxis returns as soon as it finds one with
  // points.
  EmptyAxis();
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::EmptyAxis() {
  for (const H1_Element_def& e : G_H1_Elements)
    if (e.Series->Count() > 0) return;
  // From the start to the stop the pickers show; ten minutes from the start
  // when the stop is not later (a chart without a stop time is centred on
  // its start, and the pickers' first period is ten minutes).
  QDateTime start, stop;
  // When the start pickers give no time, the session's current time stands in for it.
  if (!ReadPicker(H1_DateTimePicker_Date, H1_DateTimePicker_Time, &start))
    start = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  const double from = TKavoH1Series::KeyOf(start);
  // Keys count in seconds, so 600 is ten minutes.
  double to = from + 600;
  if (ReadPicker(H1_DateTimePicker_StopDate, H1_DateTimePicker_StopTime, &stop) && TKavoH1Series::KeyOf(stop) > from)
    to = TKavoH1Series::KeyOf(stop);
  H1_Chart->xAxis->setRange(from, to);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Puts the screen back to its starting state. The timer is held at interval 0 meanwhile and set to
// 1 as the last step, when queues, controls and request settings agree again.
void TKavoHistoryChartScreen::Clear_Screen_H1() {
  Ctrl_H1_def& c = Ctrl();
  TVclTimer* timer = F.Main_Timer_MsgCtrl_H1;
  // 1.
  if (timer) timer->SetInterval(0);
  for (auto& q : Ctrl_H1.Queues) q.clear();
  // 2.
  Clear_Chart_H1();
  // 3.
  H1_RzButton_Connect->setEnabled(false);
  H1_RzPanel_Connect->setEnabled(false);
  History_PageControl_Chart->setCurrentIndex(0);
  // 4.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  const QDateTime start = now.addSecs(-600);
  H1_DateTimePicker_Date->setDate(start.date());
  H1_DateTimePicker_Time->setTime(start.time());
  H1_DateTimePicker_StopDate->setDate(now.date());
  H1_DateTimePicker_StopTime->setTime(now.time());
  // 5.
  H1_Edit_Title->clear();
  H1_Edit_Title->setMaxLength(30);
  H1_RzSpinEdit_ChartMax->setValue(0);
  H1_RzButton_Connect->setText("Request");
  H1_RzButton_Connect->setToolTip("Start Requesting Chart info");
  H1_Button_AllCpuBySubT->setText(kAllCpuBySubT);
  // 6.
  {
    // Blocked so that moving the bar to 0 does not run its change handler, which would alter the
    // timer, the direction and the button state in the middle of the reset.
    QSignalBlocker block(H1_RzTrackBar_Speed);
    H1_RzTrackBar_Speed->setValue(0);
  }
  H1_RzTrackBar_Speed->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(H1_GroupBox_Start), static_cast<QWidget*>(H1_GroupBox_DB),
                     static_cast<QWidget*>(H1_GroupBox_PreConfig)})
    w->setEnabled(true);
  // Config only once the database list has arrived: a clear (a change of
  // system clears every screen after it has reset the lists) must not
  // open the chart's configuration to a server without history.
  H1_Button_Config->setEnabled(H.Lists->G_Hist_Lists_Loaded);
  for (const char* name : {"H1_RzComboBox_db", "HD_RzComboBox_db", "HC_RzComboBox_DB", "HP_RzComboBox_DB",
                           "HOC_RzComboBox_DB", "HON_RzComboBox_DB"})
    if (auto* box = qobject_cast<QComboBox*>(F.FindControl(name)); box && box->count() > 0) {
      QSignalBlocker block(box);
      box->setCurrentIndex(0);
    }
  H1_RzPanel_Config->hide();
  H1_CheckBox_Legend->setChecked(true);
  H1_CheckBox_Stop->setChecked(false);
  // Called directly because setChecked does not emit a click, and the controls that depend on the
  // box must still follow it.
  H1_CheckBox_StopClick();
  H1_Panel_Out->setAutoFillBackground(false);
  H1_Panel_Out->setPalette(QPalette());
  // 7.
  for (int n = 0; n < 16; ++n) {
    H1_Element_def& e = G_H1_Elements[size_t(n)];
    {
      QSignalBlocker b1(e.UseData);
      e.UseData->setChecked(false);
    }
    e.Series->Graph->setVisible(false);
    e.Type->clearSelection();
    e.Type->setCurrentRow(-1);
    e.SubType->clear();
    {
      QSignalBlocker b2(e.IDData);
      e.IDData->clearEditText();
    }
    e.IDData->hide();
    SetColors(n);
    e.Bold->setChecked(false);
    e.AsIs->setChecked(true);
    e.Multiplier->setCurrentIndex(4);
    e.Multiplier->setEnabled(false);
    History_PageControl_Chart->setTabText(n, "D-" + QString::number(n));
    e.Series->Graph->setName("D-" + QString::number(n));
    Ctrl_H1.Stop_Reached[size_t(n)] = false;
  }
  // 8.
  Connect_Button_State_H1(0);
  H1_RzButton_Connect->setToolTip("Start Requesting");
  c.Direction = ' ';
  // Matches the two-sided request, which asks for up to 100 records in each direction.
  c.Page_Size = 200;
  c.Hist_DB = '1';
  H.Lists->HD_Hist_DB = {'1', '1'};
  if (timer) timer->SetInterval(1);
}

// ------------------------------------------------------------ playback

void TKavoHistoryChartScreen::Process_H1_Timer() {
  Ctrl_H1_def& c = Ctrl();
  const bool backward = c.Direction == '-' || c.Direction == '<';
  // 1, 2.
  QByteArray target = backward ? QByteArray(14, ' ') : QByteArray(14, '~');
  for (int n : Ctrl_H1.Requested) {
    const auto& q = Ctrl_H1.Queues[size_t(n)];
    if (q.empty()) return;  // every element waits for the slowest
    const H1_Queue_Entry_def& h = q.front();
    // An element at its end has no say in the next stamp.
    if (h.Data != 1) continue;
    // Forward playback takes the earliest stamp at the fronts, backward playback the latest.
    if (backward ? h.Stamp > target : h.Stamp < target) target = h.Stamp;
  }
  // 3.
  bool drawn = false;
  char last_dir = '2';
  for (int n : Ctrl_H1.Requested) {
    auto& q = Ctrl_H1.Queues[size_t(n)];
    if (q.empty()) continue;
    // Kept before the pop, because the queue may be empty by the time the throttle is released.
    const QString req_id = q.front().Request_Id;
    last_dir = q.front().Reply_Direction;
    if (q.front().Data == 1) {
      if (q.front().Stamp == target) {
        const H1_Queue_Entry_def e = q.front();
        q.pop_front();
        Display_H1_Chart(e, n);
      } else {
        // An element with no record at this moment is drawn as 0, and its own entry stays queued.
        // With fronts at 10:00 and 10:01 going forward, the first is drawn and popped, the second
        // gets a 0 at 10:00, and its real value follows on the next tick.
        H1_Queue_Entry_def z = q.front();
        z.Stamp = target;
        LB_BBDateTimeToTDateTime(target + "000000", &z.Time);
        z.Value = 0;
        Display_H1_Chart(z, n);
      }
      drawn = true;
    }
    if (int(q.size()) <= kQueueLimit) MC().UT_MsgCtrl_Throttle(req_id, false);
  }
  // 5. Every element is at its end.
  if (!drawn) {
    // Nothing drawn means that each requested element has its end entry in front. Clearing the
    // direction also lets the speed bar start a new request, even the same way as before.
    c.Direction = ' ';
    Connect_Button_State_H1(1);
    H1_RzTrackBar_Speed->setEnabled(true);
    G_H1_First_Page = false;
    StatusText(last_dir == '2' ? " Last Record reached" : " First Record reached", false);
    return;
  }
  ++Draws;
}

int TKavoHistoryChartScreen::SpeedInterval(int position) {
  if (position == 0) return 0;
  // A higher position gives a shorter interval: 1 gives 89, 5 gives 49 and 9 gives 9. At 10 the
  // difference is -1, which the outer abs turns into 1. The sign of the position plays no part
  // here.
  return std::abs(99 - 10 * std::abs(position));
}

// The size of the position sets the pace and its sign the direction. A new request goes out when
// the direction changes; a mere change of speed leaves the running stream alone.
void TKavoHistoryChartScreen::H1_RzTrackBar_SpeedChange() {
  Ctrl_H1_def& c = Ctrl();
  TVclTimer* timer = F.Main_Timer_MsgCtrl_H1;
  const int p = H1_RzTrackBar_Speed->value();
  // 1.
  if (p == 0) {
    // Interval 0 pauses playback, and the queued entries stay where they are.
    if (timer) timer->SetInterval(0);
    c.Direction = ' ';
    H1_RzButton_Connect->setEnabled(false);
    Connect_Button_State_H1(1);
    H1_Panel_Out->setAutoFillBackground(false);
    H1_Panel_Out->setPalette(QPalette());
    return;
  }
  // 2.
  if (timer) timer->SetInterval(SpeedInterval(p));
  // 3.
  int d = p;
  if (auto* rev = qobject_cast<QCheckBox*>(F.FindControl("C_CheckBox_HistoryScroll")); rev && rev->isChecked())
    d = -d;
  const QChar state = d > 0 ? '+' : '-';
  // 4.
  if (c.Direction == state) return;
  // Playback goes on from the edge of what is displayed: forward from the last point, backward
  // from the first.
  c.Hist_Start = d > 0 ? c.Last_Time : c.First_Time;
  // Must be set before Request_H1 runs, which chooses the request's direction and limit from it.
  c.Direction = state;
  Connect_Button_State_H1(0);
  F.RzButton_H1_ConnectClick(F.CtrlOf("H1"), [this] { Request_H1(); }, [this](int s) { Connect_Button_State_H1(s); });
  // The tick restores the interval it saved unless one was set meanwhile:
  // the speed chosen here stays.
  if (timer) timer->SetInterval(SpeedInterval(p));
  H1_RzButton_Connect->setEnabled(true);
  StatusText(QString(), true);
}
