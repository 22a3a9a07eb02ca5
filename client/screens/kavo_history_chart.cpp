// The History Chart screen (page 71): its series, the handlers of its
// controls, the chart's clicks and value panel, and the drill-down into it;
// the page's controls, the elements' handlers and the data stream are files
// of their own.
#include "client/screens/kavo_chart_clipboard.h"
#include "client/screens/kavo_history_chart.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimeZone>
#include <algorithm>
#include <qcustomplot.h>

#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_chart_texts.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_h1_texts;

// ------------------------------------------------------------ series

double TKavoH1Series::KeyOf(const QByteArray& stamp, bool* ok) {
  // Uses only the first 14 characters, so digits past the seconds are dropped. A short stamp or an
  // impossible date returns 0 with ok set to false; 0 is also the key of 1970/01/01 00:00:00, so a
  // caller has to test ok and not the key.
  const QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp.left(14)), "yyyyMMddHHmmss");
  if (ok) *ok = t.isValid();
  if (!t.isValid()) return 0;
  return KeyOf(t);
}

// The clock reading is relabelled as UTC, not converted, so the key doesn't depend on the PC's
// time zone or on daylight saving: 1970/01/02 00:00:00 gives 86400 everywhere.
double TKavoH1Series::KeyOf(const QDateTime& t) {
  return double(QDateTime(t.date(), t.time(), QTimeZone::utc()).toSecsSinceEpoch());
}

// Keeps stamps_ and the graph's points in step: entry i of one belongs to point i of the other,
// which Label and Value rely on. A stamp under 14 characters is filled up with blanks.
void TKavoH1Series::Add(double key, double value, const QByteArray& stamp) {
  std::array<char, 14> s;
  for (int i = 0; i < 14; ++i) s[size_t(i)] = i < stamp.size() ? stamp[i] : ' ';
  auto data = Graph->data();
  // The same place the graph's container chooses: after the last, before
  // the first, else before the first point of the same or a later time.
  if (data->isEmpty() || key >= (data->constEnd() - 1)->key) {
    stamps_.push_back(s);
  } else if (key < data->constBegin()->key) {
    stamps_.push_front(s);
  } else {
    // With keys 10, 20, 20, 30 a new 20 goes to index 1, in front of the equal ones, whereas a key
    // equal to the last one is appended above.
    auto it = std::lower_bound(data->constBegin(), data->constEnd(), key,
                               [](const QCPGraphData& d, double k) { return d.key < k; });
    stamps_.insert(stamps_.begin() + (it - data->constBegin()), s);
  }
  // Comes after the stamp's place is found: the search has to see the points as they were before
  // this one joined them.
  data->add(QCPGraphData(key, value));
}

void TKavoH1Series::RemoveFirst() {
  auto data = Graph->data();
  if (data->isEmpty()) return;
  // The container removes by key and takes one point, the first with that key, which here is index
  // 0 and so matches the pop_front.
  data->remove(data->constBegin()->key);
  stamps_.pop_front();
}

void TKavoH1Series::RemoveLast() {
  auto data = Graph->data();
  if (data->isEmpty()) return;
  // Points of one time are alike; the container takes the first of them.
  data->remove((data->constEnd() - 1)->key);
  stamps_.pop_back();
}

void TKavoH1Series::Clear() {
  Graph->data()->clear();
  stamps_.clear();
}

// Turns the stamp 20240131235959 into "2024/01/31", a carriage return and "23:59:59". The chart's
// click handler reads the time back from this text, so a change of format has to be made in
// FromLabel too.
QString TKavoH1Series::Label(int i) const {
  if (i < 0 || i >= Count()) return QString();
  const auto& s = stamps_[size_t(i)];
  const QString t = QString::fromLatin1(s.data(), 14);
  return t.mid(0, 4) + "/" + t.mid(4, 2) + "/" + t.mid(6, 2) + "\r" + t.mid(8, 2) + ":" + t.mid(10, 2) + ":" +
         t.mid(12, 2);
}

// An index outside the points gives 0, which can't be told from a stored zero.
double TKavoH1Series::Value(int i) const {
  if (i < 0 || i >= Graph->data()->size()) return 0;
  return (Graph->data()->constBegin() + i)->value;
}

