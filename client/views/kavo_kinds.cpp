#include "client/views/kavo_kinds.h"

#include <algorithm>
#include <set>

#include "client/views/kavo_ftp_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

KavoColumnRow Col(int col, const char* header, unsigned char sf, T_Align align, int format, const char* hint,
                  const WIRE_FIELD* field = nullptr, KavoShown shown = KavoShown::Raw) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  c.Align = align;
  c.Format = format;
  c.Hint = hint;
  if (field) {
    c.Offset = field->offset;
    c.Width = field->width;
    c.Shown = shown;
  }
  return c;
}

// CPU information: one row per CPU from its stored CPU entity reply.
KavoKindRow CpuInfoKind() {
  KavoKindRow k;
  k.Code = "CI";
  k.Frames = "CI_KavoGrid";
  k.Page = 10;
  k.TabSheet = "Cpus_TabSheet_CI";
  k.GridHeight = 352;
  k.GridWidth = 770;
  k.PanelTop = k.PanelHeight = 0;
  k.ColCount = 18;
  k.FixedCols = 1;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = false;
  k.DisplayCounts = false;
  k.Title = "CPU Info";
  k.RecordSize = L202::LENGTH;
  k.ReplyCode = L202::CODE;
  k.GrowStep = 16;
  k.DesignTime = true;
  k.RowCounts = false;
  using namespace L202;
  k.Columns = {
      Col(0, "CPU", 0, al_Center, 1, "CPU number"),
      Col(1, "Name", 0, al_Left, 1, "CPU Name", &CPU_NAME),
      Col(2, "CPU Type", 0, al_Right, 3, "CPU Type number", &TYPE_NUMBER),
      Col(3, "CPU Model", 0, al_Right, 3, "CPU Model number", &MODEL_NUMBER),
      Col(4, "Mem Page Size", 0, al_Right, 4, "Memory Page Size", &PAGE_SIZE),
      Col(5, "System Loads", 0, al_Right, 4, "System Loads\n Number of times system has been loaded", &LOADS),
      Col(6, "Time since Load", 0, al_Right, 1, "Amount of time since last CPU Load\n (days hh:mm:ss)", &UP_TIME),
      Col(7, "Busy since Load", 0, al_Right, 1, "Amount of  Busy time since last CPU Load\n (days hh:mm:ss)",
          &BUSY_TIME),
      Col(8, "Idle since Load", 0, al_Right, 1, "Amount of  Idle time since last CPU Load\n (days hh:mm:ss)",
          &IDLE_TIME),
      Col(9, "Interupt since load", 0, al_Right, 1,
          "Amount of  Interupt time since last CPU Load\n (days hh:mm:ss)", &INTERRUPT_TIME),
      Col(10, "BreakPoints", 0, al_Right, 4,
          "Number of Breakpoints or pauses\n placed in a running process by the System Debugger Inspect",
          &BREAKPOINTS),
      Col(11, "Clock Resolution", 0, al_Right, 3, "Resolution of system clock", &CLOCK_RESOLUTION),
      Col(12, "Max clock adjust rate", 0, al_Right, 3,
          "Max clock adjust rate\n Maximum rate, in nano-secs, the system clock can be adjusted", &CLOCK_ADJUSTMENT),
      Col(13, "Max clock drift", 0, al_Right, 3,
          "Max clock drift\n Maximum rate, in nano-secs, the system clock can drift", &CLOCK_DRIFT),
      Col(14, "Clock Set", 0, al_Center, 4, "Number of times the clock has been set", &CLOCK_SETS),
      Col(15, "Clock Time", 0, al_Center, 12,
          "CPU Clock Time\n Current system time LCT when data was collected\n (should be fairly similar value in all "
          "cpus)\n (hh:mm:ss.mmmuuu)",
          &SAMPLE_TIME, KavoShown::TimeExact20),
      Col(16, "Time CPU last loaded", 0, al_Center, 8, "Date/Time CPU was loaded", &LOAD_TIME,
          KavoShown::DateTime20),
      Col(17, "CPU Legal Name", 0, al_Left, 1, "CPU Legal Name", &LEGAL_NAME),
  };
  return k;
}

