// Request slots and reply dispatch: every request a screen sends takes a slot
// with a 20-character id.
#include "client/net/kavo_msgctrl.h"

#include "client/net/kavo_trace.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {

// One view serves every TKavoMsgCtrl in the process. Being a function-local static it is built on
// the first call, so KavoSetPanelView may run at any point of start-up.
TKavoPanelView& PanelView() {
  static TKavoPanelView v;
  return v;
}

// Slots hold their panels as QPointer, which turns null when the panel is destroyed; the test lets
// a request outlive its screen.
void ShowOut(QObject* panel, bool sending) {
  if (panel && PanelView().ShowOut) PanelView().ShowOut(panel, sending);
}

// The id is not trimmed, because SlotIndex compares it with the padded form: id 7 is "7" followed
// by 19 blanks.
QString IdOf(const QByteArray& m) { return QString::fromLatin1(Field(m, kHdrRequestContext, 20)); }

}  // namespace

void KavoSetPanelView(TKavoPanelView view) { PanelView() = std::move(view); }

// The request id field is left blank. A request meant for UT_MsgCtrl_Send_Msg must have its slot's
// id written in first, or it matches no slot and is dropped.
QByteArray UT_Init_Msg(int length, int code) {
  QByteArray m(length, ' ');
  PutNum(m, kHdrMsgLength, 6, length);
  PutNum(m, kHdrMsgNbr, 6, 44);
  PutNum(m, kHdrSubMsgNbr, 6, code);
  PutNum(m, kHdrHeaderLength, 6, 200);
  if (length > kHdrSingleResponse) m[kHdrSingleResponse] = 'F';
  return m;
}

// The padding lets decoders read fixed offsets from a short reply: 200 bytes loaded to size 241
// gain 41 blanks.
QByteArray UT_LoadLocalBuffer(const QByteArray& source, int size) {
  QByteArray d = source.left(size);
  if (d.size() < size) d.append(QByteArray(size - d.size(), ' '));
  return d;
}

TKavoMsgCtrl::TKavoMsgCtrl(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(false);
  timer_ems_.setSingleShot(false);
  // The busy flags matter when a reply routine runs an event loop of its own, such as a modal
  // dialog: a tick arriving meanwhile returns at once instead of working on the queue a second
  // time.
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (timer_busy_) return;  // the tag guard
    timer_busy_ = true;
    UT_MsgCtrl_Send_Delayed();
    timer_busy_ = false;
  });
  connect(&timer_ems_, &QTimer::timeout, this, [this] {
    if (ems_busy_) return;
    ems_busy_ = true;
    UT_MsgCtrl_Display_Delayed();
    ems_busy_ = false;
  });
}

// The intervals now in force are handed to the new hook, so delayed sends already queued still get
// their ticks. After an empty hook the layer's own timers start with the next SetTimer or
// SetEmsTimer call.
void TKavoMsgCtrl::SetTimerHook(TimerHook h) {
  timer_hook_ = std::move(h);
  timer_.stop();
  timer_ems_.stop();
  if (timer_hook_) {
    timer_hook_(false, timer_interval_);
    timer_hook_(true, ems_timer_interval_);
  }
}

void TKavoMsgCtrl::SetTimer(int ms) {
  timer_interval_ = ms;
  if (timer_hook_)
    timer_hook_(false, ms > 0 ? ms : 0);
  else if (ms <= 0)
    timer_.stop();
  else
    timer_.start(ms);
}

void TKavoMsgCtrl::SetEmsTimer(int ms) {
  ems_timer_interval_ = ms;
  if (timer_hook_)
    timer_hook_(true, ms > 0 ? ms : 0);
  else if (ms <= 0)
    timer_ems_.stop();
  else
    timer_ems_.start(ms);
}

void TKavoMsgCtrl::Trace(const QString& line) {
  if (trace_) trace_->Add_Trace(line);
}

// id_counter_ is not reset, so a late reply to a request from before the reset cannot match a new
// slot. The pause is left as it was too.
void TKavoMsgCtrl::UT_MsgCtrl_Init() {
  now_.clear();
  queue_.clear();
  queue_ems_.clear();
  now_count_ = 0;
  SetTimer(0);
  SetEmsTimer(0);
}

