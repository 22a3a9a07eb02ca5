// The monitoring screens of the overview, CPU and top-process pages, made
// together over the standard requests they share: each is its own screen of
// the page registry (TKavoScreen), and they find each other through Std.
#pragma once

#include <QObject>

#include "client/screens/kavo_cpu_pages.h"
#include "client/screens/kavo_last_startstop.h"
#include "client/screens/kavo_overview.h"
#include "client/screens/kavo_priority_charts.h"
#include "client/screens/kavo_std_requests.h"
#include "client/screens/kavo_top_processes.h"

class TKavoScreens : public QObject {
  Q_OBJECT
 public:
  // Any frame may be null (a test of one screen); its screen then shows nothing.
  TKavoScreens(TKavoMsgCtrl& msgctrl, TFrOverview* so, TFrCpus* cpus, TFrProcesses* procs, QObject* parent = nullptr);

  TKavoStdRequests Std;
  TKavoOverviewScreen Overview;
  TKavoCpuPagesScreen Cpus;
  TKavoTopProcessesScreen Top;
  TKavoLastStartStopScreen Last;
  // The priority charts' pages, made with the CPU pages' frame.
  TFrCpb* const CpbFrame;
  TKavoPriorityChartsScreen Priority;
};
