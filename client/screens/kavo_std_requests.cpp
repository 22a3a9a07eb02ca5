// The standard requests and the per-CPU tables that the overview, the CPU pages
// and Top Processes share.
#include "client/screens/kavo_std_requests.h"

#include <algorithm>
#include <cstring>

#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_cpu_pages.h"
#include "client/screens/kavo_oss.h"
#include "client/screens/kavo_overview.h"
#include "client/screens/kavo_screen_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using kavo::PutText;
using namespace kavo_screens;

// Keeps the shared per-CPU, TMF, ServerNet and top process tables filled and has the screens
// redrawn from them. Request_Std_Request opens a slot for each kind of reply and sends one message
// per CPU on Std0, Std1 and Std2; the Process methods decode the replies into the tables and then
// call the display methods. Clear_No_Cpu draws absent CPUs and remembers which it has done, so a
// change to a CPU's figures must be reported through Absent_Changed. SO, CPUs, PR and Oss may be
// null, but Overview and Cpus are used unchecked and must be set before replies arrive.
TKavoStdRequests::TKavoStdRequests(TKavoMsgCtrl& msgctrl, TFrOverview* so, TFrCpus* cpus, TFrProcesses* procs,
                                   QObject* parent)
    : QObject(parent), SO(so), CPUs(cpus), PR(procs), mc_(msgctrl) {
  const TColor defaults[17] = {0x0000FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFF00, 0xFF80FF, 0x0080FF, 0x008080,
                               0x808000, 0x800080, 0x000080, 0x808080, 0x80FF80, 0xFF8080, 0x004080, clBtnFace};
  for (int i = 0; i < 17; ++i) Cpu_Colors[size_t(i)] = defaults[i];
  UT_Load_Controls();
  Init_G_CpuData();
  Init_G_ProcData_SO();
}

void TKavoStdRequests::Enter(int) {
  Refresh_Settings();
  Request_Std_Request();
}

// Empties all four tables, so that no figure of the former system is taken for one of the new. It
// sends and draws nothing itself.
void TKavoStdRequests::SystemChanged() {
  Init_G_CpuData();
  Init_G_ProcData_SO();
  Init_G_SNet_Data();
  Init_G_TMF_Trans();
}

// Looks the key up without creating it, so an unknown or already deleted key does nothing. The
// slot is deleted before the entry, which holds its id.
void TKavoStdRequests::Delete_Request(const QString& key) {
  auto it = RequestIds->find(key);
  if (it == RequestIds->end()) return;
  mc_.UT_MsgCtrl_Delete(it.value());
  RequestIds->erase(it);
}

void TKavoStdRequests::Stop_Std_Request() {
  for (const char* k : {"TP_SO", "TMF_System", "Std0", "Std1"}) Delete_Request(k);
}


// Gives each CPU one row of label pointers: 0 to 42 from the CPU pages, 43 to 46 the overview's
// busy, queue, memory and disk labels. A screen that is null leaves its part of the row unfilled
// here.
void TKavoStdRequests::UT_Load_Controls() {
  for (int c = 0; c < 16; ++c) {
    auto& sl = G_CpuData[size_t(c)].Controls;
    if (CPUs)
      for (int s = 0; s < 43; ++s) sl[size_t(s)] = CPUs->Slots[size_t(c)][size_t(s)];
    if (SO) {
      sl[43] = SO->SO_RzLabel_Busy[size_t(c)];
      sl[44] = SO->SO_RzLabel_Que[size_t(c)];
      sl[45] = SO->SO_RzLabel_Mem[size_t(c)];
      sl[46] = SO->SO_RzLabel_Disk[size_t(c)];
    }
  }
  if (SO)
    for (int r = 0; r < 19; ++r) G_ProcData_SO[size_t(r)].Labels = SO->ProcRow[size_t(r)];
}

void TKavoStdRequests::Call(const QString& routine, const QStringList& args) {
  if (MainCall) MainCall(routine, args);
}

