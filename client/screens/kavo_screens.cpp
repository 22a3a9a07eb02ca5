// The monitoring screens of the overview, CPU and top-process pages, made
// together over the standard requests they share.
#include "client/screens/kavo_screens.h"

TKavoScreens::TKavoScreens(TKavoMsgCtrl& msgctrl, TFrOverview* so, TFrCpus* cpus, TFrProcesses* procs,
                           QObject* parent)
    : QObject(parent), Std(msgctrl, so, cpus, procs), Overview(Std), Cpus(Std), Top(Std), Last(Std),
      CpbFrame(cpus ? new TFrCpb(this) : nullptr), Priority(Std, CpbFrame) {
  Std.Overview = &Overview;
  Std.Cpus = &Cpus;
  Std.Top = &Top;
  Std.Last = &Last;
}
