// The page registry: one row per page of the page table. A row gives the
// page's number, its tab path, its screen code and the screen family that
// owns it (installed with TForm_KAVO::InstallScreen; a page whose family is
// not installed, or has none, shows its placeholder and records nothing),
// then what the main window does for any page when it is shown and left:
// the grids built on first use (the first one named decides), the control
// that takes the focus ("" the Help button, "-" none), the panels hidden,
// the grids whose panels are closed, the labels emptied and the controls
// enabled again when the page is left, the controls shown when it is
// entered, the spin boxes whose maximum is the highest CPU, and whether a
// return to the page through the page history asks the screen again.
//
// Adding a screen: its family name in the rows of its pages, and one
// InstallScreen call (see client/screens/README.md).
#include "client/main/kavo_form.h"

namespace {

const char* const kAlarmPanels = "AC_RzPanel_Alarm AMT_RzPanel_MonitorTimes AAC_RzPanel_AlarmAction "
                                 "AEL_RzPanel_EmailLoc AEG_RzPanel_EmailGroup";

}  // namespace

// The Expand group's grids, built together the first time any Expand page shows.
const char* const kKavoExpandGrids = "EDS EDP EDP2 EDL EDL2 EDMC EPI EPS EPT ELI_TCP ELI_CSM ELI_NAM ELI_ATM ELS "
                                     "ELT_TCP ELT_CSM ELT_NCSM ELT_NAM ELT_ATM";