// The slot for the key must have been added already, since its id goes into the request context.
// The body starts at offset 200.
void TKavoStdRequests::Send(const QString& key, int length, int code, const QByteArray& body) {
  QByteArray m = UT_Init_Msg(length, code);
  PutText(m, kavo::kHdrRequestContext, 20, Id(key).toLatin1());
  // The limit keeps the copy clear of the last byte, which the '<' takes. For a length of 243 at
  // most 42 bytes fit, at offsets 200 to 241, and '<' goes to 242.
  if (!body.isEmpty()) memcpy(m.data() + 200, body.constData(), size_t(std::min<qsizetype>(body.size(), length - 201)));
  m[length - 1] = '<';
  mc_.UT_MsgCtrl_Send_Msg(m);
}

// ------------------------------------------------------------ standard requests

void TKavoStdRequests::Request_Std_Request() {
  // Nothing is asked while the client is paused or while no CPU is known, which a negative highest
  // number tells.
  if (ClientPaused() || HighestCpu() < 0) return;
  Request_TP_SO();
  Request_TMF_System();
  // The old slots are deleted before their ids are overwritten; otherwise they could no longer be
  // reached to be removed.
  mc_.UT_MsgCtrl_Delete(Id("Std0"));
  mc_.UT_MsgCtrl_Delete(Id("Std1"));
  mc_.UT_MsgCtrl_Delete(Id("Std2"));
  Id("Std0") = mc_.UT_MsgCtrl_Add(nullptr, nullptr, false, RefreshMs, false,
                                  [this](const QByteArray& r) { Process_Cpu_Entity(r); });
  Id("Std1") = mc_.UT_MsgCtrl_Add(nullptr, nullptr, false, RefreshMs, false,
                                  [this](const QByteArray& r) { Process_TMF_Cpu(r); });
  if (SO) UT_SetWidgetColors(SO->SO_SpeedButton_Mem, clBtnFace, clWindowText);
  Id("Std2") = mc_.UT_MsgCtrl_Add(nullptr, nullptr, false, RefreshMs, false,
                                  [this](const QByteArray& r) { Process_OSSCpu_Entity(r); });
  // Capped at 15 because the tables have 16 entries. With a highest CPU of 3, the loop sends four
  // messages on each of the three slots.
  int top = std::min(HighestCpu(), 15);
  for (int c = 0; c <= top; ++c) {
    Request_CPU_Entity(c);
    Request_TMF_CPU_Entity(c);
    if (!ClientPaused()) Request_OSSCPU_Entity(c);
  }
}

void TKavoStdRequests::Request_TP_SO() {
  mc_.UT_MsgCtrl_Delete(Id("TP_SO"));
  Id("TP_SO") = mc_.UT_MsgCtrl_Add(nullptr, nullptr, false, RefreshMs, false,
                                   [this](const QByteArray& r) { Process_TP_SO(r); });
  // The body asks for CPU "FF", type "01" and sort "00", the same values Process_TP_SO expects
  // echoed. Change both together, or the replies are ignored.
  Send("TP_SO", 248, 381, "FF0100");
}

void TKavoStdRequests::Request_TMF_System() {
  mc_.UT_MsgCtrl_Delete(Id("TMF_System"));
  Id("TMF_System") = mc_.UT_MsgCtrl_Add(nullptr, nullptr, false, RefreshMs, false,
                                        [this](const QByteArray& r) { Process_TMF_System(r); });
  Send("TMF_System", 241, 208);
}

// The CPU goes out as two digits, so CPU 5 is sent as "05".
void TKavoStdRequests::Request_CPU_Entity(int cpu) { Send("Std0", 243, 202, TwoDigits(cpu).toLatin1()); }

void TKavoStdRequests::Request_TMF_CPU_Entity(int cpu) { Send("Std1", 243, 209, TwoDigits(cpu).toLatin1()); }

void TKavoStdRequests::Request_OSSCPU_Entity(int cpu) { Send("Std2", 306, 330, TwoDigits(cpu).toLatin1()); }