// The first point sets the start value, so a series lying wholly above 0 doesn't report 0 as its
// minimum. Without points the result is 0.
double TKavoH1Series::MinY() const {
  double m = 0;
  bool first = true;
  for (auto it = Graph->data()->constBegin(); it != Graph->data()->constEnd(); ++it) {
    if (first || it->value < m) m = it->value;
    first = false;
  }
  return m;
}

double TKavoH1Series::MaxY() const {
  double m = 0;
  bool first = true;
  for (auto it = Graph->data()->constBegin(); it != Graph->data()->constEnd(); ++it) {
    if (first || it->value > m) m = it->value;
    first = false;
  }
  return m;
}

// ------------------------------------------------------------ screen

TKavoHistoryChartScreen::TKavoHistoryChartScreen(TForm_KAVO& form, TKavoHistoryScreens& history, QObject* parent)
    : QObject(parent), F(form), H(history) {
  setObjectName("KavoHistoryChart");
}

TKavoHistoryChartScreen::~TKavoHistoryChartScreen() {
  // The element records hold their series by plain pointer; this is where they are released.
  for (H1_Element_def& e : G_H1_Elements) delete e.Series;
}

// The record shared with the history lists (page size, direction, times). It is not the screen's
// own member Ctrl_H1, which holds the slots, the requested elements and the points per page.
Ctrl_H1_def& TKavoHistoryChartScreen::Ctrl() { return H.Lists->Ctrl_H1; }

TKavoMsgCtrl& TKavoHistoryChartScreen::MC() const { return F.Session().MsgCtrl(); }

// ------------------------------------------------------------ helpers

void TKavoHistoryChartScreen::StatusText(const QString& text, bool red) {
  QPalette pal = H1_Panel_Status->palette();
  // The normal colour is taken from the application's palette, because the label's own may still
  // be red from an earlier call.
  pal.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  H1_Panel_Status->setPalette(pal);
  H1_Panel_Status->setProperty("kavoRed", red);
  H1_Panel_Status->setText(text);
}

void TKavoHistoryChartScreen::FreeSlots(int n) {
  // Each element has two message slots, and both are given up together.
  MC().UT_MsgCtrl_Delete(Ctrl_H1.Element_Ids[size_t(n)]);
  MC().UT_MsgCtrl_Delete(Ctrl_H1.Element_Back_Ids[size_t(n)]);
}

// Text that isn't a number counts as 1. A typed 0 is returned as 0, so code that divides by the
// result must guard against it, as the value panel does.
double TKavoHistoryChartScreen::MultiplierOf(int n) const {
  bool ok = false;
  const double m = G_H1_Elements[size_t(n)].Multiplier->currentText().trimmed().toDouble(&ok);
  return ok ? m : 1.0;
}

bool TKavoHistoryChartScreen::ReadPicker(QDateTimeEdit* d, QDateTimeEdit* t, QDateTime* out) const {
  // The date of one picker and the time of the other are joined as text and parsed, to whole
  // seconds. On failure the output is left untouched and the caller picks its own substitute.
  const QDateTime dt =
      LB_ConvertDateTime(d->date().toString("yyyy/MM/dd") + " " + t->time().toString("hh:mm:ss"));
  if (!dt.isValid()) return false;
  *out = dt;
  return true;
}

void TKavoHistoryChartScreen::SetTitle(const QString& title) {
  // The 30-character limit is the user's typing; a title the screen sets stays whole.
  H1_Edit_Title->setMaxLength(32767);
  H1_Edit_Title->setText(title);
  // QLineEdit cuts its text to a new limit, so the limit can't be below the title's length: a
  // title of 45 characters leaves 45, one of 12 leaves 30.
  H1_Edit_Title->setMaxLength(std::max<int>(30, int(title.size())));
}