// The error lookup table of the configuration page (rows from the error files).
KavoKindRow ErrorKind() {
  KavoKindRow k;
  k.Code = "CER";
  k.Frames = "CER_KavoGrid";
  k.Page = 87;
  k.TabSheet = "Config_TabSheet_Ref_Errors";
  k.GridHeight = 313;
  k.GridWidth = 760;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  k.ColCount = 4;
  k.FixedCols = 1;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = false;
  k.DisplayCounts = false;
  k.Title = "Errors";
  k.Handlers = false;
  k.Columns = {
      Col(0, "S/U", 5, al_Center, 1,
          "System or User Error\n\n types of \"Usr\" can be altered by Left-clicking on the Err/Key value"),
      Col(1, "Err/Key", 5, al_Center, 1,
          "Error Number or KeyWord\n\n if the S/U type is \"Usr\" can be altered by Left-clicking on the Err/Key "
          "value"),
      Col(2, "System", 5, al_Center, 1, "System"),
      Col(3, "Error Text", 5, al_Left, 1, "Descriptive Text"),
  };
  return k;
}

std::vector<KavoKindRow>& Rows() {
  static std::vector<KavoKindRow> rows = [] {
    std::vector<KavoKindRow> r{CpuInfoKind(), ErrorKind()};
    for (KavoKindRow& k : KavoFtpKindRows()) r.push_back(std::move(k));
#ifdef KAVO_TEST_HOOKS
    // Test builds refuse an unsound kind row at start-up.
    for (const KavoKindRow& k : r)
      if (QStringList faults = KavoCheckKindRow(k); !faults.isEmpty())
        qFatal("kind row %s: %s", k.Code, qPrintable(faults.join("; ")));
#endif
    return r;
  }();
  return rows;
}

}  // namespace

const std::vector<KavoKindRow>& KavoKindRows() { return Rows(); }

const KavoKindRow* KavoKindOf(const QString& code) {
  for (const KavoKindRow& k : Rows())
    if (code == k.Code) return &k;
  const QString frame = code + "_KavoGrid";
  for (const KavoKindRow& k : Rows())
    if (QString(k.Frames).split(' ', Qt::SkipEmptyParts).contains(frame)) return &k;
  return nullptr;
}

const KavoKindRow* KavoKindOfFrame(const QString& frame) {
  return KavoKindOf(frame.endsWith("_KavoGrid") ? frame.chopped(9) : frame);
}

void KavoAddKindRow(KavoKindRow row) {
  KavoRemoveKindRow(row.Code);
  Rows().push_back(std::move(row));
}

void KavoRemoveKindRow(const QString& code) {
  auto& r = Rows();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const KavoKindRow& k) { return code == k.Code; }), r.end());
}

QStringList KavoCheckKindRow(const KavoKindRow& k) {
  QStringList f;
  if (int(k.Columns.size()) != k.ColCount)
    f << QString("%1 column rows for ColCount %2").arg(k.Columns.size()).arg(k.ColCount);
  for (size_t i = 0; i < k.Columns.size(); ++i) {
    const KavoColumnRow& c = k.Columns[i];
    if (c.Col != int(i)) f << QString("column row %1 defines column %2").arg(i).arg(c.Col);
    auto outside = [&](int off, int w) { return off >= 0 && (w <= 0 || off + w > k.RecordSize); };
    if ((c.Shown != KavoShown::None && outside(c.Offset, c.Width)) || (c.TwoValued && outside(c.SecOffset, c.SecWidth)))
      f << QString("column %1 lies outside the %2-byte record").arg(c.Col).arg(k.RecordSize);
  }
  if (k.FixedCols > k.ColCount) f << "more fixed columns than columns";
  return f;
}

// ------------------------------------------------------------ row-load handlers

