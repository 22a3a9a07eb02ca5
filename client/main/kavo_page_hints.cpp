// The explanations the client gives of itself: the long hints set once at
// start-up (Load_Hints) and the page hint panel above the "?" panel, with its
// hover and click modes.
#include "client/main/kavo_page_hints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <cmath>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_header.h"
#include "client/main/kavo_version.h"

namespace {

// Drives the page help of the main window and gives its controls their long tool tips. The
// constructor takes over or builds the "?" label and the hint panel, then puts this object as
// event filter on the label and on its host. Mouse events on the label pass through eventFilter to
// the enter, leave and click handlers, which ask ClickMode() whether they apply. Show_Page_Hint
// looks up the form's current page in the hint table, fills the panel and sizes it to the text.
// Load_Hints is separate: it runs once and finds its controls by name, so they must exist by then.
int R(double v) { return int(std::lround(v)); }

// Both colour roles are needed: the frame paints its background with Window, while the memo and
// the list paint their viewports with Base. Without autoFillBackground a plain frame would let
// what lies under it show through.
void Yellow(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(255, 255, 183));
  p.setColor(QPalette::Base, QColor(255, 255, 183));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

}  // namespace

// The form is the QObject parent, so it deletes this object, and f_ stays valid as long as the
// object lives. The form's controls should be in place before this runs, because existing ones are
// looked up by name and the host is chosen once, here.
TKavoPageHints::TKavoPageHints(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoPageHints");
  form.PageHints = this;
  // The "?" label and the hint panel share this one parent. Show_Page_Hint relies on that when it
  // uses the label's bottom edge as a coordinate for the panel.
  QWidget* host = form.centralWidget() ? form.centralWidget() : &form;
  Main_RzPanel_HintDisplay = form.C<QLabel>("Main_RzPanel_HintDisplay");
  if (!Main_RzPanel_HintDisplay) Main_RzPanel_HintDisplay = new QLabel;
  // Giving a widget a new parent hides it, even if it was visible before. That is why the label,
  // the X button and the memo are each shown explicitly afterwards.
  Main_RzPanel_HintDisplay->setParent(host);
  Main_RzPanel_HintDisplay->setText("?");
  Main_RzPanel_HintDisplay->setFrameShape(QFrame::NoFrame);
  Main_RzPanel_HintDisplay->setAlignment(Qt::AlignCenter);
  QFont bold = Main_RzPanel_HintDisplay->font();
  bold.setBold(true);
  Main_RzPanel_HintDisplay->setFont(bold);
  Main_RzPanel_HintDisplay->setToolTip(QString());
  Main_RzPanel_HintDisplay->show();
  // A QLabel has no signals for hover or click, so these events are caught in eventFilter.
  Main_RzPanel_HintDisplay->installEventFilter(this);

  // deleteLater() waits for the event loop, so the old panel still exists while its successor of
  // the same name is built. From here on the code uses the member pointer and not the name.
  if (QObject* old = form.FindControl("Main_RzPanel_Hint")) old->deleteLater();
  Main_RzPanel_Hint = new QFrame(host);
  Main_RzPanel_Hint->setObjectName("Main_RzPanel_Hint");
  Main_RzPanel_Hint->setFrameShape(QFrame::Panel);
  Main_RzPanel_Hint->setFrameShadow(QFrame::Raised);
  Main_RzPanel_Hint->setLineWidth(2);
  Main_Label_HintCaption = new QLabel(Main_RzPanel_Hint);
  Main_Label_HintCaption->setObjectName("Main_Label_HintCaption");
  Main_Label_HintCaption->setTextFormat(Qt::PlainText);
  Main_Label_HintCaption->setFont(bold);
  Main_RzButton_HelpExit = form.C<QPushButton>("Main_RzButton_HelpExit");
  if (!Main_RzButton_HelpExit) Main_RzButton_HelpExit = new QPushButton;
  Main_RzButton_HelpExit->setParent(Main_RzPanel_Hint);
  Main_RzButton_HelpExit->setText("X");
  Main_RzButton_HelpExit->setToolTip("Click to Close ");
  Main_RzButton_HelpExit->show();
  Main_RzMemo_Hint = form.C<QPlainTextEdit>("Main_RzMemo_Hint");
  if (!Main_RzMemo_Hint) Main_RzMemo_Hint = new QPlainTextEdit;
  Main_RzMemo_Hint->setParent(Main_RzPanel_Hint);
  Main_RzMemo_Hint->setReadOnly(true);
  // Without wrapping, one text line is one block and one visible row, which is what Show_Page_Hint
  // counts to get the memo's height. The scroll bars can stay off for the same reason. A line
  // wider than the panel is cut at the edge, so long texts are broken by hand in the table.
  Main_RzMemo_Hint->setLineWrapMode(QPlainTextEdit::NoWrap);
  Main_RzMemo_Hint->setFrameShape(QFrame::NoFrame);
  Main_RzMemo_Hint->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Main_RzMemo_Hint->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Main_RzMemo_Hint->document()->setDocumentMargin(1);
  Main_RzMemo_Hint->show();
  if (QObject* old = form.FindControl("Main_RzListView_Hint")) old->deleteLater();
  Main_RzListView_Hint = new QTreeWidget(Main_RzPanel_Hint);
  Main_RzListView_Hint->setObjectName("Main_RzListView_Hint");
  Main_RzListView_Hint->setColumnCount(3);
  Main_RzListView_Hint->setHeaderLabels({"Screen Item", "Left-click Action", "Right-click Action"});
  Main_RzListView_Hint->setRootIsDecorated(false);
  Main_RzListView_Hint->setSelectionBehavior(QAbstractItemView::SelectRows);
  Main_RzListView_Hint->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Main_RzListView_Hint->header()->setSectionsClickable(false);
  Main_RzListView_Hint->setStyleSheet("QTreeWidget::item { border-bottom: 1px solid #c0c0c0; }");
  // These widths are starting values; Show_Page_Hint sets new ones from the width ratio whenever
  // the page has items.
  Main_RzListView_Hint->setColumnWidth(0, 257);
  Main_RzListView_Hint->setColumnWidth(1, 275);
  Main_RzListView_Hint->setColumnWidth(2, 200);
  Main_RzPanel_Hint->hide();
  // The three controls registered are those built anew above; the other three may have come from
  // the form itself.
  for (QObject* o : std::initializer_list<QObject*>{Main_RzPanel_Hint, Main_Label_HintCaption, Main_RzListView_Hint})
    form.RegisterControl(o);
  // Closing changes no mode. In hover mode the next entry of the mouse shows the panel again, in
  // click mode the next click does, because the click handler looks at the panel's real state.
  connect(Main_RzButton_HelpExit, &QPushButton::clicked, this, [this] { Main_RzPanel_Hint->hide(); });
  // The check box may be absent; ClickMode() is then false and the panel works by hovering.
  // Toggling it changes the label's tool tip but leaves an open panel as it is.
  if (QCheckBox* c = form.C_CheckBox_PageHelp)
    connect(c, &QCheckBox::toggled, this, [this] { UT_Set_PageHelp_Button(); });
  host->installEventFilter(this);
  Place();
  // The toggled signal comes only with a change, so the tool tip for the initial state has to be
  // set here.
  UT_Set_PageHelp_Button();
  // The hook: "hintenter" and "hintleave" move the mouse onto and off the
  // "?" panel; "hinttext <name> [<col> <row>]" tells a control's (or a plain
  // grid cell's) hint and "captiontext <name>" a button's caption, their
  // line breaks written as "\n".
  KavoAutomation::AddCommand("hintenter", [this](const QStringList&, QString* answer) {
    // sendEvent delivers at once and through eventFilter, so the panel has already changed when
    // "ok" is answered, and the event may live on the stack.
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(Main_RzPanel_HintDisplay, &e);
    *answer = "ok";
  });
  KavoAutomation::AddCommand("hintleave", [this](const QStringList&, QString* answer) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(Main_RzPanel_HintDisplay, &e);
    *answer = "ok";
  });
  // Takes its text by value because replace() changes it in place. Carriage returns go first, then
  // each line feed becomes a backslash and an n, so an answer stays on one line. The commands
  // below capture this lambda by copy, since they outlive the constructor.
  auto escaped = [](QString t) { return t.replace("\r", "").replace("\n", "\\n"); };
  KavoAutomation::AddCommand("hinttext", [this, escaped](const QStringList& a, QString* answer) {
    QObject* o = a.size() > 1 ? f_.FindControl(a[1]) : nullptr;
    // Word 0 is the command itself, so four words mean name, column and row. The order is turned
    // round for item(): "hinttext MH_StringAlignGrid 0 1" reads item(1, 0). A cell without an item
    // answers "ok" with an empty text, and a grid named without a cell falls to the next branch
    // and tells its own tool tip.
    if (auto* g = qobject_cast<QTableWidget*>(o); g && a.size() == 4) {
      QTableWidgetItem* it = g->item(a[3].toInt(), a[2].toInt());
      *answer = "ok " + escaped(it ? it->toolTip() : QString());
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
      *answer = "ok " + escaped(w->toolTip());
    } else {
      *answer = "error no control";
    }
  });
  KavoAutomation::AddCommand("captiontext", [this, escaped](const QStringList& a, QString* answer) {
    auto* b = a.size() > 1 ? qobject_cast<QAbstractButton*>(f_.FindControl(a[1])) : nullptr;
    *answer = b ? "ok " + escaped(b->text()) : QString("error no button");
  });
}

