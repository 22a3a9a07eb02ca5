// Request slots and reply dispatch: every request a screen sends takes a slot
// with a 20-character id; replies are matched to it by that id, shown in the
// slot's status panel, handed to its reply routine and, when the server put a
// copy of the request into the reply, sent again at once or after the slot's
// interval.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "client/net/kavo_clock.h"


// How a slot's panels show on the desktop: the out panel lit while a request
// is out, the status panel with the reply's error text (error indicator '2'
// an error, '3' information, other: none). The desktop layer sets it
// (KavoDesktop_Install, client/platform); without it nothing shows.
struct TKavoPanelView {
  std::function<void(QObject* out_panel, bool sending)> ShowOut;
  std::function<void(QObject* status_panel, char error_indicator, const QString& text)> ShowStatus;
};
void KavoSetPanelView(TKavoPanelView view);
class TKavoTrace;

using TKavoReply = std::function<void(const QByteArray& reply)>;

struct MsgCtrl_def {
  QString Id;  // 20 characters; empty = free
  bool Suspended = false;
  int Interval = 0;  // ms; 0 = no delayed echo
  bool ResendOnError = false;
  bool EMS = false;
  qint64 DueTime = 0;  // queue entries: ms since 1970
  QByteArray Echo;     // slots: echoes held; queue entries: the request
  QPointer<QObject> OutPanel;
  QPointer<QObject> StatusPanel;
  TKavoReply Callback;
  int EchoLength = 0;  // EMS queue entries
  bool Throttled = false;
  QByteArray ThrottledEchoes;
};

// Fills the first length bytes of a request with blanks and writes its
// length, message number 44, request code, header length 200 and "F" at 29.
QByteArray UT_Init_Msg(int length, int code);
// min(source, size) bytes of the source, blank-filled to size.
QByteArray UT_LoadLocalBuffer(const QByteArray& source, int size);

class TKavoMsgCtrl : public QObject {
  Q_OBJECT
 public:
  explicit TKavoMsgCtrl(QObject* parent = nullptr);

  void SetClock(TKavoClock c) { clock_ = std::move(c); }
  // Where requests go (the main socket); answers whether it was sent.
  void SetSender(std::function<bool(const QByteArray&)> s) { sender_ = std::move(s); }
  void SetTrace(TKavoTrace* t) { trace_ = t; }
  // A window that owns the re-send and EMS display timers takes their
  // intervals here (0 = stopped) and calls UT_MsgCtrl_Send_Delayed and
  // UT_MsgCtrl_Display_Delayed on their ticks; the layer's own timers then
  // stay stopped.
  using TimerHook = std::function<void(bool ems, int interval_ms)>;
  void SetTimerHook(TimerHook h);

  // The global pause: while set, nothing is sent.
  bool Paused() const { return pause_; }
  void SetPaused(bool p) { pause_ = p; }
  const bool* PauseFlag() const { return &pause_; }

  void UT_MsgCtrl_Init();
  QString UT_MsgCtrl_Add(QObject* out_panel, QObject* status_panel, bool ems, int interval_ms, bool resend_on_error,
                         TKavoReply callback);
  void UT_MsgCtrl_Delete(QString& id);
  void UT_MsgCtrl_Send_Msg(const QByteArray& request);
  void UT_MsgCtrl_Send(const QByteArray& request, int slot, bool now);
  void UT_MsgCtrl_Send_Delayed();
  void UT_MsgCtrl_Send_Recompute();
  void Route_Msg(const QByteArray& message) { UT_MsgCtrl_Check(message); }
  void UT_MsgCtrl_Check(const QByteArray& message);
  void UT_MsgCtrl_Resend(const QString& id, const QByteArray& reply, int n, bool now);
  void UT_MsgCtrl_Add_EMS(const QByteArray& reply, int slot, int n);
  void UT_MsgCtrl_Display_Delayed();
  void UT_MsgCtrl_Update_Status(const MsgCtrl_def& slot, const QByteArray& reply);
  void UT_MsgCtrl_State_Global(bool resume);
  void UT_MsgCtrl_State_Local(const QString& id, int state);
  void UT_MsgCtrl_Throttle(const QString& id, bool on);

  // The request id of the EMS screen (its queue waits while that slot is
  // paused or suspended).
  void SetEmsScreenId(const QString& id) { ems_screen_id_ = id; }
  void SetEmsInterval(int ms) { ems_interval_ = ms > 0 ? ms : 1; }

  // State, for the debug panel and tests.
  int SlotIndex(const QString& id) const;  // -1 when none
  const QList<MsgCtrl_def>& Slots() const { return now_; }
  int NowCount() const { return now_count_; }
  const QList<MsgCtrl_def>& Queue() const { return queue_; }
  const QList<MsgCtrl_def>& QueueEMS() const { return queue_ems_; }
  int TimerInterval() const { return timer_interval_; }
  int EmsTimerInterval() const { return ems_timer_interval_; }
  quint64 LastId() const { return id_counter_; }

 signals:
  // A reply with a fatal error: the layer is paused already; the session
  // logs off and closes the connection.
  void FatalReply(const QString& error_text);
  // A request went out (the receive LED).
  void Sent();

 private:
  qint64 Now() const { return clock_(); }
  void SetTimer(int ms);
  void SetEmsTimer(int ms);
  void Trace(const QString& line);

  TKavoClock clock_ = KavoPcClock();
  std::function<bool(const QByteArray&)> sender_;
  TKavoTrace* trace_ = nullptr;
  bool pause_ = false;
  QList<MsgCtrl_def> now_, queue_, queue_ems_;
  int now_count_ = 0;
  quint64 id_counter_ = 0;
  QTimer timer_, timer_ems_;
  int timer_interval_ = 0, ems_timer_interval_ = 0;
  bool timer_busy_ = false, ems_busy_ = false;
  QString ems_screen_id_;
  int ems_interval_ = 100;
  TimerHook timer_hook_;
};