void TKavoStdRequests::Process_Cpu_Entity(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec202);
  // A CPU number the tables have no entry for is dropped, never an index.
  int cpu = CpuOf(r, L202::CPU);
  if (cpu < 0) return;
  // Paired with End_Cpu_Reply at the end. The only early return stands before it, so the pair
  // stays balanced.
  Overview->Begin_Cpu_Reply();
  Clear_No_Cpu();
  CpuData_def& d = G_CpuData[size_t(cpu)];
  const TKavoCpuEntity e = KavoDecode202(r);
  d.Entity = r;
  d.State = e.State;
  // A not-available code is no busy value to glide from.
  d.Busy_Prev = d.Busy < 0 || UT_BusyNotAvailable(d.Busy) ? 0 : d.Busy;
  // Set only after Busy_Prev has taken the old value.
  d.Busy = e.Busy;
  // Five steps a second until the next refresh. With RefreshMs 10000 there are 50, so a move from
  // 20 to 70 gives a step of 1. A refresh time of zero gives a step of 0 and avoids the division.
  double ticks = RefreshMs / 1000.0 * 5;
  d.Busy_Step = ticks > 0 ? (d.Busy - d.Busy_Prev) / ticks : 0;
  d.Busy_Shown = d.Busy_Prev;
  d.Cpu_Que = e.CpuQueueAvg;
  d.Spare = e.Spare;
  d.Mem_Pressure = e.MemPressure;
  d.Disk_IO = e.DiskIO;
  d.Created = double(e.Created);
  d.Low_Pcb = e.LowPcb[1];  // the current counts
  d.High_Pcb = e.HighPcb[1];
  d.Tle = int(e.Tle[1]);
  // No collection time yet, or the first collection (the baseline of the
  // intervals to come: busy, idle and interrupt all 0, where a whole
  // interval's add up to about 100): the server has had no whole interval
  // of this CPU and its zeros are no figures.
  const bool whole = !e.SampleTime.isEmpty() && e.Busy + e.Idle + e.Irupt > 0;
  // Such a CPU gets 191, the value Init_G_CpuData also sets, and no glide. CpuHasFigures is told
  // only of a running CPU with a whole interval behind it.
  if (d.State == 1 && !whole) {
    d.Busy = d.Spare = d.Mem_Pressure = 191;
    d.Cpu_Que = 191;
    d.Disk_IO = 191;
    d.Busy_Prev = 0;
    d.Busy_Step = 0;
    d.Busy_Shown = 0;
  } else if (d.State == 1 && CpuHasFigures) {
    CpuHasFigures(cpu);
  }
  Overview->Display_SO_Cpu(cpu);
  Overview->Display_SO_CpuInfo(cpu);
  Cpus->Display_CPU_Pages(cpu);
  Cpus->Display_CI_KavoGrid(cpu);
  Overview->Display_SO_Mem(cpu);
  for (int k = 0; k < 16; ++k) {
    const auto& n = e.SNet[size_t(k)];
    G_SNet_Data[size_t(cpu)][size_t(k)] = {n[0], n[1], n[2], n[3]};
  }
  Overview->Display_SO_SNet(cpu);
  // Must come before the second Clear_No_Cpu: with its mark gone, a CPU now reported with state 0
  // is drawn again from this reply.
  Absent_Changed(cpu);  // its figures are new
  Clear_No_Cpu();
  Overview->End_Cpu_Reply(cpu);
}

// These figures belong to the whole system, so they go straight into the overview's labels and no
// table keeps them.
void TKavoStdRequests::Process_TMF_System(const QByteArray& reply) {
  using namespace L208;
  static_assert(LENGTH == kRec208);
  QByteArray r = UT_LoadLocalBuffer(reply, kRec208);
  if (!SO) return;
  auto set = [&](QLabel* l, const WIRE_FIELD& f) { l->setText(Zero(r, f.offset, f.width) + " "); };
  set(SO->SO_RzLabel_TMFHome, HOME_RATE);
  set(SO->SO_RzLabel_TMFHomeQTime, HOME_TIME);
  set(SO->SO_RzLabel_TMFActive, ACTIVE);
  set(SO->SO_RzLabel_TMFAbort, ABORT_RATE);
  set(SO->SO_RzLabel_TMFAbortQTime, ABORT_TIME);
  set(SO->SO_RzLabel_TMFRemote, REMOTE_RATE);
  set(SO->SO_RzLabel_TMFRemoteQTime, REMOTE_TIME);
  set(SO->SO_RzLabel_TMFNet, NETWORK_RATE);
  set(SO->SO_RzLabel_TMFNetQTime, NETWORK_TIME);
  // A rate above zero turns both abort labels red; the next reply with zero turns them back.
  bool abort = KavoFloat(r, ABORT_RATE.offset, ABORT_RATE.width) > 0;
  for (QLabel* l : {SO->SO_RzLabel_TMFAbort, SO->SO_RzLabel_TMFAbortQTime})
    UT_SetWidgetColors(l, clBtnFace, abort ? clRed : clWindowText);
}