TKavoPageHints* TKavoPageHints::Of(const TForm_KAVO& form) {
  return form.PageHints;
}

// Maps the status row's corner from its own parent into the host's coordinates, as the two may
// differ. With the fallback rectangle (274, 30, 0, 22) the label lands at x = 274 - 22 = 252 and y
// = 30 + (22 - 18) / 2 = 32, which leaves 4 pixels before the row. A resize of the host repeats
// this; code that moves the status row alone has to call it.
void TKavoPageHints::Place() {
  QWidget* host = Main_RzPanel_HintDisplay->parentWidget();
  if (!host) return;
  // In the title area, at the left end of its status row, where it lies
  // over no page's controls (the window leaves it that room).
  const QRect status = f_.Main_Panel_Status ? f_.Main_Panel_Status->geometry() : QRect(274, 30, 0, 22);
  const QPoint at = f_.Main_Panel_Status && f_.Main_Panel_Status->parentWidget()
                        ? f_.Main_Panel_Status->parentWidget()->mapTo(host, status.topLeft())
                        : status.topLeft();
  Main_RzPanel_HintDisplay->setGeometry(at.x() - kRoom, at.y() + (status.height() - 18) / 2, 18, 18);
  Main_RzPanel_HintDisplay->raise();
}

// Read from the check box at each call and not cached, so a toggle counts from the next mouse
// event on.
bool TKavoPageHints::ClickMode() const {
  return f_.C_CheckBox_PageHelp && f_.C_CheckBox_PageHelp->isChecked();
}