void TKavoHistoryChartScreen::FitTitle() {
  const QString title = H1_Edit_Title->text().trimmed();
  if (title.isEmpty()) {
    H1_Panel_Title->hide();
    return;
  }
  // Starts from the database label's font and not from the title's own, so a short title gets its
  // full size back after a long one had shrunk it. The size then drops a point at a time until the
  // text fits, and stops at 1.
  QFont font = H1_Panel_DB->font();
  font.setBold(true);
  int size = std::max(1, font.pointSize());
  font.setPointSize(size);
  while (size > 1 && QFontMetrics(font).horizontalAdvance(title) > H1_Panel_Title->width() - 2) {
    font.setPointSize(--size);
  }
  H1_Panel_Title->setFont(font);
  H1_Panel_Title->setText(title);
  H1_Panel_Title->show();
}

void TKavoHistoryChartScreen::Connect_Button_State_H1(int state) { F.Connect_Button_State("H1", state); }

// ------------------------------------------------------------ controls

void TKavoHistoryChartScreen::H1_RzButton_ConnectClick() {
  Ctrl_H1_def& c = Ctrl();
  // 1.
  bool any = false;
  // With no element ticked the press does nothing, not even closing the Config panel.
  for (const H1_Element_def& e : G_H1_Elements) any = any || e.UseData->isChecked();
  if (!any) return;
  // 2.
  H1_RzPanel_Config->hide();
  StatusText(QString(), true);
  // 3.
  QDateTime stop;
  // Unreadable stop pickers fall back to the monitored system's time. Stop_Time is filled even
  // when the Stop box is clear.
  if (!ReadPicker(H1_DateTimePicker_StopDate, H1_DateTimePicker_StopTime, &stop))
    stop = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  c.Stop_Time = stop.toMSecsSinceEpoch();
  // 4.
  const int state = F.CtrlOf("H1").State;
  if (H1_CheckBox_Stop->isChecked()) {
    c.Direction = 'L';
    Ctrl_H1.Stop_Set = true;
    // With a stop time the page sizes become 0 only when starting from state 0; in another state
    // they keep their values. Without a stop time both are 200.
    if (state == 0) {
      Ctrl_H1.Points_Per_Page = 0;
      c.Page_Size = 0;
    }
  } else {
    c.Direction = 'B';
    Ctrl_H1.Stop_Set = false;
    Ctrl_H1.Points_Per_Page = 200;
    c.Page_Size = 200;
  }
  // 5.
  if (state == 0) G_H1_First_Page = true;
  H1_RzTrackBar_Speed->setEnabled(!G_H1_First_Page);
  // 6.
  F.RzButton_H1_ConnectClick(F.CtrlOf("H1"), [this] { Request_H1(); }, [this](int s) { Connect_Button_State_H1(s); });
  // 7.
  const QString db = H1_RzComboBox_db->currentText();
  // Drops the item's last five characters, its codes. The lower bound of 0 matters for a shorter
  // text: left() with a negative count would return the whole string.
  H1_Panel_DB->setText(db.left(std::max<qsizetype>(0, db.size() - 5)).trimmed());
  // 8.
  FitTitle();
}

void TKavoHistoryChartScreen::H1_Button_ClearClick() {
  // Gives up slots for the requested elements only; SystemChanged does it for all 16.
  for (int n : Ctrl_H1.Requested) FreeSlots(n);
  Clear_Screen_H1();
}

void TKavoHistoryChartScreen::H1_Button_ConfigClick() {
  QPalette pal = H1_RzPanel_Config->palette();
  // The colour is fetched on each press, so one changed since the last opening is picked up.
  pal.setColor(QPalette::Window, F.UT_Set_PopupColor());
  H1_RzPanel_Config->setPalette(pal);
  H1_RzPanel_Config->raise();
  H1_RzPanel_Config->setVisible(!H1_RzPanel_Config->isVisible());
}

void TKavoHistoryChartScreen::H1_DateTimePickerExit() {
  QDateTime start;
  if (!ReadPicker(H1_DateTimePicker_Date, H1_DateTimePicker_Time, &start)) start = QDateTime::currentDateTime();
  // Last_Time moves along with Hist_Start, so both hold the new start. Unreadable pickers give the
  // PC's clock here, not the monitored system's.
  Ctrl().Hist_Start = Ctrl().Last_Time = start.toMSecsSinceEpoch();
}

