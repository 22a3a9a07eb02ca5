// The CPU pages (CPU Summary, Memory Detail, Process Table, CPU Info): the
// labels of every CPU from its CPU entity reply; they run on the standard
// requests of the overview.
#pragma once

#include <QObject>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_std_requests.h"

class TKavoCpuPagesScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoCpuPagesScreen(TKavoStdRequests& std_requests, QObject* parent = nullptr);

  // Entering a CPU page starts the standard requests; leaving frees their slots.
  void Enter(int page) override;
  void Leave(int page) override;

  void Display_CPU_Pages(int cpu);  // the CPU pages' labels of one CPU, then the totals
  // The totals over the running CPUs: the overview's system busy gauge gets
  // their average busy and its busy colour; the overview's "CPU" button
  // turns orange or red with it.
  void Display_CS_Totals();

  TKavoStdRequests& Std;
  TFrCpus* const CPUs;
};
