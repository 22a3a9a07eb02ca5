// The CPU pages (CPU Summary, Memory Detail, Process Table, CPU Info): the
// labels of every CPU from its CPU entity reply; they run on the standard
// requests of the overview.
#pragma once

#include <QByteArray>
#include <QObject>
#include <array>
#include <functional>

class QLabel;
class QWidget;
struct TKavoSystemInfo;

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_std_requests.h"

class TKavoViews;

class TKavoCpuPagesScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoCpuPagesScreen(TKavoStdRequests& std_requests, QObject* parent = nullptr);

  // Entering a CPU page starts the standard requests and shows the page's
  // figures of every CPU that replied while it was hidden; leaving frees
  // the requests' slots.
  void Enter(int page) override;
  void Leave(int page) override;
  // A change of system: the CPU Info rows kept for the hidden page go.
  void SystemChanged() override;
  // The hook reads the hidden pages as they would show.
  void Settle() override;

  // Whether page 7 (CPU Summary), 8 (Memory Detail), 9 (Process Table) or
  // 10 (CPU Info) shows; a hidden page's labels and rows are set when it
  // shows, from each CPU's stored reply. Unset: every page counts as shown.
  std::function<bool(int page)> PageShown;

  void Display_CPU_Pages(int cpu);  // the CPU pages' labels of one CPU, then the totals
  // The totals over the running CPUs: the overview's system busy gauge gets
  // their average busy and its busy colour; the overview's "CPU" button
  // turns orange or red with it. The CPU Summary's own totals and gauge
  // wait for its page to show.
  void Display_CS_Totals();
  // The PCBs/TLEs totals over the running CPUs (set when the Process Table
  // shows).
  void Display_PT_Totals();
  // The clear of a change of system: the "All" row ("CS") or the totals ("PT").
  void Clear(const QString& code, const QStringList& args) override;

  // The CPU Info grid: CPU numbers in column 0 of one row per CPU of the
  // system (row n + 1 for CPU n), and a running CPU's row decoded from its
  // stored CPU entity reply.
  void Display_CI_KavoGrid(int cpu);
  TKavoViews* Views = nullptr;  // the grid-kind engine of the main window

  // The CPU Info tab's system labels below its grid: GMT offset, last cold
  // load, last system generation and Expand system number, from the
  // handshake reply; emptied by the clear of a change of system ("CI").
  void Create_CI_SystemLabels(QWidget* page);
  void Display_CI_SystemLabels(const TKavoSystemInfo& si);
  QLabel* CI_RzLabel_Offset = nullptr;
  QLabel* CI_RzLabel_Coldload = nullptr;
  QLabel* CI_RzLabel_Sysgen = nullptr;
  QLabel* CI_RzLabel_Expand = nullptr;

  TKavoStdRequests& Std;
  TFrCpus* const CPUs;

 private:
  bool Shown(int page) const { return !PageShown || PageShown(page); }
  void Display_CPU_Page(int cpu, int page);  // one page's labels of one CPU
  void Display_CI_Row(int cpu);
  // Per page 7 to 10, the CPUs whose figures came while it was hidden.
  std::array<unsigned, 4> due_{};
  // The CPU Summary's and the Process Table's totals wait for their page.
  bool cs_totals_due_ = false, pt_totals_due_ = false;
  // What waits for page 7 to 10: its CPUs' labels or rows and its totals.
  void Display_Due(int page);
  // The CPU Info row each CPU keeps: its last reply while it ran, not yet shown.
  std::array<QByteArray, 16> ci_rows_;
  unsigned ci_load_ = 0;
};