void TKavoHistoryChartScreen::H1_Button_StartNowClick() {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  // Sets the pickers only; Hist_Start is written by H1_DateTimePickerExit.
  H1_DateTimePicker_Date->setDate(now.date());
  H1_DateTimePicker_Time->setTime(now.time());
}

void TKavoHistoryChartScreen::H1_Button_StopNowClick() {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  H1_DateTimePicker_StopDate->setDate(now.date());
  H1_DateTimePicker_StopTime->setTime(now.time());
}

void TKavoHistoryChartScreen::H1_CheckBox_StopClick() {
  const bool on = H1_CheckBox_Stop->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(H1_DateTimePicker_StopDate), static_cast<QWidget*>(H1_DateTimePicker_StopTime),
                     static_cast<QWidget*>(H1_Button_StopNow)})
    w->setEnabled(on);
}

void TKavoHistoryChartScreen::H1_RzComboBox_dbChange() {
  const QString t = H1_RzComboBox_db->currentText();
  // The item's last character is the database number. A list that has just been emptied gives no
  // text, and the former number stays.
  if (!t.isEmpty()) Ctrl().Hist_DB = t.back();
  if (auto* hd = qobject_cast<QComboBox*>(F.FindControl("HD_RzComboBox_db"))) {
    // Keeps the HD box's change signal from firing while it is made to follow this one. An index
    // past the end of its list is ignored.
    QSignalBlocker block(hd);
    if (H1_RzComboBox_db->currentIndex() < hd->count()) hd->setCurrentIndex(H1_RzComboBox_db->currentIndex());
  }
  H.Lists->HD_Hist_DB = {Ctrl().Hist_DB, Ctrl().Hist_DB};
}

void TKavoHistoryChartScreen::H1_Edit_TitleChange() {
  const QString t = H1_Edit_Title->text();
  // A blank title is recorded as "History Chart"; otherwise the text is kept as typed, blanks
  // included.
  H1_Chart->setProperty("kavoTitle", t.trimmed().isEmpty() ? QString("History Chart") : t);
}

void TKavoHistoryChartScreen::H1_Button_Max100Click() {
  H1_RzSpinEdit_ChartMax->setValue(100);
  // Called directly because setValue sends no signal when the box already holds 100, for instance
  // after Best Fit, which rescales the axis but leaves the box alone.
  H1_RzSpinEdit_ChartMaxChange();
}

void TKavoHistoryChartScreen::H1_Button_MaxAutoClick() {
  H1_RzSpinEdit_ChartMax->setValue(0);
  H1_RzSpinEdit_ChartMaxChange();
}

