// The export of the History tab's Export Data sub-page as it runs: the
// starters that ask for the file and write its header, the requests of
// one entity kind's records, their replies into the file, and the end or
// stop of an export (the tab's or a script's).
#include "client/screens/kavo_history_export.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_export_parts.h"

using namespace kavo_he;

// Carries one export from the choice of its file to its close. The starter here gets a path,
// creates G_Export_File with its header line and completes Ctrl_HE; Request_HE then sends one
// request whose callback hands the replies to Process_HE, which writes the records that pass the
// limits until one reaches Hist_Stop and EndExport closes the file. StopExport is the way out
// before that. Html, Rated and the start and stop times must be set before the starter is called,
// since it only reads or adjusts them. file_failed_ carries a file error to the end, and
// script_export_ tells a script's run from the tab's.
void TKavoHistoryExport::UT_Export_HE(KavoHeKind kind) {
  // 1.
  if (!F.Main_Timer_Socket) return;
  // 2, 3.
  const QString filter = G_Export_File.Html ? "HTML files (*.html)" : "Text files (*.txt)";
  const QString title = "Save to what Tab-separated FileName?";
  const QString suggested = KavoHeKindOf(kind).SuggestedName;
  QString path;
  // When the hook is set it decides the path and no dialog opens; both ways leave path empty on a
  // cancel.
  if (SaveFileName) {
    path = SaveFileName(title, suggested, filter, ExportFolder());
  } else {
    QFileDialog d(&F, title, ExportFolder(), filter);
    PrepareSaveDialog(d, filter);
    d.selectFile(suggested);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  // A cancel puts the state, button and caption back to idle. It comes before the script cut-off
  // and the file's creation, so an export already running is not disturbed by it.
  if (path.isEmpty()) {
    HE_RzButton_Export->setEnabled(true);
    Ctrl_HE.State = 2;
    F.CtrlOf("HE").State = 2;
    if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
      tab->setProperty("kavoCaption", "Export Data");
    return;
  }
  // 4. A script's export under way is abandoned.
  if (script_export_) ScriptExportCutOff(G_Export_File.FileName, "an export started from the page took its place");
  file_failed_ = false;
  G_Export_File.System = F.Session().SystemInfo().SysName;
  // The header is tried only when Create succeeded, because || stops at the first failure.
  if (!G_Export_File.Create(path) || !G_Export_File.WriteLine(UT_Export_HE_Header(kind, G_Export_File.Html,
                                                                                   G_Export_File.Rated))) {
    // A failure here does not return: the request still goes out, and EndExport later reports the
    // stopped export because this flag is set. The flag also keeps Process_HE from tracing the
    // same failure again.
    file_failed_ = true;
    G_Export_File.Abandon();
    F.Add_Actions_Trace("History export: cannot write " + path + ": " + G_Export_File.LastError);
  }
  // 5.
  if (Ctrl_HE.Hist_Stop <= Ctrl_HE.Hist_Start) Ctrl_HE.Hist_Stop = Ctrl_HE.Hist_Start.addSecs(1);
  // 6.
  if (kind != KavoHeKind::System) {
    // 16 means all CPUs; otherwise the spin box's number is asked for.
    Ctrl_HE.CPU_Nbr = HE_CheckBox_AllCPU->isChecked() ? 16 : HE_RzSpinEdit_ExportCPU->value();
    if (kind == KavoHeKind::Process || kind == KavoHeKind::OssNs)
      Ctrl_HE.Proc_Name = HE_CheckBox_AllProcess->isChecked() ? QString("*") : HE_RzComboBox_Name->currentText().trimmed();
  }
  // 7.
  HE_ProgressBar->setValue(0);
  HE_ProgressBar->show();
  HE_Label_Rows->setText("Rows written: 0");
  HE_Label_Rows->show();
  HE_Button_Cancel->show();
  // Sent last, because Process_HE works with the file, the time window and file_failed_ prepared
  // above.
  Request_HE(kind, false);
}

// Deletes the former request before adding the new one, so Ctrl_HE.Req_Id names the export now
// under way. The callback holds kind and script by value, so later clicks on the type buttons do
// not change how its replies are read.
void TKavoHistoryExport::Request_HE(KavoHeKind kind, bool script) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  // A script's messages go to the Nil panels, looked up by name, and not to the tab's own output
  // and status panels.
  QObject* out = script ? F.FindControl("Nil_Panel_Out") : HE_Panel_Out;
  QObject* status = script ? F.FindControl("Nil_Panel_Status") : HE_Panel_Status;
  Ctrl_HE.Req_Id = mc.UT_MsgCtrl_Add(out, status, false, 0, false, [this, kind, script](const QByteArray& r) {
    Process_HE(kind, script, r);
  });
  F.CtrlOf("HE").Id = Ctrl_HE.Req_Id;
  const QChar db = Ctrl_HE.Hist_DB;
  // Only the start time is sent. The stop time stays on the client, where Process_HE compares the
  // records with Hist_Stop. The name goes along for the Process and OssNs kinds only.
  mc.UT_MsgCtrl_Send_Msg(KavoHeRequest(kind, Ctrl_HE.Req_Id, Ctrl_HE.Hist_Start, db, Ctrl_HE.CPU_Nbr,
                                       kind == KavoHeKind::Process || kind == KavoHeKind::OssNs ? Ctrl_HE.Proc_Name
                                                                                                : QString()));
}