void TKavoPageHints::UT_Set_PageHelp_Button() {
  // In hover mode the tip is emptied, so that no tool tip pops up beside the panel.
  Main_RzPanel_HintDisplay->setToolTip(ClickMode() ? "Click to toggle Page Hint on/off" : QString());
}

void TKavoPageHints::Main_RzPanel_HintDisplayMouseEnter() {
  if (!ClickMode()) Show_Page_Hint();
}

void TKavoPageHints::Main_RzPanel_HintDisplayMouseLeave() {
  if (!ClickMode()) Main_RzPanel_Hint->hide();
}

void TKavoPageHints::Main_RzPanel_HintDisplayClick() {
  if (!ClickMode()) return;
  // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
  // the window is not shown, and a second click would then open the panel again instead of closing
  // it.
  if (!Main_RzPanel_Hint->isHidden())
    Main_RzPanel_Hint->hide();
  else
    Show_Page_Hint();
}

bool TKavoPageHints::eventFilter(QObject* o, QEvent* e) {
  if (o == Main_RzPanel_HintDisplay) {
    if (e->type() == QEvent::Enter) Main_RzPanel_HintDisplayMouseEnter();
    if (e->type() == QEvent::Leave) Main_RzPanel_HintDisplayMouseLeave();
    if (e->type() == QEvent::MouseButtonRelease) Main_RzPanel_HintDisplayClick();
  } else if (o == Main_RzPanel_HintDisplay->parentWidget() && e->type() == QEvent::Resize) {
    Place();
  }
  // False lets the event go on to its widget, so the label still gets its normal handling, such as
  // showing its tool tip.
  return false;
}