void TKavoHistoryChartScreen::H1_RzSpinEdit_ChartMaxChange() {
  if (H1_RzSpinEdit_ChartMax->value() < 0) {
    // Blocked so that correcting a negative entry doesn't run this handler a second time.
    QSignalBlocker block(H1_RzSpinEdit_ChartMax);
    H1_RzSpinEdit_ChartMax->setValue(0);
  }
  const double v = H1_RzSpinEdit_ChartMax->value();
  QCPAxis* y = H1_Chart->yAxis;
  if (v == 0) {
    // Automatic maximum over the points shown, from 0.
    bool found = false;
    double hi = 0;
    for (const H1_Element_def& e : G_H1_Elements) {
      if (!e.Series->Graph->visible() || e.Series->Count() == 0) continue;
      // No key range is passed, so the maximum covers the series' whole length, including points
      // scrolled out of view.
      const QCPRange r = e.Series->Graph->getValueRange(found);
      if (found) hi = std::max(hi, r.upper);
    }
    // Leaves 5 percent of headroom: a highest value of 80 gives an axis to 84. With nothing above
    // 0 the axis ends at 1, since QCustomPlot ignores a range of no height and would keep the old
    // one.
    y->setRange(0, hi > 0 ? hi * 1.05 : 1);
  } else {
    y->setRange(0, std::max(v, 0.0));
  }
  // Holds the box's value, with 0 for automatic; Best Fit stores -1 instead.
  H1_Chart->setProperty("kavoAxisMax", v);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_Button_BestFitClick() {
  // Considers visible series only, and unlike the automatic maximum it doesn't hold the lower end
  // at 0.
  H1_Chart->yAxis->rescale(true);
  H1_Chart->setProperty("kavoAxisMax", -1);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_CheckBox_LegendClick() {
  H1_Chart->legend->setVisible(H1_CheckBox_Legend->isChecked());
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_CheckBox_StairsClick() {
  const bool on = H1_CheckBox_Stairs->isChecked();
  for (H1_Element_def& e : G_H1_Elements)
    e.Series->Graph->setLineStyle(on ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

QString TKavoHistoryChartScreen::UnitText(int tag) {
  static const char* kUnits[] = {"",      "(value)",       "(counter)",       "percent", "bytes", "megabytes",
                                 "pages on disk", "pages of memory", "boolean", "seconds", "TPS"};
  // The tag is an index into the table above, so a new unit needs this bound raised as well. Tag 0
  // and tags out of range give no text.
  return tag >= 0 && tag <= 10 ? QString(kUnits[tag]) : QString();
}

void TKavoHistoryChartScreen::H1_ChartClickSeries(int n, int i, Qt::MouseButton button, QPoint at) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  TKavoH1Series* s = e.Series;
  // 1.
  const QDateTime t = FromLabel(s->Label(i));
  if (!t.isValid()) return;
  // 2.
  if (button == Qt::RightButton) {
    bool ok = false;
    const int cpu = e.IDData->currentText().trimmed().toInt(&ok);
    // The menu's targets need a CPU, so a right click counts only for an element of key kind 1
    // whose ID reads as a number.
    if (Ctrl_H1.Key_Kinds[size_t(n)] != 1 || !ok) return;
    // Kept in members because the menu opens without waiting; MenuClick reads them once an item is
    // chosen.
    drill_cpu_ = cpu;
    drill_at_ = t;
    ShowMenu(true, H1_Chart->mapToGlobal(at));
    return;
  }
  // 3. The value panel, inside the history page.
  delete ValuePanel;
  auto* outer = new QFrame(Page);
  outer->setObjectName("H1_Panel_Value");
  outer->setFrameStyle(QFrame::Panel | QFrame::Raised);
  outer->setLineWidth(2);
  outer->setAutoFillBackground(true);
  QPalette pal = outer->palette();
  // The outer frame takes the series' colour, which stays visible as a border around the three
  // labels.
  pal.setColor(QPalette::Window, s->Graph->pen().color());
  outer->setPalette(pal);
  const QPoint in_page = H1_Chart->mapTo(Page, at);
  // Its design sizes, scaled as the window is.
  const auto sw = [](int v) { return int(v * ResizeWidthRatio); };
  const auto sh = [](int v) { return int(v * ResizeHeightRatio); };
  const int w = sw(390), h = sh(108);
  // Opens on the side with more room. In a chart 800 wide at the page's left edge, a click at 600
  // puts the panel at 600 - 400 - 8 = 192, and one at 200 puts it at 215.
  int left = at.x() > H1_Chart->width() / 2 ? in_page.x() - H1_Chart->width() / 2 - 8 : in_page.x() + 15;
  int top = in_page.y();
  // Kept inside the history page.
  left = std::clamp(left, 0, std::max(0, Page->width() - w));
  top = std::clamp(top, 0, std::max(0, Page->height() - h));
  outer->setGeometry(left, top, w, h);
  const double mult = MultiplierOf(n);
  const QString id = e.IDData->currentText().trimmed();
  // Starts with Monday because Qt's dayOfWeek counts from 1 for Monday, hence the - 1 below.
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  // Divides the plotted value by the element's current multiplier, taking 0 as 1. The English
  // locale fixes the format whatever the PC's settings: 1234.5 reads 1,234.500.
  const QString value = QLocale(QLocale::English).toString(s->Value(i) / (mult == 0 ? 1 : mult), 'f', 3);
  const QString texts[3] = {
      Ctrl_H1.Counter_Names[size_t(n)].trimmed() + " for " + Ctrl_H1.Type_Names[size_t(n)].trimmed() + " " + id,
      QString(kDays[t.date().dayOfWeek() - 1]) + "-" + t.toString("yyyy/MM/dd") + " at " + t.toString("hh:mm:ss") +
          " = " + value + " " + UnitText(s->Tag),
      " Min = " + QString::number(s->MinY()) + "  |  Max = " + QString::number(s->MaxY())};
  const int tops[3] = {8, 36, 72}, heights[3] = {21, 29, 29};
  for (int k = 0; k < 3; ++k) {
    auto* p = new QLabel(texts[k], outer);
    p->setObjectName("H1_Panel_Value" + QString::number(k + 1));
    // Without this QLabel could take a name or an ID containing tags for rich text.
    p->setTextFormat(Qt::PlainText);
    p->setAutoFillBackground(true);
    QPalette pp = p->palette();
    pp.setColor(QPalette::Window, F.UT_Set_PopupColor());
    p->setPalette(pp);
    p->setGeometry(sw(8), sh(tops[k]), sw(374), sh(heights[k]));
  }
  outer->show();
  outer->raise();
  ValuePanel = outer;
}

void TKavoHistoryChartScreen::H1_ChartMouseUp() { delete ValuePanel; }

void TKavoHistoryChartScreen::H1_ChartMouseMove(const QPointF& at) {
  QString cursor;
  if (QCPAbstractPlottable* p = H1_Chart->plottableAt(at, true))
    for (const H1_Element_def& e : G_H1_Elements)
      if (e.Series->Graph == p && e.Series->Count() > 0) cursor = e.Series->Cursor;
  // Mouse moves come in quick succession, so the cursor is set only when its name differs from the
  // one recorded on the chart.
  if (cursor == H1_Chart->property("kavoCursor").toString()) return;
  if (cursor.isEmpty())
    H1_Chart->unsetCursor();
  else
    H1_Chart->setCursor(KavoHistHandCursor(cursor));
  H1_Chart->setProperty("kavoCursor", cursor);
}

void TKavoHistoryChartScreen::ShowMenu(bool goto_items, const QPoint& global) {
  // One menu serves both uses: the three drill-down items, or the copy item alone.
  Main_PopupItem_GotoCPUDetail->setVisible(goto_items);
  Main_PopupItem_GotoCPU->setVisible(goto_items);
  Main_PopupItem_GotoProcess->setVisible(goto_items);
  Main_PopupItem_CopyCharttoClipboard->setVisible(!goto_items);
  H1_PopupMenu_Chart->popup(global);
}

void TKavoHistoryChartScreen::MenuClick(int item) {
  if (item == 0) {
    UT_CopyChartToClipboard(H1_Chart, F.G_Main_Socket().SysName(),
                            QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()));
    H1_Chart->setProperty("kavoCopied", true);
    return;
  }
  // The drill-down record the history screens read.
  F.H_Cpu = drill_cpu_;
  F.H_Date = drill_at_.date();
  F.H_Time = drill_at_.time();
  const QString at = drill_at_.toString("yyyy/MM/dd hh:mm:ss");
  static const char* kCodes[] = {"", "HD", "HC", "HP"};
  // The code selects the screen and also completes the member name: item 2 gives "HC" and
  // "Switch_Page_To_HC".
  const QString code = kCodes[item];
  F.ScreenFor(code).DrillDown("Switch_Page_To_" + code, {at, QString::number(drill_cpu_)});
}

// ------------------------------------------------------------ hooks

bool TKavoHistoryChartScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == H1_Chart && e->type() == QEvent::Resize) FitLegend();
  // An element's colour box as it first shows (or is painted hidden): its
  // swatches' size.
  if ((e->type() == QEvent::Show || e->type() == QEvent::Paint) && o->isWidgetType())
    if (auto* box = qobject_cast<QComboBox*>(o); box && box->iconSize() != kSwatchSize)
      for (const H1_Element_def& el : G_H1_Elements)
        if (el.Color == box) box->setIconSize(kSwatchSize);
  // A press on the lamp beside the Request button works as the button.
  if (o == H1_RzPanel_Connect && e->type() == QEvent::MouseButtonPress && H1_RzPanel_Connect->isEnabled()) {
    H1_RzButton_ConnectClick();
    // The press is used up here; the cases above let their events go on to the widget.
    return true;
  }
  return QObject::eventFilter(o, e);
}

void TKavoHistoryChartScreen::Enter(int) {}

void TKavoHistoryChartScreen::Leave(int) { H1_RzPanel_Config->hide(); }

void TKavoHistoryChartScreen::Clear(const QString&, const QStringList&) { Clear_Screen_H1(); }

void TKavoHistoryChartScreen::TimerTick(const QString& timer) {
  if (timer == "Main_Timer_MsgCtrl_H1") Process_H1_Timer();
}

void TKavoHistoryChartScreen::SystemChanged() {
  // Slots are given up for all elements, requested or not, before the screen is cleared.
  for (int n = 0; n < 16; ++n) FreeSlots(n);
  Clear_Screen_H1();
  for (H1_Element_def& e : G_H1_Elements) {
    e.Type->clear();
    e.SubType->clear();
    // Keeps the ID box's signals from firing while its text is emptied. Its drop-down entries
    // stay; HandshakeReceived removes those too.
    QSignalBlocker block(e.IDData);
    e.IDData->clearEditText();
  }
  Ctrl_H1.Counter_Nbrs = {};
  Ctrl_H1.Entity_Keys = {};
  H1_Button_Config->setEnabled(false);
}

void TKavoHistoryChartScreen::DrillDown(const QString& member, const QStringList& args) {
  // The comparison is case-sensitive, and this name has a small "to", unlike the names MenuClick
  // builds.
  if (member != "Switch_Page_to_H1") return;
  // A missing argument reads as an empty string, so a short list works: the state becomes '<', the
  // index 0 and the time the monitored system's.
  const QString state = args.value(1);
  bool ok = false;
  const int index = args.value(2).toInt(&ok);
  QDateTime at = LB_ConvertDateTime(args.value(3));
  if (!at.isValid()) at = QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime());
  Switch_Page_to_H1(args.value(0), state.isEmpty() ? QChar('<') : state[0], ok ? index : 0, at);
}