// Reads the limit controls anew for each record, so a tick changed during an export applies to the
// records that follow.
bool TKavoHistoryExport::UT_Export_Record(const QByteArray& stamp) const {
  KavoHeLimits l;
  l.AllDays = HE_CheckBox_AllDays->isChecked();
  l.AllTimes = HE_CheckBox_AllTimes->isChecked();
  for (int d = 0; d < 7; ++d) l.Days[size_t(d)] = HE_CheckBox_Day[size_t(d)]->isChecked();
  l.From = HE_DateTimePicker_LimitStart->time();
  l.Until = HE_DateTimePicker_LimitStop->time();
  return KavoHeAccept(stamp, l);
}

// With AllDays and AllTimes false, the day boxes and both times are handed over for each record.
// The two times thus serve twice: HE_RzButton_ExecuteClick also makes the ends of the whole window
// from them.
bool TKavoHistoryExport::UT_Export_RecordScript(const QByteArray& stamp) const {
  KavoHeLimits l;
  l.AllDays = l.AllTimes = false;
  for (int d = 0; d < 7; ++d) l.Days[size_t(d)] = HE_CheckBox_SDay[size_t(d)]->isChecked();
  l.From = HE_DateTimePicker_Start->time();
  l.Until = HE_DateTimePicker_Stop->time();
  return KavoHeAccept(stamp, l);
}

void TKavoHistoryExport::Process_HE(KavoHeKind kind, bool script, const QByteArray& reply) {
  const KavoHeKindDef& d = KavoHeKindOf(kind);
  const QByteArray b = UT_LoadLocalBuffer(reply, d.ReplyLength);
  // Tested before anything is written, so the reply that ends the export is not itself put into
  // the file.
  if (KavoHeEnds(b, d.IntervalAt, Ctrl_HE.Hist_Stop)) {
    EndExport(script);
    return;
  }
  const QByteArray stamp = b.mid(d.IntervalAt, 20);
  if (!script) {
    const QString shown = LB_BBDateTimeToDateTimeDisplay(stamp);
    if (UT_Export_Record(stamp)) {
      StatusIfChanged(" Exporting Record: " + shown);
      UT_Export_HE_Write(kind, b, HE_RzCheckBox_GMT->isChecked(), HE_CheckBox_ExportRated->isChecked());
    } else {
      StatusIfChanged(" Searching Record: " + shown);
    }
  } else {
    // GMT changes only the date and time shown; the limits and the progress go on using the
    // interval stamp.
    const QByteArray at = HE_RzCheckBox_UseGMT->isChecked() ? b.mid(d.GmtAt, 14) : stamp;
    const QString date = "Date=" + LB_BBDateTimeToDateDisplay(at), time = "Time=" + LB_BBDateTimeToTimeDisplay(at);
    HE_RzPanel_InfoDate->setText(date);
    HE_RzPanel_Info->setText(time);
    SetInfo(date + " " + time);
    if (UT_Export_RecordScript(stamp))
      UT_Export_HE_Write(kind, b, HE_RzCheckBox_UseGMT->isChecked(), G_Export_File.Rated);
  }
  // A write that failed leaves the export without its file.
  if (!G_Export_File.Open && !file_failed_) {
    // Set at the first failed write so that the trace gets one line and not one for each later
    // reply. The replies go on being read until EndExport reports the failure.
    file_failed_ = true;
    F.Add_Actions_Trace("History export: writing " + G_Export_File.FileName + " failed: " + G_Export_File.LastError);
  }
  Progress(stamp);
}