void TKavoStdRequests::Process_TMF_Cpu(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec209);
  int cpu = CpuOf(r, L209::CPU);
  if (cpu < 0) return;
  const TKavoTmfCpu t = KavoDecode209(r);
  G_TMF_Trans[size_t(cpu)] = {t.Begin, t.Active};
  Absent_Changed(cpu);
  Overview->Display_SO_TMF(cpu);
}

void TKavoStdRequests::Process_OSSCpu_Entity(const QByteArray& reply) {
  using namespace L330;
  static_assert(LENGTH == kRec330);
  QByteArray r = UT_LoadLocalBuffer(reply, kRec330);
  if (r[kavo::kHdrErrorIndicator] == '2') return;
  // The reporting CPU: a number from 0 to 15, else the reply is dropped.
  const QByteArray c = F(r, SAMPLE_CPU.offset, SAMPLE_CPU.width);
  // Both characters must be digits before the number is used: "07" is CPU 7, while " 7" and "16"
  // are dropped. The cast matters because isdigit is undefined for negative char values.
  if (!isdigit(uchar(c[0])) || !isdigit(uchar(c[1])) || c.toInt() > 15) return;
  const int cpu = c.toInt();
  // Stored even when there is no OSS screen to show it.
  G_CpuData[size_t(cpu)].Oss_Cpu = r;
  Absent_Changed(cpu);
  if (!Oss) return;
  // Group i of the 16: the traffic between this CPU and CPU i, the rated
  // halves of its seven figures.
  static_assert(kOssPipeFigures <= GROUP_COUNTERS);
  // Figure 2 of group 3, for example, is read at GROUP_RATED.at(3) + 2 * GROUP_COUNTER_STRIDE.
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < kOssPipeFigures; ++k)
      Oss->G_OSS_Pipe[size_t(cpu)][size_t(i)][size_t(k)] =
          KavoFieldInt(r, GROUP_RATED.at(i) + GROUP_COUNTER_STRIDE * k, GROUP_RATED.width);
  Oss->Display_OC_KavoGrid(cpu);
  Oss->Display_OC_Charts(cpu);
}

void TKavoStdRequests::Process_TP_SO(const QByteArray& reply) {
  const TKavoTopReply t = KavoDecode381(reply);
  // Only the answer to the overview's own selection (whole system, every
  // type, by busy); the Top Processes screen shares the request code.
  if (!EchoAgrees(t.SortSel, "00") || !EchoAgrees(t.TypeSel, "01") || !EchoAgrees(t.CpuSel, "FF")) return;
  // All 19 rows are written each time. A reply with 12 processes fills rows 0 to 11 and marks 12
  // to 18 unused, so no row of a longer earlier list stays behind.
  for (int i = 0; i < 19; ++i) {
    ProcData_SO_def& p = G_ProcData_SO[size_t(i)];
    if (i < t.Count) {
      p.Used = true;
      p.Row = t.Rows[i];
      using namespace ROW548;
      p.Busy = int(KavoInt(p.Row, BUSY.offset, BUSY.width));
      p.Type = int(KavoInt(p.Row, CLASS.offset, CLASS.width));
      const char type = p.Row[PROCESS_TYPE.offset];
      p.PT = type == '1' ? "Guardian" : type == '2' ? "OSS" : "unknown type";
    } else {
      p.Used = false;
      p.Busy = 0;
      p.Type = 1;
    }
  }
  Overview->Display_SO_Process();
}

// Puts every CPU into state 0 with filler figures and forgets which absent CPUs were drawn.
void TKavoStdRequests::Init_G_CpuData() {
  Absent_Changed();
  for (CpuData_def& d : G_CpuData) {
    d.State = 0;
    d.Busy = 191;
    d.Busy_Prev = 0;
    d.Cpu_Que = 191;
    d.Spare = 191;
    d.Mem_Pressure = 191;
    d.Disk_IO = 191;
    d.Low_Pcb = d.High_Pcb = d.Tle = 0;
    d.Created = 0;
    d.Busy_Step = 0;
    // Blank records of full length, so that code reading fields at fixed offsets before the first
    // reply finds spaces and not a short buffer.
    d.Entity = QByteArray(kRec202, ' ');
    d.Oss_Cpu = QByteArray(kRec330, ' ');
  }
}

