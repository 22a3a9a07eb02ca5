// The SQL/MP screen family: its screens made on their sheets, the statement
// list screen, and the page hooks and drill-downs that route to them.
#include "client/screens/kavo_sqlmp_screens.h"
#include "client/screens/kavo_sqlmp_parts.h"

using namespace kavo_sqlmp_parts;

// ------------------------------------------------------------ the family

namespace {
const char kSqsHint[] =
    "List of Processes to measure\nUse the Process Name button to set or get the list\nFormat: $proc1 ! $proc2 ! "
    "$proc3\nAdd extra space-separated objects with \"+\"\nExclude objects with \"-\"\nUp to 20 such signs can be "
    "used";
const KavoListScreenDef kSqsDef = {"SQS", "Statement", 36, 324, 644, "", false, 2162, "Process Name", kSqsHint,
                                   "SQL Statement Config", "", "SQLMP_TabSheet_Statement", "", false};
}  // namespace

TKavoSqlmpScreens::TKavoSqlmpScreens(TForm_KAVO& form, TKavoFilesScreens* files, QObject* parent)
    : QObject(parent), F(form), Files(files) {
  setObjectName("KavoSqlmpScreens");
  // The SQL version request answers into panels of the window that show nothing.
  for (const char* n : {"Nil_Panel_Out", "Nil_Panel_Status"})
    if (!F.FindControl(n)) {
      auto* l = new QLabel(&F);
      l->setObjectName(n);
      l->hide();
      F.RegisterControl(l);
    }
  // The sheets' placeholder texts go; the screens fill the sheets.
  QStringList sheets{"SQLMP_TabSheet_TableDetail", kSqsDef.TabSheet};
  for (const KavoSqlmpScreenDef& d : KavoSqlmpScreenDefs()) sheets << d.TabSheet;
  for (const QString& sheet : sheets)
    if (QWidget* host = F.GridHost(sheet))
      for (QLabel* l : host->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) l->hide();
  for (const KavoSqlmpScreenDef& d : KavoSqlmpScreenDefs()) {
    auto s = std::make_unique<TKavoSqlmpScreen>(d, F, this);
    s->Create();
    screens_.push_back(std::move(s));
  }
  SQTD = new TKavoSqlTableDetail(F, this);
  sqs_ = std::make_unique<TKavoListScreen>(kSqsDef, F, this);
  SQS = sqs_.get();
  SQS->Create();
  WireSQS();
}

TKavoSqlmpScreens::~TKavoSqlmpScreens() = default;

TKavoSqlmpScreen* TKavoSqlmpScreens::Screen(const QString& code) const {
  for (const auto& s : screens_)
    if (code == s->Def.Code) return s.get();
  return nullptr;
}

void TKavoSqlmpScreens::Leave(int page) {
  if (page != 36) return;
  SQS->RzPanel_Config->hide();
  if (Files) {
    Files->NameEditor->Hide();
    Files->OSSPath_RzPanel->hide();
  }
}

void TKavoSqlmpScreens::Request(const QString& code) {
  if (TKavoSqlmpScreen* s = Screen(code)) s->Request();
  if (code == "SQTD") SQTD->Request_SQTDB();
  if (code == "SQS") SQS->Request();
}

void TKavoSqlmpScreens::Clear(const QString& code, const QStringList&) {
  if (TKavoSqlmpScreen* s = Screen(code)) s->Clear_Screen();
  if (code == "SQTD") SQTD->Clear_Screen_SQTD();
  if (code == "SQS") SQS->Clear_Screen();
}

void TKavoSqlmpScreens::DrillDown(const QString& member, const QStringList&) {
  // The combos hold the drill-down's names; the request takes them as the
  // Request button does.
  const QString code = member.mid(QString("Switch_Page_to_").size()).section('_', 0, 0);
  if (TKavoSqlmpScreen* s = Screen(code)) {
    if (s->RzComboBox_Type) s->RzComboBox_TypeChange();
    s->PrepareRequest();
    KavoStatusText(s->Panel_Status, QString(), false);
  } else if (code == "SQTD") {
    if (!SQTD->TakeNames()) SQTD->Name.clear();
    SQTD->SQTD_ScrollBox->verticalScrollBar()->setValue(0);
  } else if (code == "SQS") {
    SQS->PrepareRequest();
  }
}