void TKavoHistoryExport::EndExport(bool script) {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  F.CtrlOf("HE").Id.clear();
  const QString name = G_Export_File.FileName;
  bool ok = !file_failed_;
  // Finish stands before ok in the condition so that an open file is finished whatever ok holds.
  if (G_Export_File.Open) ok = G_Export_File.Finish() && ok;
  if (!ok && !file_failed_)
    F.Add_Actions_Trace("History export: writing " + name + " failed: " + G_Export_File.LastError);
  if (!script) {
    if (ok)
      Status(" Export finished to " + name, false);
    else
      Status(kStopped, true);
    HE_Panel_Status->setToolTip(ok ? " Export finished to " + name : QString(kStopped));
    Ctrl_HE.State = 2;
    F.CtrlOf("HE").State = 2;
    if (QWidget* tab = qobject_cast<QWidget*>(F.FindControl("History_TabSheet_Export")))
      tab->setProperty("kavoCaption", "Export Data");
    HE_RzButton_Export->setEnabled(true);
    HE_ProgressBar->setValue(1000);
    HE_Label_Rows->setText(QString("Rows written: %1").arg(G_Export_File.Rows));
    HE_Button_Cancel->hide();
    return;
  }
  // The page tells of the script's export, not of an earlier one.
  Status(ok ? " Export finished to " + name : QString(kStopped), !ok);
  HE_Panel_Status->setToolTip(ok ? " Export finished to " + name : QString(kStopped));
  HE_ProgressBar->setValue(1000);
  HE_Label_Rows->setText(QString("Rows written: %1").arg(G_Export_File.Rows));
  HE_RzPanel_Info->setText(ok ? "Finished" : "Export Failed");
  HE_RzPanel_InfoDate->clear();
  SetInfo(ok ? "Finished" : "Export Failed");
  script_export_ = false;
  // The name is set for a command-line script, whose end also ends the client. A script run from
  // the panel stops at the messages above.
  if (!F.G_Script_Name.isEmpty()) {
    if (ok) {
      F.Add_Actions_Trace("Script " + F.G_Script_Name + " exported to " + name);
      EndClient(0);
    } else {
      CommandLineFailure("Script " + F.G_Script_Name + ": the export file " + name + " could not be written", 4);
    }
  }
}

void TKavoHistoryExport::StopExport(bool report) {
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(Ctrl_HE.Req_Id);
  F.CtrlOf("HE").Id.clear();
  // Both values are taken before Abandon and the clearing of FileName, because the cut-off message
  // below still needs the name. With report true the stop is shown even if no file was open.
  const bool was_open = G_Export_File.Open;
  const QString name = G_Export_File.FileName;
  G_Export_File.Abandon();
  if (was_open || report) {
    G_Export_File.FileName.clear();
    Status(kStopped, true);
  }
  Ctrl_HE.State = 2;
  F.CtrlOf("HE").State = 2;
  HE_RzButton_Export->setEnabled(true);
  HE_Button_Cancel->hide();
  if (script_export_) ScriptExportCutOff(name, "the export was cancelled");
}