QString TKavoMsgCtrl::UT_MsgCtrl_Add(QObject* out_panel, QObject* status_panel, bool ems, int interval_ms,
                                     bool resend_on_error, TKavoReply callback) {
  ++id_counter_;
  QString id = QString::number(id_counter_).leftJustified(20, ' ', true);
  ++now_count_;
  int at = -1;
  // Freed entries are reused and not removed, so the indexes of live slots do not shift. An append
  // may move the list's storage, so keep the id, not a reference, across anything that can add a
  // slot.
  for (int i = 0; i < now_.size(); ++i)
    if (now_[i].Id.isEmpty()) {
      at = i;
      break;
    }
  if (at < 0) {
    now_.append(MsgCtrl_def{});
    at = int(now_.size()) - 1;
  }
  MsgCtrl_def& s = now_[at];
  // A reused entry still holds its former owner's state. A leftover Suspended or Throttled would
  // hold back the new owner's echoes.
  s.Id = id;
  s.Suspended = false;
  s.Echo.clear();
  s.ThrottledEchoes.clear();
  s.Throttled = false;
  s.EMS = ems;
  s.Interval = interval_ms;
  s.ResendOnError = resend_on_error;
  s.Callback = std::move(callback);
  s.OutPanel = out_panel;
  s.StatusPanel = status_panel;
  return id;
}

int TKavoMsgCtrl::SlotIndex(const QString& id) const {
  // Free slots have an empty Id, so without this test a message with no id could match one of
  // them.
  if (id.trimmed().isEmpty()) return -1;
  for (int i = 0; i < now_.size(); ++i)
    if (now_[i].Id == id) return i;
  return -1;
}

// Clears the caller's id as well, so a second call does nothing. Delayed requests of the slot stay
// queued and are dropped by UT_MsgCtrl_Send_Msg when due, as their id no longer finds a slot.
void TKavoMsgCtrl::UT_MsgCtrl_Delete(QString& id) {
  if (id.isEmpty()) return;
  QString old = id;
  id.clear();
  int i = SlotIndex(old);
  if (i < 0) return;
  --now_count_;
  now_[i].Id.clear();
  ShowOut(now_[i].OutPanel, false);
}

void TKavoMsgCtrl::UT_MsgCtrl_Send_Msg(const QByteArray& request) {
  if (pause_) return;
  int i = SlotIndex(IdOf(request));
  if (i < 0) return;
  ShowOut(now_[i].OutPanel, true);
  if (trace_) trace_->Add_Trace_with_buffer("Send> ", request);
  emit Sent();
  if (sender_) sender_(request);
}

void TKavoMsgCtrl::UT_MsgCtrl_Send(const QByteArray& request, int slot, bool now) {
  if (pause_ || slot < 0 || slot >= now_.size()) return;
  const MsgCtrl_def& s = now_[slot];
  if (now || s.Interval == 0) {
    UT_MsgCtrl_Send_Msg(request);
    return;
  }
  MsgCtrl_def e;
  e.Id = s.Id;
  e.Echo = request;
  e.DueTime = Now() + s.Interval;
  e.OutPanel = s.OutPanel;
  // The queue is kept sorted by due time, and "<=" puts equal times in order of arrival. With
  // entries due at 1000 and 2000, one due at 1500 goes to position 1; the timer is reset only when
  // the head changes.
  int pos = 0;
  while (pos < queue_.size() && queue_[pos].DueTime <= e.DueTime) ++pos;
  queue_.insert(pos, e);
  if (pos == 0) UT_MsgCtrl_Send_Recompute();
}

void TKavoMsgCtrl::UT_MsgCtrl_Send_Delayed() {
  // The timer keeps running during a pause, so the queue moves again on the first tick after it
  // ends.
  if (pause_) return;
  if (queue_.isEmpty()) {
    SetTimer(0);
    return;
  }
  // Read once for the whole loop: an entry queued meanwhile with a positive interval falls due
  // after this moment, so the loop ends.
  qint64 now = Now();
  int sent = 0;
  // Entries are taken off the front before they are sent: a send may queue
  // new entries through a reply routine.
  while (!queue_.isEmpty() && queue_.first().DueTime <= now) {
    MsgCtrl_def e = queue_.takeFirst();
    ++sent;
    UT_MsgCtrl_Send_Msg(e.Echo);
    if (pause_) break;
  }
  if (queue_.isEmpty())
    SetTimer(0);
  else
    UT_MsgCtrl_Send_Recompute();
}