void TKavoHistoryChartScreen::HandshakeReceived() {
  Clear_Chart_H1();
  // The settings are read by now: the series take the chart colours.
  for (int n = 0; n < 16; ++n) SetColors(n);
  H1_RzButton_Connect->setText("Request");
  H1_RzButton_Connect->setToolTip("Start Requesting Chart info");
  for (H1_Element_def& e : G_H1_Elements) {
    e.Type->clear();
    e.SubType->clear();
    QSignalBlocker block(e.IDData);
    e.IDData->clear();
    e.IDData->clearEditText();
  }
}

void TKavoHistoryChartScreen::ListsLoaded() {
  for (H1_Element_def& e : G_H1_Elements) {
    e.Type->clear();
    e.Type->addItems(H.Lists->G_Hist_Types);
    // One ticked element is enough to enable the Request button and its lamp; nothing here
    // disables them.
    if (e.UseData->isChecked()) {
      H1_RzButton_Connect->setEnabled(true);
      H1_RzPanel_Connect->setEnabled(true);
    }
  }
}

// ------------------------------------------------------------ install

TKavoHistoryChartScreen* KavoHistoryChart_Install(TForm_KAVO& f, TKavoHistoryScreens& history) {
  auto* s = new TKavoHistoryChartScreen(f, history, &f);
  s->CreateControls();
  f.RegisterControl(s);
  f.InstallScreen("HistoryChart", s);
  TKavoHistLists* lists = history.Lists;
  // The earlier handler is saved and run first, so installing the chart adds to the notification
  // instead of replacing it.
  auto before = lists->LoadedChanged;
  lists->LoadedChanged = [s, before](bool on) {
    if (before) before(on);
    if (on) s->ListsLoaded();
  };
  TKavoSession* session = &f.Session();
  // The signal is acted on only once the session has finished its handshake. Passing the screen as
  // context ends the connection when the screen is destroyed.
  QObject::connect(session, &TKavoSession::SystemInfoReceived, s, [s, session] {
    if (session->Handshaken()) s->HandshakeReceived();
  });
  return s;
}