#define kExpandGrids kKavoExpandGrids
// clang-format off
const std::vector<KavoPage> kKavoPages = {
//   page  tab path  code  family  first use  focus  leave: hide  grids  clear  enable  enter: show  CPU spins  history
    {1, {1, 0}, "AS", "Systems", "", "", "", "", "", "", "AS_RzButton_Connect AS_RzPanel_Connect", "", false},
    {2, {1, 1}, "AS", "Systems", "", "", "", "", "", "", "AS_RzButton_Connect AS_RzPanel_Connect", "", false},
    {3, {1, 2}, "FTP", "Ftp", "FTPPC FTPNS FTPOS", "", "", "FTPPC FTPNS FTPOS", "", "", "", "", false},
    {4, {1, 3}, "", "Emulators", "", "", "", "", "", "", "", "", false},
    {6, {2}, "SO", "Overview", "", "", "", "", "", "", "", "", false},
    {7, {3, 0}, "CS", "CpuPages", "", "", "", "", "", "", "", "", false},
    {8, {3, 1}, "MD", "CpuPages", "", "", "", "", "", "", "", "", false},
    {9, {3, 2}, "PT", "CpuPages", "", "", "", "", "", "", "", "", false},
    {10, {3, 3}, "CI", "CpuPages", "", "", "", "", "", "", "", "", false},
    {11, {3, 4, 0}, "CPB", "PriorityCharts", "", "", "", "", "", "", "", "", false},
    {12, {3, 4, 1}, "CPB", "PriorityCharts", "", "", "", "", "", "", "", "", false},
    {13, {4, 0}, "TP", "TopProcesses", "", "TP_RadioButton_All", "", "", "", "", "", "", true},
    {14, {4, 1}, "LP", "LastStartStop", "", "", "", "", "", "", "", "", false},
    {15, {4, 2}, "AP", "Processes", "AP", "", "AP_RzPanel_Config AP_RzPanel_Tree", "AP", "", "", "", "", false},
    {16, {4, 3}, "MP", "ProcessDetail", "MPDE MPDO MPFE MPFE2 MPSFE MPSQS", "MP_RzComboBox_Name", "MP_RzPanel_Config", "MPFE MPFE2 MPDO MPDE MPSQS MPSFE", "", "", "", "", false},
    {17, {4, 4}, "MH", "Processes", "", "MH_RzComboBox_Name", "", "", "", "", "", "", false},
    {18, {4, 5}, "PE", "Processes", "PE", "PE_RzComboBox_Name", "PE_RzPanel_Config", "PE", "", "", "", "", false},
    {19, {4, 6}, "PG", "Processes", "", "PG_RzComboBox_Name", "PG_RzPanel_Config", "", "", "", "", "", false},
    {20, {5, 0, 0}, "FV", "FileLists", "FV", "FV_RzComboBox_Volume", "", "FV", "", "", "", "", false},
    {21, {5, 0, 1}, "FS", "FileLists", "FS", "FS_RzComboBox_SubVolume", "", "FS", "", "", "", "", false},
    {22, {5, 0, 2}, "FF", "FileLists", "FF", "FF_RzComboBox_FileName", "FF_RzPanel_Config", "FF", "", "", "", "", false},
    {23, {5, 0, 3}, "FO", "FileOpeners", "FO", "FO_RzComboBox_FileName", "", "FO", "", "", "", "", false},
    {24, {5, 0, 4}, "FD", "FileDetail", "FDF FDA FDAF FDP", "FD_RzComboBox_FileName", "", "", "", "", "", "", false},
    {25, {5, 0, 5}, "FVF", "FileView", "", "FVF_RzComboBox_FileName", "", "", "", "", "", "", false},
    {26, {5, 0, 6}, "FC", "FileOpeners", "FC", "FC_RzComboBox_Volume", "FC_RzPanel_Cache", "FC", "", "", "", "", false},
    {27, {5, 1, 0}, "SQC", "Sqlmp", "SQCS SQCU", "SQC_Button_Clear", "", "SQCU", "", "", "", "", false},
    {28, {5, 1, 1}, "SQB", "Sqlmp", "SQB", "SQB_RzComboBox_Catalog", "", "SQB", "", "", "", "", false},
    {29, {5, 1, 2}, "SQT", "Sqlmp", "SQT", "SQT_RzComboBox_Catalog", "", "SQT", "", "", "", "", false},
    {30, {5, 1, 3}, "SQF", "Sqlmp", "SQF", "SQF_RzComboBox_Catalog", "", "SQF", "", "", "", "", false},
    {31, {5, 1, 4}, "SQP", "Sqlmp", "SQP", "SQP_RzComboBox_Catalog", "", "SQP", "", "", "", "", false},
    {32, {5, 1, 5}, "SQI", "Sqlmp", "SQI", "SQI_RzComboBox_Catalog", "", "SQI", "", "", "", "", false},
    {33, {5, 1, 6}, "SQTD", "Sqlmp", "SQTDB SQTDI SQTDP SQTDT SQTDU", "SQTD_RzComboBox_Catalog", "", "", "", "", "", "", false},
    {34, {5, 1, 7}, "SQPG", "Sqlmp", "SQPG", "SQPG_RzComboBox_Catalog", "", "SQPG", "", "", "", "", false},
    {35, {5, 1, 8}, "SQU", "Sqlmp", "SQU", "SQU_RzComboBox_Catalog", "", "SQU", "", "", "", "", false},
    {36, {5, 1, 9}, "SQS", "Sqlmp", "SQS", "SQS_RzComboBox_Name", "SQS_RzPanel_Config", "SQS", "", "", "", "", false},
    {37, {5, 2}, "DE", "Files", "DE", "DE_RzComboBox_Name", "DE_RzPanel_Config", "DE", "", "", "", "", false},
    {38, {5, 3}, "DF", "Files", "DF", "", "DF_RzPanel_Config", "DF", "", "", "", "", false},
    {39, {5, 4}, "DO", "Files", "DO", "", "DO_RzPanel_Config", "DO", "", "", "", "", false},
    {40, {5, 5}, "FE", "Files", "FE", "", "FE_RzPanel_Config", "FE", "", "", "", "", false},
    {41, {6, 0}, "EM", "Ems", "", "", "", "", "", "", "", "", false},
    {42, {6, 1, 0}, "SS", "SubSysLists", "SS", "SS_Button_Clear", "", "SS", "", "", "", "", false},
    {43, {6, 1, 1}, "SC", "SubSysLists", "SC", "SC_Button_Clear", "", "", "", "", "", "", false},
    {44, {6, 1, 2}, "SD", "SubSysLists", "SD", "SD_Button_Clear", "", "SD", "", "", "", "", false},
    {45, {6, 1, 3}, "SJ", "SubSysLists", "SJ", "SJ_Button_Clear", "", "SJ", "", "", "", "", false},
    {46, {6, 1, 4}, "SL", "SubSysLists", "SL", "SL_Button_Clear", "", "SL", "", "", "", "", false},
    {47, {6, 1, 5}, "SP", "SubSysLists", "SP", "SP_Button_Clear", "", "SP", "", "", "", "", false},
    {48, {6, 1, 6}, "SV", "SpoolJobs", "", "SV_Button_Clear", "", "", "", "", "", "", false},
    {49, {6, 2, 0}, "TPI", "SubSysLists", "TPI", "TPI_RzComboBox_Process", "", "TPI", "", "", "", "", false},
    {50, {6, 2, 1}, "TPS", "SubSysLists", "TPS", "TPS_RzComboBox_Process", "", "TPS", "", "", "", "", false},
    {51, {6, 2, 2}, "TSI", "SubSysLists", "TSI", "TSI_Button_Clear", "", "TSI", "", "", "", "", false},
    {52, {6, 2, 3}, "TR", "SubSysLists", "TR", "TR_Button_Clear", "", "TR", "", "", "", "", false},
    {53, {6, 3, 0}, "OC", "Oss", "", "", "", "OC", "", "", "", "", false},
    {54, {6, 3, 2}, "ON", "Oss", "", "", "", "ON", "", "", "", "", false},
    {55, {6, 3, 1}, "OCH", "Oss", "", "", "", "", "", "", "", "", false},
    {56, {6, 3, 3}, "OCN", "Oss", "", "", "", "", "", "", "", "", false},
    {57, {6, 3, 4}, "VT", "Vt100", "", "", "", "", "", "", "", "", false},
    {58, {6, 4, 0}, "ED", "ExpandDiagram", kExpandGrids, "", "ED_RzPanel_ChangeSys ED_RzPanel_Config EDD_RzPanel_Detail", "", "", "ED_Button_PrintConfig ED_RzButton_Save ED_SpeedButton_State ED_SpeedButton_Bytes ED_SpeedButton_Frames ED_SpeedButton_None", "", "", false},
    {59, {6, 4, 1}, "", "ExpandDiagram", kExpandGrids, "", "", "EDS EDP EDL EDMC", "", "", "", "", false},
    {60, {6, 4, 2}, "EO", "Expand", kExpandGrids, "", "", "", "", "", "", "", false},
    {61, {6, 4, 3, 0}, "EPD", "ExpandDetail", kExpandGrids, "", "", "", "", "", "", "", false},
    {62, {6, 4, 3, 1}, "EPI", "Expand", kExpandGrids, "", "", "EPI", "", "", "", "", false},
    {63, {6, 4, 3, 2}, "EPS", "Expand", kExpandGrids, "", "", "EPS", "", "", "", "", false},
    {64, {6, 4, 3, 3}, "EPT", "Expand", kExpandGrids, "", "", "EPT", "", "", "", "", false},
    {65, {6, 4, 4, 0}, "ELD", "ExpandDetail", kExpandGrids, "", "", "", "", "", "", "", false},
    {66, {6, 4, 4, 1}, "ELI", "Expand", kExpandGrids, "", "", "ELI_ATM ELI_CSM ELI_NAM ELI_TCP", "", "", "", "", false},
    {67, {6, 4, 4, 2}, "ELS", "Expand", kExpandGrids, "", "", "ELS", "", "", "", "", false},
    {68, {6, 4, 4, 3}, "ELT", "Expand", kExpandGrids, "", "", "ELT_ATM ELT_CSM ELT_NAM ELT_NCSM ELT_TCP", "", "", "", "", false},
    {69, {6, 4, 5}, "EN", "Expand", kExpandGrids, "", "", "", "", "", "", "", false},
    {70, {6, 4, 6}, "EZ", "Expand", kExpandGrids, "", "", "", "", "", "", "", false},
    {71, {7, 0}, "H1", "HistoryChart", "", "", "H1_RzPanel_Config", "", "", "", "", "", false},
    {72, {7, 1}, "HD", "HistoryDetail", "HD", "", "HD_RzPanel_Config", "HD", "", "", "", "HD_RzSpinEdit_CPU", false},
    {73, {7, 2}, "HC", "History", "HC", "", "HC_RzPanel_Config", "HC", "", "", "", "", false},
    {74, {7, 3}, "HP", "HistoryProcess", "HP", "", "HP_RzPanel_Config", "HP", "", "", "", "", false},
    {75, {7, 4}, "HOC", "History", "HOC", "", "HOC_RzPanel_Config", "HOC", "", "", "", "", false},
    {76, {7, 5}, "HON", "History", "HON", "", "HON_RzPanel_Config", "HON", "", "", "", "", false},
    {77, {7, 6}, "HS", "HistoryStartStop", "", "", "HS_RzPanel_Config", "", "", "", "", "", false},
    {78, {7, 7}, "HE", "HistoryExport", "", "", "HE_RzPanel_Script", "", "", "", "", "HE_RzSpinEdit_ExportCPU HE_RzSpinEdit_CPUNbr", false},
    {79, {8, 0}, "AA", "Alarms", "AA", "", kAlarmPanels, "AA", "", "", "", "", false},
    {80, {8, 1}, "AL", "Alarms", "", "", kAlarmPanels, "AL", "", "", "", "", false},
    {81, {8, 2}, "LF", "AlarmLog", "", "", kAlarmPanels, "LF", "", "", "", "", false},
    {82, {9, 0}, "C", "ConfigStatus", "", "C_Button_ExportInfo", "", "", "Main_Panel_Status", "", "", "", false},
    {84, {9, 1}, "", "ConfigSettings", "", "", "", "", "Main_Panel_Status", "", "", "", false},
    {83, {9, 2}, "", "ConfigSystems", "", "C_Edit_Collector_Addr", "", "", "C_RzPanel_ChangeName C_RzPanel_ConfirmName", "", "", "", false},
    {85, {9, 3}, "", "ConfigTrace", "", "", "", "", "C_RzPanel_ExportTraceLog C_RzPanel_Decode", "", "", "", false},
    {86, {9, 4}, "", "Configuration", "", "C_Edit_Base10", "", "", "C_Panel_Sort", "", "", "", false},
    {87, {9, 5}, "CER", "Configuration", "CER", "-", "", "", "Main_Panel_Status", "", "", "", false},
};
// clang-format on
#undef kExpandGrids

const KavoPage* KavoPageOf(int page) {
  for (const KavoPage& p : kKavoPages)
    if (p.Nbr == page) return &p;
  return nullptr;
}