void TKavoMsgCtrl::UT_MsgCtrl_Send_Recompute() {
  SetTimer(0);
  if (queue_.isEmpty()) return;
  qint64 ms = queue_.first().DueTime - Now();
  // At least 100 ms, because an overdue head gives zero or less and SetTimer takes that as "stop":
  // a head 50 ms late gives -50 and is set to 100.
  SetTimer(int(std::max<qint64>(ms, 100)));
}

void TKavoMsgCtrl::UT_MsgCtrl_Check(const QByteArray& m) {
  int i = SlotIndex(IdOf(m));
  if (i < 0) return;
  ShowOut(now_[i].OutPanel, false);
  if (now_[i].Suspended) return;
  long long n;
  // Without a numeric resend length the whole reply is dropped, its data included.
  if (!NumField(m, kHdrResendLength, 6, &n)) return;
  char ei = m[kHdrErrorIndicator];
  if (ei == '1') {
    QString text = QString::fromLatin1(Field(m, kHdrErrorText, 80));
    int z = text.indexOf(QChar(0));
    if (z >= 0) text.truncate(z);
    // The pause is set before the signal, so whatever a receiver tries to send through this layer
    // is held back.
    pause_ = true;
    UT_MsgCtrl_State_Global(false);
    emit FatalReply(" " + text);
    return;
  }
  bool deliver = false, echo = false, now = false;
  // '0' delivers, '1' echoes without delivering, '2' and '3' do both; another value does neither.
  switch (m[kHdrFlagAio]) {
    case '0': deliver = true; break;
    case '1': echo = true; now = true; break;
    case '2':
    case '3': deliver = echo = now = true; break;
    default: break;
  }
  // Stream flag '2' asks for an echo even with flag '0', and moves it from "at once" to the slot's
  // interval.
  if (m[kHdrFlagStream] == '2' && now_[i].Interval > 0) {
    echo = true;
    now = false;
  }
  if (!now_[i].ResendOnError && ei == '2') echo = false;
  // An EMS reply is queued for display, and its echo waits with it; length 0 means no echo.
  if (now_[i].EMS) {
    UT_MsgCtrl_Add_EMS(m, i, echo ? int(n) : 0);
    return;
  }
  // The routine may free this slot or make the list grow, so i is not used after the call.
  // UT_MsgCtrl_Resend looks the id up again and sends nothing if the slot is gone.
  QString id = now_[i].Id;
  if (deliver) {
    UT_MsgCtrl_Update_Status(now_[i], m);
    TKavoReply cb = now_[i].Callback;  // the routine may free or take slots
    if (cb) cb(m);
  }
  if (echo) UT_MsgCtrl_Resend(id, m, int(n), now);
}

void TKavoMsgCtrl::UT_MsgCtrl_Resend(const QString& id, const QByteArray& reply, int n, bool now) {
  if (n <= 0) return;
  int i = SlotIndex(id);
  if (i < 0) return;
  if (n > reply.size()) {
    Trace("Error> Resend length " + QString::number(n) + " beyond the reply's " + QString::number(reply.size()) +
          " bytes; not re-sent");
    return;
  }
  // The request is the front part of the reply, so its length field must be rewritten: with n =
  // 241, a 5000-byte reply gives a 241-byte message that says 241.
  QByteArray e = reply.left(n);
  PutNum(e, kHdrMsgLength, 6, n);
  MsgCtrl_def& s = now_[i];
  // Throttling is tested first because its echoes are released by UT_MsgCtrl_Throttle, while those
  // in Echo wait for a resume call. Held echoes are joined end to end, each starting with its own
  // length.
  if (s.Throttled)
    s.ThrottledEchoes += e;
  else if (!pause_ && !s.Suspended)
    UT_MsgCtrl_Send(e, i, now);
  else
    s.Echo += e;
}

