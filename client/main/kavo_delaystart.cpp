// The controls held back while the client connects to a newly chosen system:
// disabled by the change of system, enabled again each time the dynamic
// system information (207) of the monitored system has been processed, so
// that they act only once the new system's first figures have arrived.
#include "client/main/kavo_form.h"

namespace {

// By frame: processes, main window, systems, EMS, spooler, TCP/IP, history.
// A control of a screen that is not built yet is not there and is skipped.
const char* const kDelayStartControls[] = {
    "AP_RzButton_Connect",  "AP_RzPanel_Connect",  "Main_Button_Security", "AS_StringAlignGrid",
    "EM_RzButton_Connect",  "EM_RzPanel_Connect",  "EM_RzButton_Config",   "EM_RzButton_Define",
    "SC_RzButton_Connect",  "SC_RzPanel_Connect",  "SC_CheckBox_AutoUpdate", "SD_RzButton_Connect",
    "SD_RzPanel_Connect",   "SD_CheckBox_AutoUpdate", "SJ_RzButton_Connect", "SJ_RzPanel_Connect",
    "SJ_CheckBox_AutoUpdate", "SL_RzButton_Connect", "SL_RzPanel_Connect", "SL_CheckBox_AutoUpdate",
    "SP_RzButton_Connect",  "SP_RzPanel_Connect",  "SP_CheckBox_AutoUpdate", "SS_RzButton_Connect",
    "SS_RzPanel_Connect",   "SS_CheckBox_AutoUpdate", "SV_RzButton_Connect", "SV_RzPanel_Connect",
    "TPI_RzButton_Connect", "TPI_RzPanel_Connect", "TPS_RzButton_Connect", "TPS_RzPanel_Connect",
    "TR_RzButton_Connect",  "TR_RzPanel_Connect",  "TSI_RzButton_Connect", "TSI_RzPanel_Connect",
    "HD_RzButton_Connect",  "HD_RzPanel_Connect",  "HS_RzButton_Connect", "HS_RzPanel_Connect",
    "HC_RzButton_Connect",  "HP_RzButton_Connect", "HOC_RzButton_Connect", "HON_RzButton_Connect",
};

}  // namespace

QStringList TForm_KAVO::DelayStartControls() {
  QStringList out;
  for (const char* n : kDelayStartControls) out << n;
  return out;
}

void TForm_KAVO::Enable_DelayStartControls(bool enabled) {
  for (const char* n : kDelayStartControls)
    if (auto* w = qobject_cast<QWidget*>(FindControl(n))) w->setEnabled(enabled);
}
