// The actions of the spooler menus: job hold, start, hold-after, link and
// unlink, delete, the changes of location, owner, report, form, copies and
// selection priority (request 231), job copy (239), collector (234), device
// (232) and print process (233) start and drain. They go through the
// window's shared change panels (codes 1 to 19), the location and copy
// panels; a job action on marked jobs walks them one job at a time, each
// reply releasing the next. Every action needs a logged-on user: without
// one the Security panel opens and nothing is sent.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TForm_KAVO;
class TKavoChangePanels;
class TKavoJobPanels;
class TKavoSubsysLists;
class TKavoViewJob;
struct TKavoSubsysList;

// The job alter record (231) with the clicked job's fields as the grid shows them.
struct KavoJobAlter {
  QString Id;
  int Action = 0;
  QString Spooler, Job, Value;
  QString Report, Location, Owner, Form, Copies, Priority, Collector, BatchId;
};
// The job copy record (239).
struct KavoJobCopy {
  QString Id, Spooler, Job, Owner, Collector, StartPage, StopPage;
  bool Delete = false;
};
// A collector, device or print process alter (234, 232, 233).
struct KavoSpoolAlter {
  QString Id;
  int Action = 0;
  QString Spooler, Name;
};

// The request bytes; empty for an action the request has no field for.
QByteArray KavoBuildJobAlter(const KavoJobAlter& a, const QString& id);
QByteArray KavoBuildJobCopy(const KavoJobCopy& c, const QString& id);
QByteArray KavoBuildSpoolAlter(const KavoSpoolAlter& a, const QString& id);

class TKavoSpoolActions : public QObject {
  Q_OBJECT
 public:
  TKavoSpoolActions(TForm_KAVO& form, TKavoSubsysLists& lists, QObject* parent = nullptr);

  std::function<bool()> LoggedOn;
  std::function<void(const QString& why)> OpenSecurity;
  std::function<void(const QString& spooler, const QString& job, bool limit)> DisplayJob;

  KavoJobAlter Ctrl_SJA;
  KavoJobCopy Ctrl_SJC;
  KavoSpoolAlter Ctrl_SCA, Ctrl_SDA, Ctrl_SPA;
  int Requests = 0;  // requests sent (tests)

  TKavoChangePanels& Panels;
  TKavoJobPanels& Job;
  QMenu* SJ_PopupMenu = nullptr;
  QMenu* SJ_PopupItem_Change = nullptr;

  // Menu handlers.
  void SJ_KavoGridGridMouseDown();  // the clicked job, before the menu shows
  void SJ_PopupItem_JobAlterClick(int action);
  void SJ_PopupItem_SubItemClick(int action);
  void SJ_PopupItem_CopyJobClick();
  void SpoolAlterClick(int action, const QString& spooler, const QString& name);
  // Panel buttons.
  void ChangeOne();
  void ChangeSingle();
  void Main_RzButton_ChangeClick();
  void Main_RzButton_CopyJobClick();

  void Request_SJA();
  void Request_SJA_Next();
  void Request_SJACopy();
  void Request_SCA();
  void Request_SDA();
  void Request_SPA();
  void Process_SJ_Alter(const QByteArray& block);
  void Process_SJ_Copy(const QByteArray& block);
  void Process_SC_Alter(const QByteArray& block);
  void Process_SD_Alter(const QByteArray& block);
  void Process_SP_Alter(const QByteArray& block);

  // The job grid's marks.
  int MarkedCount(int* first = nullptr) const;
  QString RecordField(int rec, int col) const;
  void UnmarkFirst();

 private:
  QWidget* JobGrid() const;
  bool Confirm() const;
  bool Secure(const QString& what);
  void ScanThenConfirm();
  void ShowConfirm();
  void ShowWorking();
  void WalkEnds(bool refresh);
  void RefreshJobs();
  QByteArray Send(KavoSpoolAlter& a, const char* code, void (TKavoSpoolActions::*reply)(const QByteArray&));
  TForm_KAVO& F;
  TKavoSubsysLists& L;
};

// Makes the job actions and the View Job screen and puts the screen into
// the page registry ("SpoolJobs").
TKavoViewJob* KavoSpoolJobs_Install(TForm_KAVO& form, TKavoSubsysLists& lists);