void TKavoSqlmpScreens::WireSQS() {
  TKavoListScreen& s = *SQS;
  // The automation hook reads the measurements shown so far ("get SQS_Screen kavoDisplays").
  s.setProperty("kavoDisplays", 0);
  connect(&s, &TKavoListScreen::DisplayDone, &s, [&s] { s.setProperty("kavoDisplays", s.Displays); });
  s.RzComboBox_Name->setMaxVisibleItems(10);
  s.RzButton_Name->setToolTip("Set/Get List of Processes to measure");
  s.CheckBox_Rated->setToolTip("When checked will display Values Rates in nbr/second");
  s.Button_Config->setToolTip("Display the Config panel");
  s.RzPanel_Config->setToolTip("Get all Records or limited subset");
  if (Files) {
    s.OpenNameEditor = [this](TKavoListScreen& x) { Files->NameEditor->Open(x); };
    s.HideNameEditor = [this] { Files->NameEditor->Hide(); };
  }
  // An empty process list does nothing.
  s.RefuseRequest = [&s] { return s.RzComboBox_Name->currentText().trimmed().isEmpty(); };
  // The Rated box and the Config panel keep their state through a clear.
  auto rated = std::make_shared<bool>(true);
  s.OnClearStart = [&s, rated] { *rated = s.CheckBox_Rated->isChecked(); };
  s.AfterClear = [&s, rated] { s.CheckBox_Rated->setChecked(*rated); };
  // The end of a measurement sets the button back to "Request" while the
  // slot goes on refreshing: the status line says so.
  auto note = [this, &s] {
    if (s.Ctrl().State != 0 || F.Session().MsgCtrl().SlotIndex(s.Ctrl().Id) < 0) return QString();
    QString n = QString(" - refreshing every %1 seconds, Clear stops it").arg(F.Settings.RefreshMs / 1000.0);
    if (s.Name.size() > 400) n += " - the process list was cut to its first 400 characters";
    return n;
  };
  s.StatusNote = note;
  s.AfterEndBlock = [&s, note] {
    s.Connect_Button_State(0);
    s.Panel_Status->setText(s.Panel_Status->text() + note());
  };
  s.HintRules = {
      {0, "HANDPOINTLR",
       "Process %N\n\nLeft-click to display Process Detail for this Process\nRight-click to display Action Menu"},
      {26, "HANDPOINTL", "Process %N\n\nLeft-click to display Fully expanded Path Name"},
  };
  QAction* a = s.PopupMenu->addAction("Process Detail Screen");
  a->setObjectName("SQS_PopupItem_ProcessEntityScreen");
  F.RegisterControl(a);
  connect(a, &QAction::triggered, this,
          [this, &s] { F.Switch_Page("Switch_Page_to_MP", s.CellText(TKavoListScreen::Popup_Row, 0)); });
  s.OnCellPress = [this, &s, a](Qt::MouseButton b, int col, int row) {
    if (b == Qt::LeftButton) {
      if (col == 0) F.Switch_Page("Switch_Page_to_MP", s.CellText(row, 0));
      if (col == 26 && Files) Files->Show_OSSPath(s, row, 26, 22, 28);
      return true;
    }
    TKavoListScreen::Popup_Row = row;
    a->setText(s.CellText(row, 0) + " - Process Detail Screen");
    s.PopupMenu->popup(QCursor::pos());
    return true;
  };
}

TKavoSqlmpScreens* KavoSqlmpScreens_Install(TForm_KAVO& f, TKavoFilesScreens* files) {
  auto* s = new TKavoSqlmpScreens(f, files, &f);
  f.InstallScreen("Sqlmp", s);
  return s;
}