const std::vector<KavoLoadRowHandler>& KavoLoadRowHandlers() {
  // clang-format off
  static const std::vector<KavoLoadRowHandler> h = {
    {"KavoGrid_AA_LoadRow", "TFrAlarms", "UT_KavoGrid_AA_LoadRow", false},
    {"KavoGrid_AL_LoadRow", "TFrAlarms", "UT_KavoGrid_AL_LoadRow", false},
    {"KavoGrid_AP_LoadRow", "TFrProcesses", "UT_KavoGrid_AP_LoadRow", true},
    {"KavoGrid_CI_LoadRow", "TFrCpus", "UT_KavoGrid_CI_LoadRow", false},
    {"KavoGrid_DE_LoadRow", "TFrFiles", "UT_KavoGrid_DE_LoadRow", true},
    {"KavoGrid_DF_LoadRow", "TFrFiles", "UT_KavoGrid_DF_LoadRow", true},
    {"KavoGrid_DO_LoadRow", "TFrFiles", "UT_KavoGrid_DO_LoadRow", true},
    {"KavoGrid_EDL_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDL_LoadRow", false},
    {"KavoGrid_EDL2_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDL2_LoadRow", false},
    {"KavoGrid_EDMC_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDMC_LoadRow", false},
    {"KavoGrid_EDP_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDP_LoadRow", false},
    {"KavoGrid_EDP2_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDP2_LoadRow", false},
    {"KavoGrid_EDS_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDS_LoadRow", false},
    {"KavoGrid_ELI_ATM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_ATM_LoadRow", false},
    {"KavoGrid_ELI_CSM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_CSM_LoadRow", false},
    {"KavoGrid_ELI_NAM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_NAM_LoadRow", false},
    {"KavoGrid_ELI_TCPIP_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_TCP_LoadRow", false},
    {"KavoGrid_ELS_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELS_LoadRow", false},
    {"KavoGrid_ELT_ATM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_ATM_LoadRow", false},
    {"KavoGrid_ELT_CSM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_CSM_LoadRow", false},
    {"KavoGrid_ELT_NAM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_NAM_LoadRow", false},
    {"KavoGrid_ELT_NCSM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_NCSM_LoadRow", false},
    {"KavoGrid_ELT_TCPIP_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_TCP_LoadRow", false},
    {"KavoGrid_EPI_LoadRow", "TFrSubSystems", "UT_KavoGrid_EPI_LoadRow", false},
    {"KavoGrid_EPS_LoadRow", "TFrSubSystems", "UT_KavoGrid_EPS_LoadRow", false},
    {"KavoGrid_EPT_LoadRow", "TFrSubSystems", "UT_KavoGrid_EPT_LoadRow", false},
    {"KavoGrid_FC_LoadRow", "TFrFiles", "UT_KavoGrid_FC_LoadRow", false},
    {"KavoGrid_FDA_LoadRow", "TFrFiles", "UT_KavoGrid_FDA_LoadRow", false},
    {"KavoGrid_FDAF_LoadRow", "TFrFiles", "UT_KavoGrid_FDAF_LoadRow", false},
    {"KavoGrid_FDF_LoadRow", "TFrFiles", "UT_KavoGrid_FF_LoadRow", true},
    {"KavoGrid_FDP_LoadRow", "TFrFiles", "UT_KavoGrid_FDP_LoadRow", false},
    {"KavoGrid_FE_LoadRow", "TFrFiles", "UT_KavoGrid_FE_LoadRow", true},
    {"KavoGrid_FF_LoadRow", "TFrFiles", "UT_KavoGrid_FF_LoadRow", true},
    {"KavoGrid_FO_LoadRow", "TFrFiles", "UT_KavoGrid_FO_LoadRow", true},
    {"KavoGrid_FS_LoadRow", "TFrFiles", "UT_KavoGrid_FS_LoadRow", false},
    {"KavoGrid_FTPNS_LoadRow", "TFrSystems", "UT_KavoGrid_FTPNS_LoadRow", false},
    {"KavoGrid_FTPOS_LoadRow", "TFrSystems", "UT_KavoGrid_FTPOS_LoadRow", false},
    {"KavoGrid_FTPPC_LoadRow", "TFrSystems", "UT_KavoGrid_FTPPC_LoadRow", false},
    {"KavoGrid_FV_LoadRow", "TFrFiles", "UT_KavoGrid_FV_LoadRow", false},
    {"KavoGrid_HC_LoadRow", "TFrHistory", "UT_KavoGrid_HC_LoadRow", false},
    {"KavoGrid_HD_LoadRow", "TFrHistory", "UT_KavoGrid_HP_LoadRow", false},
    {"KavoGrid_HOC_LoadRow", "TFrHistory", "UT_KavoGrid_OC_LoadRow", false},
    {"KavoGrid_HON_LoadRow", "TFrHistory", "UT_KavoGrid_ON_LoadRow", false},
    {"KavoGrid_HP_LoadRow", "TFrHistory", "UT_KavoGrid_HP_LoadRow", false},
    {"KavoGrid_LF_LoadRow", "TFrAlarms", "UT_KavoGrid_LF_LoadRow", false},
    {"KavoGrid_MPDE_LoadRow", "TFrProcesses", "UT_KavoGrid_DE2_LoadRow", false},
    {"KavoGrid_MPDO_LoadRow", "TFrProcesses", "UT_KavoGrid_DO2_LoadRow", false},
    {"KavoGrid_MPFE_LoadRow", "TFrProcesses", "UT_KavoGrid_FE2_LoadRow", false},
    {"KavoGrid_MPFE2_LoadRow", "TFrProcesses", "UT_KavoGrid_FE2_LoadRow", false},
    {"KavoGrid_MPSFE_LoadRow", "TFrProcesses", "UT_KavoGrid_FE2_LoadRow", false},
    {"KavoGrid_MPSQS_LoadRow", "TFrProcesses", "UT_KavoGrid_SQS_LoadRow", false},
    {"KavoGrid_OC_LoadRow", "TFrSubSystems", "UT_KavoGrid_OC_LoadRow", false},
    {"KavoGrid_ON_LoadRow", "TFrSubSystems", "UT_KavoGrid_ON_LoadRow", false},
    {"KavoGrid_PE_LoadRow", "TFrProcesses", "UT_KavoGrid_PE_LoadRow", true},
    {"KavoGrid_SC_LoadRow", "TFrSubSystems", "UT_KavoGrid_SC_LoadRow", false},
    {"KavoGrid_SD_LoadRow", "TFrSubSystems", "UT_KavoGrid_SD_LoadRow", false},
    {"KavoGrid_SJ_LoadRow", "TFrSubSystems", "UT_KavoGrid_SJ_LoadRow", true},
    {"KavoGrid_SL_LoadRow", "TFrSubSystems", "UT_KavoGrid_SL_LoadRow", false},
    {"KavoGrid_SP_LoadRow", "TFrSubSystems", "UT_KavoGrid_SP_LoadRow", false},
    {"KavoGrid_SQB_LoadRow", "TFrFiles", "UT_KavoGrid_SQB_LoadRow", false},
    {"KavoGrid_SQCS_LoadRow", "TFrFiles", "UT_KavoGrid_SQCS_LoadRow", false},
    {"KavoGrid_SQCU_LoadRow", "TFrFiles", "UT_KavoGrid_SQCU_LoadRow", false},
    {"KavoGrid_SQF_LoadRow", "TFrFiles", "UT_KavoGrid_SQF_LoadRow", false},
    {"KavoGrid_SQI_LoadRow", "TFrFiles", "UT_KavoGrid_SQI_LoadRow", false},
    {"KavoGrid_SQP_LoadRow", "TFrFiles", "UT_KavoGrid_SQP_LoadRow", false},
    {"KavoGrid_SQPG_LoadRow", "TFrFiles", "UT_KavoGrid_SQPG_LoadRow", false},
    {"KavoGrid_SQS_LoadRow", "TFrFiles", "UT_KavoGrid_SQS_LoadRow", false},
    {"KavoGrid_SQT_LoadRow", "TFrFiles", "UT_KavoGrid_SQT_LoadRow", false},
    {"KavoGrid_SQTDB_LoadRow", "TFrFiles", "UT_KavoGrid_SQB_LoadRow", false},
    {"KavoGrid_SQTDI_LoadRow", "TFrFiles", "UT_KavoGrid_SQI_LoadRow", false},
    {"KavoGrid_SQTDP_LoadRow", "TFrFiles", "UT_KavoGrid_SQP_LoadRow", false},
    {"KavoGrid_SQTDT_LoadRow", "TFrFiles", "UT_KavoGrid_SQT_LoadRow", false},
    {"KavoGrid_SQTDU_LoadRow", "TFrFiles", "UT_KavoGrid_SQU_LoadRow", true},
    {"KavoGrid_SQU_LoadRow", "TFrFiles", "UT_KavoGrid_SQU_LoadRow", true},
    {"KavoGrid_SS_LoadRow", "TFrSubSystems", "UT_KavoGrid_SS_LoadRow", false},
    {"KavoGrid_TPI_LoadRow", "TFrSubSystems", "UT_KavoGrid_TPI_LoadRow", false},
    {"KavoGrid_TPS_LoadRow", "TFrSubSystems", "UT_KavoGrid_TPS_LoadRow", true},
    {"KavoGrid_TR_LoadRow", "TFrSubSystems", "UT_KavoGrid_TR_LoadRow", false},
    {"KavoGrid_TSI_LoadRow", "TFrSubSystems", "UT_KavoGrid_TSI_LoadRow", false},
  };
  // clang-format on
  return h;
}

QString KavoKindInName(const char* name) {
  QString n = name;
  if (n.startsWith("UT_")) n.remove(0, 3);
  if (n.startsWith("KavoGrid_")) n.remove(0, 9);
  if (n.endsWith("_LoadRow")) n.chop(8);
  return n;
}

QString KavoDecoderKind(const KavoLoadRowHandler& h) { return KavoKindInName(h.Decoder); }

const KavoLoadRowHandler* KavoLoadRowHandlerOf(const QString& kind) {
  for (const KavoLoadRowHandler& h : KavoLoadRowHandlers()) {
    const QString k = KavoKindInName(h.Handler);
    if (k == kind || QString(k).replace("TCPIP", "TCP") == kind) return &h;
  }
  return nullptr;
}