// Clears, fills, measures and places the panel from top to bottom, each part starting where the
// one above ends. The order matters: the heights come from the lines and items just loaded, and
// the panel is shown last, with its final geometry.
void TKavoPageHints::Show_Page_Hint() {
  Main_RzPanel_Hint->raise();
  Main_RzMemo_Hint->clear();
  Main_RzListView_Hint->clear();
  // A page without an entry leaves the memo and the list empty. The panel still opens, with room
  // for one memo line, because an empty document counts as one block.
  if (const KavoPageHint* h = KavoPageHintOf(f_.G_Current_Page)) {
    Main_Label_HintCaption->setText(" " + h->Title);
    Main_RzMemo_Hint->setPlainText(h->Lines.join('\n'));
    // The tree owns the items it is given as parent, and the clear() above deletes those of the
    // previous page.
    for (const KavoHintItem& it : h->Items)
      new QTreeWidgetItem(Main_RzListView_Hint, QStringList{it[0], it[1], it[2]});
  }
  QFont f8 = Main_RzMemo_Hint->font();
  // The heights below count 14 pixels a row whatever the window's ratio, so the font is put back
  // to 8 points at each show.
  f8.setPointSize(8);
  Main_RzMemo_Hint->setFont(f8);
  Main_RzListView_Hint->setFont(f8);
  const double hR = f_.G_Resizer_Height_Ratio, wR = f_.G_Resizer_Width_Ratio;
  const int width = R(kDesignWidth * wR);
  Main_Label_HintCaption->setGeometry(6, 3, width - 40, R(18 * hR));
  Main_RzButton_HelpExit->setGeometry(width - 26, 3, 22, R(18 * hR));
  const int lines = Main_RzMemo_Hint->document()->blockCount();
  const int memo_top = R(22 * hR);
  // With both ratios at 1, page 7 has 2 lines and 2 items: the memo starts at 22 and is 2 * 14 + 4
  // = 32 high, the list starts at 22 + 32 + 10 = 64 and is 2 * 14 + 26 = 54 high, and the panel
  // becomes 64 + 54 + 15 = 133.
  const int memo_h = 14 * lines + R(4 * hR);
  Main_RzMemo_Hint->setGeometry(4, memo_top, width - 8, memo_h);
  const int list_top = R(memo_top + memo_h + 10 * hR);
  const int rows = Main_RzListView_Hint->topLevelItemCount();
  int list_h = 0;
  if (rows > 0) {
    list_h = 14 * rows + R(26 * hR);
    Main_RzListView_Hint->setGeometry(4, list_top, width - 8, list_h);
    const int c1 = R(255 * wR), c2 = R(275 * wR);
    Main_RzListView_Hint->setColumnWidth(0, c1);
    Main_RzListView_Hint->setColumnWidth(1, c2);
    // The last column takes what is left: at ratio 1 the list is 742 wide, so 742 - 255 - 275 - 5
    // = 207.
    Main_RzListView_Hint->setColumnWidth(2, Main_RzListView_Hint->width() - c1 - c2 - 5);
    Main_RzListView_Hint->show();
  } else {
    Main_RzListView_Hint->setGeometry(4, list_top, width - 8, 0);
    Main_RzListView_Hint->hide();
  }
  const int panel_h = list_top + list_h + 15;
  // Below the "?" panel, 10 pixels between, and inside the window.
  const QWidget* host = Main_RzPanel_Hint->parentWidget();
  // QRect::bottom() is the last row inside the rectangle, hence the 1. A label at y 32 with height
  // 18 ends at 49, so the panel starts at 60.
  const int below = Main_RzPanel_HintDisplay->geometry().bottom() + 1 + 10;
  // A panel too tall for the room below moves up, but not above the host's top edge: in a host 600
  // high a panel of 580 starts at min(60, 20) = 20, and one taller than the host starts at 0.
  const int top = host ? std::max(0, std::min(below, host->height() - panel_h)) : below;
  Main_RzPanel_Hint->setGeometry(4, top, width, panel_h);
  Yellow(Main_RzPanel_Hint);
  Yellow(Main_RzMemo_Hint);
  Yellow(Main_RzListView_Hint);
  Main_RzPanel_Hint->show();
}

