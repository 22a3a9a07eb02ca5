// Top Processes (page 13): the busiest processes of one CPU or the system
// by a chosen type and sort, with the CPU and type radio buttons and the
// sort by a header click.
#pragma once

#include <QObject>
#include <array>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_std_requests.h"

class TKavoTopProcessesScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoTopProcessesScreen(TKavoStdRequests& std_requests, QObject* parent = nullptr);

  // Entering (or returning through the page history) asks again and hides
  // the CPUs the system lacks; leaving frees the request's slot.
  void Enter(int page) override;
  void Request(const QString& code) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;

  int TP_Cpu = 16, TP_Type = 0, TP_Sort = 0;
  void Request_TP();
  void Process_TP(const QByteArray& reply);
  void Display_TP_Processes(bool none_found);
  void TP_RadioButton_CPUClick();
  void TP_RadioButton_TypeClick();
  void TP_FixedColClick(int col);
  void Load_Grid_Buttons(int col);
  void Clear_Screen_TP();
  // A press on a row's CPU,PIN or name: the left button drills down (Disk
  // File Entity for a disk, else Process Detail), any other opens the
  // process pop-up. Over those cells and the sorting headers the hand cursors.
  void TP_StringAlignGridMouseDown(int row, int col, Qt::MouseButton button, const QPoint& global);
  void TP_StringAlignGridMouseMove(int row, int col);
  bool eventFilter(QObject* o, QEvent* e) override;
  // The object column made narrower (to its least) so that Busy% and its bar fit the view.
  void FitObjectColumn();
  int object_width_ = 0;  // the object column's width for its whole texts

  struct TP_Entry {
    bool Present = false;
    int Type = 1;
    QByteArray Row;
  };
  std::array<TP_Entry, 40> TP_Table;

  TKavoStdRequests& Std;
  TFrProcesses* const PR;
};