void TKavoStdRequests::Init_G_SNet_Data() {
  G_SNet_Data = {};
  Absent_Changed();
}

void TKavoStdRequests::Init_G_TMF_Trans() {
  G_TMF_Trans = {};
  Absent_Changed();
}

// Used is what marks a row as empty; of the raw record only bytes 0 and 28 to 30 are blanked, and
// the rest keeps its content.
void TKavoStdRequests::Init_G_ProcData_SO() {
  for (ProcData_SO_def& p : G_ProcData_SO) {
    p.Used = false;
    p.Busy = 0;
    p.Type = 1;
    p.Row[0] = ' ';
    for (int i = 28; i <= 30; ++i) p.Row[i] = ' ';
  }
}

// Each CPU has one bit in absent_drawn_. A negative number clears them all; CPU 3 clears only bit
// 3 (value 8); 16 and above change nothing.
void TKavoStdRequests::Absent_Changed(int cpu) {
  if (cpu < 0)
    absent_drawn_ = 0;
  else if (cpu < 16)
    absent_drawn_ &= ~(1u << cpu);
}

// Gathers what the drawing of an absent CPU depends on besides its own figures. Anything new that
// affects that drawing belongs here and in the comparison in Clear_No_Cpu, or old drawings stay.
TKavoStdRequests::AbsentInputs TKavoStdRequests::Absent_Inputs() const {
  AbsentInputs a;
  a.Thresholds = UT_ScreenThresholds();
  a.Colors = Cpu_Colors;
  a.Smoothing = Chart_Smoothing;
  a.Oss = Oss;
  a.OssReady = Oss && Oss->TimersReady();
  return a;
}

void TKavoStdRequests::Clear_No_Cpu() {
  // The thresholds and colours a CPU not present is drawn with.
  const AbsentInputs now = Absent_Inputs();
  static_assert(sizeof(UT_Thresholds) % sizeof(int) == 0);  // ints only: compared byte for byte
  // One difference is enough to forget all marks, so every absent CPU is drawn again with the new
  // settings.
  if (memcmp(&now.Thresholds, &absent_inputs_.Thresholds, sizeof(UT_Thresholds)) != 0 ||
      now.Colors != absent_inputs_.Colors || now.Smoothing != absent_inputs_.Smoothing || now.Oss != absent_inputs_.Oss ||
      now.OssReady != absent_inputs_.OssReady) {
    absent_inputs_ = now;
    absent_drawn_ = 0;
  }
  for (int i = 0; i < 16; ++i) {
    const int state = G_CpuData[size_t(i)].State;
    bool off = Stateless(state);
    const unsigned bit = 1u << i;
    // A CPU not present that is drawn so already, from the same figures.
    const bool drawn = state == 0 && (absent_drawn_ & bit);
    // A CPU that has left state 0 loses its mark, so its next absence is drawn anew.
    if (state != 0) absent_drawn_ &= ~bit;
    // Only state 0 is remembered. A CPU in another state that counts as stateless is drawn on each
    // call.
    if (off && !drawn) {
      if (state == 0) absent_drawn_ |= bit;
      Overview->Display_SO_Cpu(i);
      Overview->Display_Main_Cpu(i);
      Overview->Display_SO_CpuInfo(i);
      Overview->Display_SO_SNet(i);
      Overview->Display_SO_TMF(i);
      Overview->Display_SO_Mem(i);
      Cpus->Display_CPU_Pages(i);
      if (Oss) {
        Oss->Display_OC_KavoGrid(i);  // its state word in the grid
        Oss->Display_OC_Charts(i);
      }
    }
    // (Enabled as it is changes nothing.)
    if (PR && PR->TP_RadioButton[size_t(i)]->testAttribute(Qt::WA_ForceDisabled) != off)
      PR->TP_RadioButton[size_t(i)]->setEnabled(!off);
    // Runs for each CPU on every call, drawn or not, so label and check box follow the state at
    // once.
    if (SO) {
      SO->SO_Label[size_t(i)]->setVisible(!off);
      SO->SO_CheckBox[size_t(i)]->setVisible(!off);
    }
  }
}