// The flag makes a second call do nothing, so controls or grid rows made after the first call get
// no hint from here. A name that finds no control of the right kind is skipped silently.
void TKavoPageHints::Load_Hints() {
  if (hints_loaded_) return;
  hints_loaded_ = true;
  auto hint = [this](const QString& name, const QString& text) {
    auto* w = qobject_cast<QWidget*>(f_.FindControl(name));
    if (!w) return;
    // A box with a drop-down history keeps its note on clearing the list.
    const bool history = w->property("kavoHistory").toBool();
    w->setToolTip(history ? text + "\n\n Right-click show menu to clear DropDown List" : text);
  };
  auto hints = [&](const QStringList& names, const QString& text) {
    for (const QString& n : names) hint(n, text);
  };
  // Takes the column before the row, the reverse of Qt's item() and setItem(). A cell outside the
  // grid is ignored. A cell without an item gets a new one, owned by the grid from then on;
  // setting a tip on an existing item leaves its text alone.
  auto cell = [this](const QString& grid, int col, int row, const QString& text, bool as_text) {
    auto* g = qobject_cast<QTableWidget*>(f_.FindControl(grid));
    if (!g || col >= g->columnCount() || row >= g->rowCount()) return;
    QTableWidgetItem* it = g->item(row, col);
    if (!it) {
      it = new QTableWidgetItem;
      g->setItem(row, col, it);
    }
    if (as_text)
      it->setText(text);
    else
      it->setToolTip(text);
  };
  // A grid that is not found counts 0 rows, so the loops over it do not run.
  auto rows = [this](const QString& grid) {
    auto* g = qobject_cast<QTableWidget*>(f_.FindControl(grid));
    return g ? g->rowCount() : 0;
  };
  auto cols = [this](const QString& grid) {
    auto* g = qobject_cast<QTableWidget*>(f_.FindControl(grid));
    return g ? g->columnCount() : 0;
  };
  // The format is copied into the tips here, so they keep the one in force at this call.
  const QString date_format = f_.G_Date_Format;
  hints({"Main_Image_Name", "Main_Chart_Top"}, KAVO_CLIENT_VERSION_DATED);
  hint("Main_Panel_Date",
       "Date on Monitored System\nDate Format " + date_format + "\nClick to toggle Calendar display");
  QString maker = "Greymarsh Systems\nTelephone: +1 555 0100\nFax: +1 555 0101\nE-mail: support@greymarsh.example\n"
                  "Web: www.greymarsh.example";
  if (f_.G_Log_Actions) maker += "\n\n" + f_.toolTip();
  hint("Main_Image_Greymarsh", maker);
  hint("Main_Panel_Picture", "Alarms have been detected\n  Left-click to go to Alarms Active screen\n  Right-click for Lunch");
  hint("Debug_Image_Button",
       "Red = Not Connected\nDark Green = Connected\nLite Green = Data being Transmitted/Received\n\nLeft-click here to "
       "display internal KAVO counters");
  hint("TZ_Image_Map", "Map to select approximate Timezone offsets\n Dark Gray countries add 30 minutes to offset");
  if (TKavoHeaderAids* h = TKavoHeaderAids::Of(f_); h && h->Main_Button_Print)
    hint("Main_Button_Print", h->Main_Button_Print->toolTip());
  cell("AS_StringAlignGrid", 0, 0, "If checked will probe this system for status and\n display this system on the Detail Screen",
       false);
  const std::pair<const char*, const char*> captions[] = {
      {"SO_SpeedButton_CpuBusy", "CPU\nBusy"}, {"SO_SpeedButton_CpuHist", "CPU\nHist"},
      {"SO_SpeedButton_CpuInfo", "CPU\nInfo"}, {"SO_SpeedButton_SnetIo", "Snet\nI/O"},
      {"SO_SpeedButton_TMF", "TMF\nRate"},     {"SO_SpeedButton_Mem", "Mem\nInfo"}};
  for (const auto& [n, c] : captions)
    if (auto* b = qobject_cast<QAbstractButton*>(f_.FindControl(n))) b->setText(c);
  hint("SO_Chart_CPU_Busy",
       "Chart of CPU busy\n\nLeft-click on bar to get Top processes in that cpu\nRight-click on background to send to "
       "Clipboard");
  hint("SO_Chart_BusyHist",
       "Chart of CPU busy History\n (This Chart is built by the Client so it will\n  restart every time a new "
       "connection is made)\n\nLeft-click on line to get detail\nRight-click on background to send to Clipboard");
  hint("SO_Chart_SNet",
       "Number of Read Requests issued\n\nLeft-click on bar to get detail\nRight-click on background to send to "
       "Clipboard");
  hint("SO_Panel_State",
       "TMF system state\n\n Percentage of Audit Trail capacity in use\n does not include overflow (if available)");
  hint("SO_Panel_Rate",
       "TMF Transactions per Second\n as reported by TMF sub-system\n\nLeft-Click to display TMF Rate Chart");
  hint("SO_Chart_TMF", "Chart of TMF Rate\n\nLeft-click on bar to get detail\nRight-click on background to send to Clipboard");
  {
    QStringList pri{"SO_Label_Pri"};
    // Two digits with leading zeros: SO_RzLabel_Pri00 to SO_RzLabel_Pri17.
    for (int i = 0; i < 18; ++i) pri << QString("SO_RzLabel_Pri%1").arg(i, 2, 10, QChar('0'));
    hints(pri, "Priority of process\n\n YELLOW if Disk altered by system\n RED if Process altered by system");
  }
  hint("CPB_Chart_ProcPri",
       "Chart of CPU utilization by Priority\n\nDark Red band (greater than 199 priority) indicates\n  the typical "
       "priority for system processes\n\nLeft-click on line to get detail\nRight-click on background to send to "
       "Clipboard");
  cell("MH_StringAlignGrid", 2, 0, "Percent of\nMeasured\nCode", true);
  cell("MH_StringAlignGrid", 3, 0, "Percent\nof Total\nTime", true);
  // The leading line break keeps this heading at three lines like its neighbours.
  cell("MH_StringAlignGrid", 4, 0, "\nSample\nCount", true);
  const QString code_space =
      "Code Space Identifier\n UC  = user code\n UCr = user code RISC\n UL  = user library\n ULr = user library RISC\n"
      " SC  = system code\n SCr = system code RISC\n SL  = system library\n SLr = system library RISC";
  cell("MH_StringAlignGrid", 0, 1, code_space, false);
  cell("MH_StringAlignGrid", 0, 2, code_space, false);
  cell("MH_StringAlignGrid", 1, 2, "Procedure or Function where time was measured", false);
  hints({"MP_Label_Stop", "MP_RzLabel_StopMode"}, "Stop Mode\n A = Anyone\n N = Normal\n U = Unstoppable");
  hints({"MP_Label_WaitState", "MP_RzLabel_Wait", "PG_RzLabel_Wait", "PG_Label_WaitState"},
        "Process Wait State (octal)\n 000 = Executing\n 001 = Wait on single file\n 002 = Wait on TMF\n 004 = Wait "
        "on I/O\n 005 = Wait on any file");
  hints({"FCD_RzLabel_Elapsed", "FCD_RzPanel_Elapsed"},
        "Total elapsed time since stats counters were reset,\n the disk was started or the system was loaded\n (days "
        "hh:mm:ss)");
  hints({"FCD_RzLabel_ControlPoint", "FCD_RzPanel_ControlPoint"},
        "Average number of buffers written to\n disk at each control point");
  hints({"EM_DateTimePicker_Date", "H1_DateTimePicker_Date", "HD_DateTimePicker_Date", "HC_DateTimePicker_Date",
         "HP_DateTimePicker_Date", "HOC_DateTimePicker_Date", "HON_DateTimePicker_Date",
         "HE_DateTimePicker_ExportStartDate", "HS_DateTimePicker_Date", "LF_DateTimePicker_Date"},
        "Select the START Date\n date format = " + date_format);
  hints({"EM_DateTimePicker_StopDate", "H1_DateTimePicker_StopDate", "HE_DateTimePicker_ExportStopDate",
         "LF_DateTimePicker_StopDate"},
        "Select the STOP Date\n date format = " + date_format);
  for (int i = 0; i < 16; ++i)
    hint(QString("H1_RzComboBox_IDData%1").arg(i, 2, 10, QChar('0')),
         "Data Element qualifier (i.e. what data to chart)\n   if Element Type is a CPU enter Processor number\n   "
         "if Element Type is a Process enter $name");
  // Row 0 is the heading and gets its own tip below. The number of rows is taken at this moment.
  for (int r = 1; r < rows("EM_StringAlignGrid"); ++r)
    for (int c = 0; c <= 5; ++c)
      cell("EM_StringAlignGrid", c, r, "EMS Messages received\n\nLeft-click to Display Detail of message", false);
  cell("EM_StringAlignGrid", 0, 0, "Log currently being viewed\nColor codes =\n   YELLOW = Emphasis\n   RED = Action Needed",
       false);
  hint("EM_Panel_Colors", "Color coded EMS Messages\n\nRight-click to change");
  hint("H1_Chart",
       "History Chart\n\nLeft-click on line to get detail\nRight-click on line to jump to CPU Detail at Time\n"
       "Right-click on background to send to Clipboard");
  hints({"H1_RzTrackBar_Speed", "H1_Panel_Scroll"},
        "Scroll speed (0-0.2 seconds between records)\n  Note: to reverse scroll direction go to Config screen");
  const QString amt = "AMT_StringAlignGrid_MonitorTimes";
  cell(amt, 0, 0, "Toggle Monitoring ON/OFF for all days and times\n\n left-click = Selected everything\n right-click = "
       "Clear everything", false);
  // Rows 0 and 1 hold the times and rows 2 to 8 the days, with column 0 as the day names. The
  // corner cell, the time headings, the day names and the inner cells therefore each get a
  // different tip.
  for (int c = 1; c < cols(amt); ++c) {
    for (int r = 2; r < rows(amt); ++r)
      cell(amt, c, r, "Select(turn Blue) times you want monitoring performed\n\n Left-click  Selects\n Right-click Clears",
           false);
    for (int r = 0; r <= 1; ++r)
      cell(amt, c, r, "Time of Day\n\n   Left-click  Selects for this time on all days\n   Right-click Clears for this "
           "time on all days", false);
  }
  for (int r = 2; r <= 8; ++r)
    cell(amt, 0, r, "Day of Week\n\n   Left-click  Selects for all times for this day\n   Right-click Clears for all "
         "times for this day", false);
  hint("C_dxfFontNameComboBox",
       "Select Font wanted\n  suggestions are:\n    Verdana\n    Courier New\n    Lucida Console\n    MS Sans Serif\n"
       "    Microsoft Sans Serif\n    MS Serif\n    Lucida Sans Serif\n    Comic Sans Serif\n    Impact\n    or other "
       "TrueType Font");
  hint("C_CheckBox_ScreenSaver", "If checked will prevent the\n ScreenSaver from activating\n when KAVO is running");
  hints({"C_Panel_Threads_InUse", "C_Label14"}, "Number of Server Threads in-use\n (1 thread must remain available)");
  hints({"C_Panel_Threads_Available", "C_Label20"},
        "Number of Server Threads available\n (1 thread must remain available)");
  hints({"C_Edit_Start_User", "C_Edit_Start_All"}, "Location of INI file to be used");
  const char* ascii[8] = {"ASCII Decimal value", "ASCII Octal value",    "ASCII Hex value",    "ASCII Char",
                          "EBCDIC Char",         "EBCDIC Decimal value", "EBCDIC Octal value", "EBCDIC Hex value"};
  // The QString is needed for the + to join texts, as two plain C strings cannot be added.
  for (int c = 0; c < 8; ++c) cell("C_StringAlignGrid_Ascii", c, 0, QString(ascii[c]) + "\n\n Right-Click to sort", false);
  cell("C_StringAlignGrid_History", 7, 0, "Maximum number of extents\n\n Right-Click to change Max Extents", false);
}