void TKavoMsgCtrl::UT_MsgCtrl_Add_EMS(const QByteArray& reply, int slot, int n) {
  MsgCtrl_def e;
  e.Id = now_[slot].Id;
  e.Echo = reply;
  e.Callback = now_[slot].Callback;
  e.StatusPanel = now_[slot].StatusPanel;
  e.EchoLength = n;
  bool was_empty = queue_ems_.isEmpty();
  queue_ems_.append(e);
  // A queue that was not empty has its timer running already; setting it again would put off the
  // next display.
  if (was_empty) SetEmsTimer(ems_interval_);
}

void TKavoMsgCtrl::UT_MsgCtrl_Display_Delayed() {
  if (queue_ems_.isEmpty()) {
    SetEmsTimer(0);
    return;
  }
  int i = SlotIndex(ems_screen_id_);
  if (i >= 0) {
    if (pause_ || now_[i].Suspended) return;
    // Taken off before the routine runs, since the routine may lead to new entries. One entry is
    // shown per tick.
    MsgCtrl_def e = queue_ems_.takeFirst();
    UT_MsgCtrl_Update_Status(e, e.Echo);
    if (e.Callback) e.Callback(e.Echo);
    UT_MsgCtrl_Resend(e.Id, e.Echo, e.EchoLength, true);
    return;
  }
  // With no EMS screen slot, entries are discarded one per tick, neither shown nor echoed.
  queue_ems_.removeFirst();
}

void TKavoMsgCtrl::UT_MsgCtrl_Update_Status(const MsgCtrl_def& slot, const QByteArray& reply) {
  QObject* p = slot.StatusPanel;
  if (!p || !PanelView().ShowStatus) return;
  char ei = reply.size() > kHdrErrorIndicator ? reply[kHdrErrorIndicator] : ' ';
  QString text;
  if (ei == '2' || ei == '3') {
    QByteArray t = Field(reply, kHdrErrorText, 80);
    int z = t.indexOf('\0');
    if (z >= 0) t.truncate(z);
    text = QString::fromLatin1(t);
  }
  // Also called when there is no error, with an empty text, so that an earlier error can be
  // cleared from the panel.
  PanelView().ShowStatus(p, ei, text);
}

// Call SetPaused(false) first: held echoes are taken out of the slot before UT_MsgCtrl_Send, which
// drops them while the pause is set. Suspended slots keep theirs for UT_MsgCtrl_State_Local.
void TKavoMsgCtrl::UT_MsgCtrl_State_Global(bool resume) {
  if (!resume) return;
  for (int i = 0; i < now_.size(); ++i) {
    if (now_[i].Id.isEmpty() || now_[i].Suspended || now_[i].Echo.isEmpty()) continue;
    QByteArray e = now_[i].Echo;
    // Emptied before the send, so an echo stored by a reply arriving during it is not wiped.
    now_[i].Echo.clear();
    UT_MsgCtrl_Send(e, i, true);
  }
}

void TKavoMsgCtrl::UT_MsgCtrl_State_Local(const QString& id, int state) {
  int i = SlotIndex(id);
  if (i < 0) return;
  if (state == 0) {
    now_[i].Suspended = true;
  } else if (state == 1) {
    now_[i].Suspended = false;
    if (!now_[i].Echo.isEmpty()) {
      QByteArray e = now_[i].Echo;
      now_[i].Echo.clear();
      UT_MsgCtrl_Send(e, i, true);
    }
  }
}

// Turning it off releases the collected echoes in one send, at once and regardless of the slot's
// interval.
void TKavoMsgCtrl::UT_MsgCtrl_Throttle(const QString& id, bool on) {
  int i = SlotIndex(id);
  if (i < 0) return;
  if (on) {
    now_[i].Throttled = true;
    return;
  }
  now_[i].Throttled = false;
  QByteArray e = now_[i].ThrottledEchoes;
  now_[i].ThrottledEchoes.clear();
  if (!e.isEmpty()) UT_MsgCtrl_Send(e, i, true);
}
