// The main window's year calendar: the year planner control, the event items
// and colour labels kept in CALENDAR.kav, the item panel and the label panel.
#include "client/main/kavo_calendar.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/platform/kavo_ini.h"

// ---- Year planner ------------------------------------------------------------

TKavoYearPlanner::TKavoYearPlanner(QWidget* parent) : QWidget(parent), year_(QDate::currentDate().year()) {
  setObjectName("Calendar_YearPlanner");
  setMouseTracking(true);
  // A planner starts in the weekday colour throughout; weekends and items show only once
  // Clear_Calendar and Calendar_Load_Dates have run.
  for (Cell& c : cells_) c.Colour = DayColor;
}

// A year outside 1 to 9999, or the one already shown, is ignored and emits nothing. The signal
// goes out after year_ is stored, because TKavoCalendar answers it by filling the cells of the new
// year through SetCell, which checks the date against year_.
void TKavoYearPlanner::SetYear(int year) {
  if (year < 1 || year > 9999 || year == year_) return;
  year_ = year;
  update();
  emit YearChange(year_);
}

// The cells are indexed by month and day without a year, so a date of another year would colour
// the wrong day. Such a date, like an invalid one, changes nothing and returns false.
bool TKavoYearPlanner::SetCell(const QDate& d, const QColor& colour, bool marked) {
  if (!d.isValid() || d.year() != year_) return false;
  Cell& c = cells_[Index(d.month(), d.day())];
  c.Colour = colour;
  c.Marked = marked;
  update();
  return true;
}

// The full date is kept, so the ring shows only while the planner shows that year.
void TKavoYearPlanner::SetToday(const QDate& d) {
  today_ = d;
  update();
}

void TKavoYearPlanner::Select(const QDate& d) {
  selected_ = d;
  update();
}

// Sizes are in pixels and at least 1. The day and month grid takes whatever the header leaves of
// the widget, so this moves every cell.
void TKavoYearPlanner::SetHeader(int width, int height) {
  head_w_ = std::max(1, width);
  head_h_ = std::max(1, height);
  update();
}

// The right and bottom edges are worked out as the next cell's left and top, so neighbours meet
// without gaps and widths differ by a pixel. With a width of 782 and a header of 108 a column is
// 21.74 wide: day 1 starts at 108 and is 21 wide, day 2 starts at 129 and is 22 wide.
QRect TKavoYearPlanner::CellRect(int month, int day) const {
  const double cw = double(width() - head_w_) / 31.0, ch = double(height() - head_h_) / 12.0;
  const int x = head_w_ + int(std::floor((day - 1) * cw)), y = head_h_ + int(std::floor((month - 1) * ch));
  return QRect(x, y, head_w_ + int(std::floor(day * cw)) - x, head_h_ + int(std::floor(month * ch)) - y);
}

// The arrows sit in the upper half of the top left corner. Painting and mouse presses both use
// these rectangles, so what is drawn is what reacts.
QRect TKavoYearPlanner::PrevRect() const { return QRect(2, 2, 20, head_h_ / 2 - 2); }
QRect TKavoYearPlanner::NextRect() const { return QRect(head_w_ - 22, 2, 20, head_h_ / 2 - 2); }

// Turns a widget position into a date by dividing by the same cell sizes as CellRect. The headers
// and points outside the widget give a null date, and 30 February gives an invalid one, so callers
// test isValid() for both. The clamps keep a rounded result at the far edge within 31 and 12.
QDate TKavoYearPlanner::DateAt(const QPoint& p) const {
  if (p.x() < head_w_ || p.y() < head_h_ || p.x() >= width() || p.y() >= height()) return QDate();
  const double cw = double(width() - head_w_) / 31.0, ch = double(height() - head_h_) / 12.0;
  const int day = std::clamp(int((p.x() - head_w_) / cw) + 1, 1, 31);
  const int month = std::clamp(int((p.y() - head_h_) / ch) + 1, 1, 12);
  return QDate(year_, month, day);  // invalid for a day the month does not have
}

QPoint TKavoYearPlanner::CellCentre(int month, int day) const { return CellRect(month, day).center(); }

void TKavoYearPlanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // The year with its arrows, and the day numbers.
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(QRect(0, 0, head_w_, head_h_ / 2), Qt::AlignCenter, QString::number(year_));
  p.drawText(PrevRect(), Qt::AlignCenter, "<");
  p.drawText(NextRect(), Qt::AlignCenter, ">");
  QFont small = font();
  // pointSizeF() is -1 for a font set in pixels; the lower limit of 4 keeps the size valid then,
  // and readable for small fonts.
  small.setPointSizeF(std::max(4.0, font().pointSizeF() - 1));
  p.setFont(small);
  for (int d = 1; d <= 31; ++d) {
    // Only the column's x and width are used here, so any month would do for the row.
    QRect r = CellRect(1, d);
    p.drawText(QRect(r.x(), head_h_ / 2, r.width(), head_h_ - head_h_ / 2), Qt::AlignCenter, QString::number(d));
  }
  for (int m = 1; m <= 12; ++m) {
    QRect r = CellRect(m, 1);
    p.drawText(QRect(4, r.y(), head_w_ - 6, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QLocale::c().standaloneMonthName(m, QLocale::LongFormat));
    for (int d = 1; d <= 31; ++d) {
      // drawRect with a thin pen covers one pixel more than the rectangle's width and height.
      // Taking one off keeps the grey outline inside its own cell.
      QRect c = CellRect(m, d).adjusted(0, 0, -1, -1);
      // Days the month does not have are filled dark and their stored colour is not looked at.
      if (!QDate(year_, m, d).isValid()) {
        p.fillRect(c, palette().color(QPalette::Dark));
        continue;
      }
      p.fillRect(c, cells_[Index(m, d)].Colour);
      p.setPen(QColor(128, 128, 128));
      p.drawRect(c);
      // The ring is inset by two pixels and the selection frame by one, so both can be seen when
      // today is also the selected day.
      if (today_ == QDate(year_, m, d)) {
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(c.adjusted(2, 2, -2, -2));
      }
      if (selected_ == QDate(year_, m, d)) {
        p.setPen(QPen(Qt::blue, 2));
        p.drawRect(c.adjusted(1, 1, -1, -1));
      }
    }
  }
}

// A left press on an arrow turns the year and ends there, without MouseDown, so no item panel
// opens. Other presses emit MouseDown with whichever button was used, on the headers too, and the
// receiver has to sort those out.
void TKavoYearPlanner::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton && PrevRect().contains(pos)) {
    SetYear(year_ - 1);
    return;
  }
  if (e->button() == Qt::LeftButton && NextRect().contains(pos)) {
    SetYear(year_ + 1);
    return;
  }
  const QDate d = DateAt(pos);
  // The selection is set before the signal because the receiver reads the day from Selected(). A
  // press outside a real day leaves the old selection in place.
  if (d.isValid()) Select(d);
  emit MouseDown(e->button(), pos);
}

// The tip depends on the day under the mouse, so it is asked from DayHint at the moment of
// showing. With no callback, no day or an empty text, a tip still open from another day is hidden.
// Tool tip events end here and do not reach QWidget.
bool TKavoYearPlanner::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* h = static_cast<QHelpEvent*>(e);
    const QDate d = DateAt(h->pos());
    const QString hint = d.isValid() && DayHint ? DayHint(d) : QString();
    if (hint.isEmpty()) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(h->globalPos(), hint, this);
    }
    return true;
  }
  return QWidget::event(e);
}

// ---- The file --------------------------------------------------------------------

const std::array<QColor, 7>& KavoCalendarColors() {
  // The position in this list is the colour's number everywhere: the names, Data.Labels,
  // kColourWords and the arrays of panels and edits follow the same order, so a change here has to
  // be made in all of them.
  static const std::array<QColor, 7> c = {QColor(255, 255, 0), QColor(255, 128, 0), QColor(0, 255, 0),
                                          QColor(0, 128, 0),   QColor(0, 255, 255), QColor(0, 0, 255),
                                          QColor(255, 128, 255)};
  return c;
}

const std::array<const char*, 7>& KavoCalendarColorNames() {
  static const std::array<const char*, 7> n = {"YELLOW", "ORANGE", "LIME", "GREEN", "AQUA", "BLUE", "PINK"};
  return n;
}

// Red is not one of the seven item colours. It is put on a cell when items of one day differ, and
// is not stored in an item.
QColor KavoCalendarConflict() { return QColor(255, 0, 0); }

QString KavoCalendarColorName(const QColor& c) {
  const auto& cs = KavoCalendarColors();
  // The search starts at 1 because yellow, at 0, is also the answer for a colour that is not in
  // the list.
  for (int i = 1; i < 7; ++i)
    if (cs[size_t(i)].rgb() == c.rgb()) return KavoCalendarColorNames()[size_t(i)];
  return "YELLOW";
}

// Adds the items of the text to data and overwrites the labels it finds. Items already there stay,
// so the caller empties the list first; a label without a line keeps its old text. Lines that fit
// neither form are passed over silently.
void KavoCalendarParse(const QString& text, KavoCalendarData* data) {
  const auto& names = KavoCalendarColorNames();
  for (QString line : text.split('\n')) {
    // Trimming also takes off the carriage return that splitting at the line feed leaves behind.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith("==")) continue;
    const int comma = line.indexOf(',');
    if (comma < 0) continue;
    // Only the first comma splits here, so later ones can belong to the text. "3/15/2024 , LIME ,
    // Call, then write" gives the head "3/15/2024", the colour LIME and the text "Call, then
    // write".
    const QString head = line.left(comma).trimmed(), rest = line.mid(comma + 1);
    // A label line: a colour name before the first comma.
    bool label = false;
    for (size_t i = 0; i < names.size(); ++i)
      if (head.toUpper() == names[i]) {
        // A label needs the whole colour name, in upper or lower case. The rest of the line is its
        // text, commas included, and may be empty.
        data->Labels[i] = rest.trimmed();
        label = true;
      }
    if (label) continue;
    // An item line: date, colour, text.
    QDate date;
    if (!LB_MDY_To_YMD(head, nullptr, &date)) continue;
    // For items the first four letters decide, and the seven names differ within them: "yellowish"
    // is read as YELLOW. RED matches none, so a line with it is dropped.
    const QString key = rest.trimmed().left(4).toUpper();
    int colour = -1;
    for (size_t i = 0; i < names.size(); ++i)
      if (key == QString(names[i]).left(4)) colour = int(i);
    if (colour < 0) continue;
    const int second = rest.indexOf(',');
    Calendar_Date_def item;
    item.Date = date;
    item.Year = quint16(date.year());
    item.Month = quint16(date.month());
    item.Day = quint16(date.day());
    item.Color = KavoCalendarColors()[size_t(colour)];
    // A line with only a date and a colour still makes an item, with an empty text.
    item.Text = second < 0 ? QString() : rest.mid(second + 1).trimmed();
    data->Items.push_back(item);
  }
}

// The sort is stable, so items of one day keep their order in the panel's rows and in the file. It
// moves items in place, which makes indexes taken before it invalid, including those held in the
// "Tag" properties.
void Calendar_Sort(QVector<Calendar_Date_def>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Calendar_Date_def& a, const Calendar_Date_def& b) { return a.Date < b.Date; });
}

// Writes the form that KavoCalendarParse reads: explanations starting with "==", which the parser
// skips, then the labels, then the items.
QString KavoCalendarText(const KavoCalendarData& data) {
  QStringList l = {
      "== CALENDAR.kav for KAVO",
      "==",
      "== == This file is used to set KAVO Calendar labels and events.",
      "==    note: The \"==\" at the start of a line makes that line a comment.",
      "==    note: This file is created and maintained by KAVO and shouldnt",
      "==           require any manual editing by the user. It can be user",
      "==           modified with NOTEPAD.EXE if necessary.",
      "==    note: Any error in the format causes the line to be ignored.",
      "==",
      "== format of a label is:",
      "== color , text",
      "== ------------",
      "== where:   color is one of the following colors:",
      "==             YELLOW , ORANGE , LIME , GREEN , AQUA , BLUE , PINK",
      "==          text is a line of text for the label,  it should be limited",
      "==           to 50 characters.",
      "==",
      "== color , text",
      "== ----- , ------------------------------------------------------",
  };
  // All seven labels are written, empty ones too; reading an empty one back clears that label.
  for (size_t i = 0; i < 7; ++i) l << QString(KavoCalendarColorNames()[i]) + " , " + data.Labels[i];
  l << "=="
    << "== format of a event item is:"
    << "== date , color , text"
    << "== -------------------"
    << "== where:   date is in the format mm/dd/yyyy"
    << "==          color is one of the following colors:"
    << "==             YELLOW , ORANGE , LIME , GREEN , AQUA , BLUE , PINK"
    << "==             The color RED is reserved for items with multiple event items"
    << "==               with conflicting colors."
    << "==          text is a line of text describing this item,  it should be limited"
    << "==           to 50 characters and will display for that date."
    << "=="
    << "== date , color , text"
    << "== ---- , ----- , ------------------------------------------------------";
  // Month and day are written without leading zeros, as in 3/5/2024. The text stands last so that
  // commas in it survive the next read.
  for (const Calendar_Date_def& it : data.Items)
    l << QString::number(it.Date.month()) + "/" + QString::number(it.Date.day()) + "/" +
             QString::number(it.Date.year()) + " , " + KavoCalendarColorName(it.Color) + " , " + it.Text;
  // The line ends are spelled out because the file is opened without text mode, which would
  // otherwise translate them.
  return l.join("\r\n") + "\r\n";
}

// ---- The panel ------------------------------------------------------------------

namespace {

QLabel* Panel(const QString& name, QWidget* parent, const QRect& g, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(g);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Raised);
  l->setAutoFillBackground(true);
  // Item texts and labels are typed by the user; plain text keeps a "<" in them from being taken
  // as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Sets both palette roles, Window for labels and frames and Base for line edits. The colour is
// also kept as a property, which is where ColourOf reads it, so a colour set by other means would
// not be noticed there.
void Paint(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
  w->setProperty("kavoColor", c);
}

QColor ColourOf(const QWidget* w) {
  QVariant v = w->property("kavoColor");
  // A control that was not painted counts as white, which the item panel treats as no colour
  // chosen.
  return v.isValid() ? v.value<QColor>() : QColor(Qt::white);
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent, const QRect& g) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(g);
  return b;
}

// QLabel has no clicked signal, so this filter reports mouse presses on it. It returns false to
// let the label handle the event as well, and is made a child of the label it watches so that both
// go together.
struct Press : QObject {
  std::function<void(Qt::MouseButton)> on;
  Press(QObject* parent, std::function<void(Qt::MouseButton)> f) : QObject(parent), on(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) on(static_cast<QMouseEvent*>(e)->button());
    return false;
  }
};

// Endings of the control names, in the order of KavoCalendarColors.
const char* const kColourWords[7] = {"Yellow", "Orange", "Lime", "Green", "Aqua", "Blue", "Pink"};

}  // namespace

// Builds the calendar, the item panel and the label panel hidden, at their design positions, then
// registers the controls with the form, connects them and adds the test command. No file is read
// here: Data stays as it was constructed until Calendar_File_Read is called.
TKavoCalendar::TKavoCalendar(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoCalendar");
  form.Calendar = this;
  QWidget* host = form.centralWidget() ? form.centralWidget() : &form;
  // deleteLater keeps the old control alive until control is back in the event loop, so it still
  // exists while its successor is being built.
  if (QObject* old = form.FindControl("Main_Panel_Calendar")) old->deleteLater();
  Main_Panel_Calendar = new QFrame(host);
  Main_Panel_Calendar->setObjectName("Main_Panel_Calendar");
  Main_Panel_Calendar->setFrameShape(QFrame::Box);
  Main_Panel_Calendar->setAutoFillBackground(true);
  Main_Panel_Calendar->setGeometry(4, 60, 792, 420);
  QList<QObject*> named{Main_Panel_Calendar};

  Calendar_Panel_Label = Panel("Calendar_Panel_Label", Main_Panel_Calendar, QRect(4, 4, 740, 22),
                               "(left-click to view)               CALENDAR               (right-click to modify)");
  Calendar_Panel_Label->setAlignment(Qt::AlignCenter);
  Calendar_Button_Exit = Button("Calendar_Button_Exit", "X", Main_Panel_Calendar, QRect(764, 4, 22, 22));
  Calendar_YearPlanner = new TKavoYearPlanner(Main_Panel_Calendar);
  Calendar_YearPlanner->setGeometry(4, 30, 782, 320);
  // Reads Data at the time of showing, so changes appear at once. It lists all items of the day,
  // also those beyond the item panel's ten rows.
  Calendar_YearPlanner->DayHint = [this](const QDate& d) {
    QStringList t;
    for (const Calendar_Date_def& it : Data.Items)
      if (it.Date == d) t << it.Text;
    return t.join("\n");
  };
  named << Calendar_Panel_Label << Calendar_Button_Exit << Calendar_YearPlanner;
  for (int i = 0; i < 7; ++i) {
    // Four panels to a row: number 5 lands at x 200, y 384. The eighth place, at 592, 384, is left
    // for the red panel.
    auto* p = Panel(QString("Calendar_Panel_") + kColourWords[i], Main_Panel_Calendar,
                    QRect(4 + (i % 4) * 196, 354 + (i / 4) * 30, 192, 26));
    Paint(p, KavoCalendarColors()[size_t(i)]);
    p->setToolTip("Right-click to modify");
    p->installEventFilter(new Press(p, [this](Qt::MouseButton b) { Calendar_Panel_ColorMouseDown(b); }));
    Calendar_Panel_Color[size_t(i)] = p;
    named << p;
  }
  Calendar_Panel_Red = Panel("Calendar_Panel_Red", Main_Panel_Calendar, QRect(592, 384, 192, 26),
                             " This Color means multiple items ");
  Paint(Calendar_Panel_Red, KavoCalendarConflict());
  named << Calendar_Panel_Red;

  // The item panel.
  Calendar_RzPanel_Edit = new QFrame(host);
  Calendar_RzPanel_Edit->setObjectName("Calendar_RzPanel_Edit");
  Calendar_RzPanel_Edit->setFrameShape(QFrame::Box);
  Calendar_RzPanel_Edit->setAutoFillBackground(true);
  Calendar_RzPanel_Edit->setToolTip("Add date into Calendar");
  Calendar_RzPanel_Edit->setGeometry(200, 100, 400, 400);
  Calendar_Panel_Date = Panel("Calendar_Panel_Date", Calendar_RzPanel_Edit, QRect(8, 6, 100, 22));
  Calendar_Panel_DOW = Panel("Calendar_Panel_DOW", Calendar_RzPanel_Edit, QRect(112, 6, 100, 22));
  Calendar_Edit_Button_X = Button("Calendar_Edit_Button_X", "X", Calendar_RzPanel_Edit, QRect(370, 6, 22, 22));
  Calendar_GroupBox_Select = new QGroupBox("Select item to alter/add/delete", Calendar_RzPanel_Edit);
  Calendar_GroupBox_Select->setObjectName("Calendar_GroupBox_Select");
  Calendar_GroupBox_Select->setGeometry(4, 32, 392, 250);
  named << Calendar_RzPanel_Edit << Calendar_Panel_Date << Calendar_Panel_DOW << Calendar_Edit_Button_X
        << Calendar_GroupBox_Select;
  // k counts from 0 for the arrays, while the control names and Calendar_RadioButtonClick count
  // from 1: k = 0 is "Calendar_RadioButton_01".
  for (int k = 0; k < 10; ++k) {
    const QString nn = QString::number(k + 1).rightJustified(2, '0');
    auto* r = new QRadioButton(Calendar_GroupBox_Select);
    r->setObjectName("Calendar_RadioButton_" + nn);
    r->setGeometry(6, 20 + k * 23, 18, 20);
    // clicked comes from a click and not from setChecked, so code that checks a button has to call
    // Calendar_RadioButtonClick itself.
    connect(r, &QRadioButton::clicked, this, [this, k] { Calendar_RadioButtonClick(k + 1); });
    auto* p = Panel("Calendar_Date_Panel_" + nn, Calendar_GroupBox_Select, QRect(28, 20 + k * 23, 358, 20));
    p->setFrameShadow(QFrame::Sunken);
    Calendar_RadioButton[size_t(k)] = r;
    Calendar_Date_Panel[size_t(k)] = p;
    named << r << p;
  }
  Calendar_GroupBox_Enter = new QGroupBox("Enter Item details", Calendar_RzPanel_Edit);
  Calendar_GroupBox_Enter->setObjectName("Calendar_GroupBox_Enter");
  Calendar_GroupBox_Enter->setGeometry(4, 286, 392, 100);
  Calendar_Edit = new QLineEdit(Calendar_GroupBox_Enter);
  Calendar_Edit->setObjectName("Calendar_Edit");
  Calendar_Edit->setGeometry(6, 20, 380, 22);
  Calendar_Edit->setAutoFillBackground(true);
  named << Calendar_GroupBox_Enter << Calendar_Edit;
  for (int i = 0; i < 7; ++i) {
    auto* p = Panel(QString("Calendar_Panel_Choose_") + kColourWords[i], Calendar_GroupBox_Enter,
                    QRect(6 + i * 28, 46, 24, 20));
    Paint(p, KavoCalendarColors()[size_t(i)]);
    p->setToolTip(QString("Display date in ") + KavoCalendarColorNames()[size_t(i)]);
    p->installEventFilter(new Press(p, [this, i](Qt::MouseButton) { Calendar_Panel_Choose_ColorClick(i); }));
    Calendar_Panel_Choose[size_t(i)] = p;
    named << p;
  }
  Calendar_Button_Add = Button("Calendar_Button_Add", "Add/Change", Calendar_GroupBox_Enter, QRect(6, 72, 100, 22));
  Calendar_Button_Delete = Button("Calendar_Button_Delete", "Delete", Calendar_GroupBox_Enter, QRect(112, 72, 80, 22));
  Calendar_Edit_Button_Exit =
      Button("Calendar_Edit_Button_Exit", "Exit", Calendar_GroupBox_Enter, QRect(306, 72, 80, 22));
  named << Calendar_Button_Add << Calendar_Button_Delete << Calendar_Edit_Button_Exit;
  Calendar_RzPanel_Edit->hide();

  // The label panel.
  Calendar_RzPanel_Labels = new QFrame(host);
  Calendar_RzPanel_Labels->setObjectName("Calendar_RzPanel_Labels");
  Calendar_RzPanel_Labels->setFrameShape(QFrame::Box);
  Calendar_RzPanel_Labels->setAutoFillBackground(true);
  Calendar_RzPanel_Labels->setGeometry(200, 120, 400, 270);
  auto* title = new QLabel("Define Color identifiers     ", Calendar_RzPanel_Labels);
  title->setGeometry(8, 6, 300, 20);
  Calendar_Button_LabelX = Button("Calendar_Button_LabelX", "X", Calendar_RzPanel_Labels, QRect(370, 6, 22, 22));
  named << Calendar_RzPanel_Labels << Calendar_Button_LabelX;
  for (int i = 0; i < 7; ++i) {
    auto* e = new QLineEdit(Calendar_RzPanel_Labels);
    e->setObjectName(QString("Calendar_Edit_Label_") + kColourWords[i]);
    e->setGeometry(8, 32 + i * 28, 384, 24);
    e->setAutoFillBackground(true);
    Paint(e, KavoCalendarColors()[size_t(i)]);
    Calendar_Edit_Label[size_t(i)] = e;
    named << e;
  }
  Calendar_Button_LabelSave = Button("Calendar_Button_LabelSave", "Save", Calendar_RzPanel_Labels, QRect(8, 232, 80, 24));
  Calendar_Button_LabelCancel =
      Button("Calendar_Button_LabelCancel", "Close", Calendar_RzPanel_Labels, QRect(312, 232, 80, 24));
  named << Calendar_Button_LabelSave << Calendar_Button_LabelCancel;
  Calendar_RzPanel_Labels->hide();
  Main_Panel_Calendar->hide();
  // Registered in one go after building, so a new control has to be added to named to be
  // registered too.
  for (QObject* o : named) form.RegisterControl(o);

  connect(Calendar_YearPlanner, &TKavoYearPlanner::MouseDown, this,
          [this](Qt::MouseButton b, QPoint p) { Calendar_YearPlannerMouseDown(b, p); });
  connect(Calendar_YearPlanner, &TKavoYearPlanner::YearChange, this, [this] {
    // Clearing comes first: marks left from the previous year would make Calendar_Load_Dates see
    // conflicts that do not exist.
    Clear_Calendar();
    Calendar_Load_Dates();
  });
  connect(Calendar_Button_Add, &QPushButton::clicked, this, [this] { Calendar_Button_AddClick(); });
  connect(Calendar_Button_Delete, &QPushButton::clicked, this, [this] { Calendar_Button_DeleteClick(); });
  connect(Calendar_Edit_Button_Exit, &QPushButton::clicked, this, [this] { Calendar_Edit_Button_ExitClick(); });
  connect(Calendar_Edit_Button_X, &QPushButton::clicked, this, [this] { Calendar_Edit_Button_ExitClick(); });
  connect(Calendar_Button_LabelSave, &QPushButton::clicked, this, [this] { Calendar_Button_LabelSaveClick(); });
  connect(Calendar_Button_LabelCancel, &QPushButton::clicked, this, [this] { Calendar_Button_LabelCancelClick(); });
  connect(Calendar_Button_LabelX, &QPushButton::clicked, this, [this] { Calendar_Button_LabelCancelClick(); });
  SetEditColour(Qt::white);
  // The hook: "calendar year <y>" shows that year; "calendar press <month>
  // <day> left|right" presses that day's cell as a user does; "calendar
  // color <month> <day>" tells its colour (#rrggbb) and whether it is marked.
  KavoAutomation::AddCommand("calendar", [this](const QStringList& a, QString* answer) {
    TKavoYearPlanner* v = Calendar_YearPlanner;
    // A missing or non-numeric word gives 0, which fails the range test below and leads to the
    // usage answer.
    const int m = a.value(2).toInt(), d = a.value(3).toInt();
    const bool cell = m >= 1 && m <= 12 && d >= 1 && d <= 31;
    if (a.value(1) == "year" && a.size() == 3) {
      v->SetYear(a[2].toInt());
      *answer = "ok";
    } else if (a.value(1) == "press" && a.size() == 5 && cell) {
      const Qt::MouseButton b = a[4] == "right" ? Qt::RightButton : Qt::LeftButton;
      const QPointF at(v->CellCentre(m, d));
      QMouseEvent press(QEvent::MouseButtonPress, at, v->mapToGlobal(at), b, b, Qt::NoModifier);
      QMouseEvent release(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
      // Sent directly to the planner, the press is handled before the call returns, so an item
      // panel it opens is already there when "ok" is answered.
      QApplication::sendEvent(v, &press);
      QApplication::sendEvent(v, &release);
      *answer = "ok";
    } else if (a.value(1) == "color" && a.size() == 4 && cell) {
      *answer = "ok " + v->CellColor(m, d).name() + (v->CellMarked(m, d) ? " marked" : "");
    } else {
      *answer = "error usage: calendar year <y> | press <month> <day> left|right | color <month> <day>";
    }
  });
}

QString TKavoCalendar::FileName() const { return KavoWithSlash(f_.G_Data_Dir) + "CALENDAR.kav"; }

void TKavoCalendar::Message(const QString& title, const QString& text) {
  if (f_.ShowMessage) f_.ShowMessage(title, text);
}

// Copies the supplied calendar only when the user has none, so existing entries are not replaced.
// It has to run before Calendar_File_Read to have an effect on that read.
void TKavoCalendar::Calendar_Seed(const QString& exe_dir) {
  const QString seed = KavoWithSlash(exe_dir) + "CALENDAR.new";
  if (QFile::exists(seed) && !QFile::exists(FileName())) QFile::copy(seed, FileName());
}

void TKavoCalendar::Calendar_File_Read() {
  // Emptied first because the parser appends. If the file is missing or cannot be opened, the list
  // stays empty and the labels keep their texts. The planner's cells are not touched; the caller
  // recolours them.
  Data.Items.clear();
  QFile file(FileName());
  if (file.exists() && file.open(QIODevice::ReadOnly)) {
    KavoCalendarParse(QString::fromLatin1(file.readAll()), &Data);
    Calendar_Load_Labels();
  }
}

// Sorts Data.Items as a side effect, then writes through QSaveFile, which replaces the old file
// only at commit. After a failed or short write the old file therefore remains, the user is told,
// and false is returned.
bool TKavoCalendar::Calendar_File_Save() {
  Calendar_Sort(Data.Items);
  QSaveFile file(FileName());
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
    const QByteArray bytes = KavoCalendarText(Data).toLatin1();
    ok = file.write(bytes) == bytes.size() && file.commit();
  }
  if (!ok) {
    Message("File Error", "Unable to save the calendar to " + FileName() + "\n" + file.errorString());
  }
  return ok;
}

void TKavoCalendar::Calendar_Load_Labels() {
  for (size_t i = 0; i < 7; ++i) Calendar_Panel_Color[i]->setText(Data.Labels[i]);
}

void TKavoCalendar::Clear_Calendar() {
  TKavoYearPlanner* v = Calendar_YearPlanner;
  const int y = v->Year();
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 31; ++d) {
      QDate date(y, m, d);
      if (!date.isValid()) continue;  // the day does not exist in that month
      // Qt counts Monday as 1, so 6 and 7 are Saturday and Sunday.
      const bool weekend = date.dayOfWeek() >= 6;
      v->SetCell(date, weekend ? v->WeekendColor : v->DayColor, false);
    }
  // The selection returns to today; in another year no cell is framed.
  v->Select(QDate::currentDate());
}

// Expects cells fresh from Clear_Calendar, since a marked cell is taken to hold an earlier item of
// the same day.
void TKavoCalendar::Calendar_Load_Dates() {
  TKavoYearPlanner* v = Calendar_YearPlanner;
  for (const Calendar_Date_def& it : Data.Items) {
    if (it.Date.year() != v->Year()) continue;
    const int m = it.Date.month(), d = it.Date.day();
    // Equal colours keep the cell, different ones turn it red. LIME, LIME, BLUE gives lime, lime,
    // red, and it stays red because no item colour equals red.
    if (v->CellMarked(m, d))
      v->SetCell(it.Date, v->CellColor(m, d).rgb() == it.Color.rgb() ? it.Color : KavoCalendarConflict(), true);
    else
      v->SetCell(it.Date, it.Color, true);
  }
}

QColor TKavoCalendar::EditColour() const { return ColourOf(Calendar_Edit); }
void TKavoCalendar::SetEditColour(const QColor& c) { Paint(Calendar_Edit, c); }

void TKavoCalendar::Calendar_YearPlannerMouseDown(Qt::MouseButton button, const QPoint& pos) {
  // Clicks on the headers.
  if (pos.x() < int(std::lround(108 * f_.G_Resizer_Width_Ratio)) ||
      pos.y() < int(std::lround(39 * f_.G_Resizer_Height_Ratio)))
    return;
  const QDate day = Calendar_YearPlanner->Selected();
  // The planner has already selected the pressed day. The second test is needed for a day the
  // month does not have, where Selected() still holds an earlier date.
  if (!day.isValid() || !Calendar_YearPlanner->DateAt(pos).isValid()) return;
  const bool edit = button != Qt::LeftButton;
  for (QRadioButton* r : Calendar_RadioButton) r->setVisible(edit);
  // For viewing, the panel ends below the list, as the entry box is hidden. At design size that is
  // a height of 397 for editing and 289 for viewing.
  Calendar_RzPanel_Edit->resize(Calendar_RzPanel_Edit->width(),
                                edit ? Calendar_GroupBox_Enter->geometry().bottom() + 12
                                     : Calendar_GroupBox_Select->geometry().bottom() + 8);
  Calendar_GroupBox_Enter->setVisible(edit);
  for (QLabel* p : Calendar_Date_Panel) {
    p->clear();
    Paint(p, Qt::white);
    // kNoItem marks a row without an item; rows still unfilled after the loop below keep it.
    p->setProperty("Tag", kNoItem);
  }
  SetEditColour(Qt::white);
  Calendar_Panel_Date->setText(day.toString("yyyy/MM/dd"));
  Calendar_Panel_DOW->setText(QLocale::c().dayName(day.dayOfWeek(), QLocale::LongFormat));
  int n = 0;
  // The row's Tag holds the position in Data.Items, not the row number: if items 0 and 3 fall on
  // the day, rows 01 and 02 get Tags 0 and 3. Items after the tenth are not listed.
  for (int i = 0; i < Data.Items.size() && n < 10; ++i)
    if (Data.Items[i].Date == day) {
      QLabel* p = Calendar_Date_Panel[size_t(n++)];
      p->setText(Data.Items[i].Text);
      Paint(p, Data.Items[i].Color);
      p->setProperty("Tag", i);
    }
  if (edit) {
    Calendar_RadioButton[0]->setChecked(true);
    // Loads the first row into the edit, since setChecked does not emit clicked.
    Calendar_RadioButtonClick(1);
    Calendar_RzPanel_Edit->show();
    Calendar_RzPanel_Edit->raise();
    // The planner stays disabled while the panel is open, so the day and the rows' positions
    // cannot change under it. Leaving the panel or saving enables it again.
    Calendar_YearPlanner->setEnabled(false);
  } else if (n > 0) {
    // Viewing a day without items opens nothing.
    Paint(Calendar_RzPanel_Edit, f_.UT_Set_PopupColor());
    Calendar_RzPanel_Edit->show();
    Calendar_RzPanel_Edit->raise();
    Calendar_YearPlanner->setEnabled(false);
  }
}

// Copies the row's colour, text and Tag into the edit, which the Add and Delete buttons work from.
// An empty row gives white, no text and kNoItem, so Add then makes a new item.
void TKavoCalendar::Calendar_RadioButtonClick(int k) {
  if (k < 1 || k > 10) return;
  QLabel* p = Calendar_Date_Panel[size_t(k - 1)];
  SetEditColour(ColourOf(p));
  Calendar_Edit->setText(p->text());
  Calendar_Edit->setProperty("Tag", p->property("Tag"));
}

void TKavoCalendar::Calendar_Panel_Choose_ColorClick(int colour) {
  // Only the edit's colour changes; the item itself takes it when Add/Change is pressed.
  if (colour >= 0 && colour < 7) SetEditColour(KavoCalendarColors()[size_t(colour)]);
}

void TKavoCalendar::AfterChange() {
  // Saving sorts the items, so the Tags in the panel no longer hold; the panel is closed and the
  // cells are coloured anew from the list.
  const bool saved = Calendar_File_Save();
  Calendar_RzPanel_Edit->hide();
  Calendar_YearPlanner->setEnabled(true);
  // After a failed write the items stay as shown; otherwise they are read back.
  if (saved) Calendar_File_Read();
  Clear_Calendar();
  Calendar_Load_Dates();
}

void TKavoCalendar::Calendar_Button_AddClick() {
  if (Calendar_Edit->text().trimmed().isEmpty()) {
    Message("Text Error", "Must enter Text - Try again?");
    return;
  }
  // White stands for no choice, as an empty row has it.
  if (EditColour().rgb() == QColor(Qt::white).rgb()) {
    Message("Color Error", "Must select Color - Try again?");
    return;
  }
  int tag = Calendar_Edit->property("Tag").isValid() ? Calendar_Edit->property("Tag").toInt() : kNoItem;
  // A Tag outside the list means a new item; otherwise the item at that position is changed in
  // place and keeps its date.
  if (tag < 0 || tag >= Data.Items.size()) {
    // The day is taken from the panel's text, so the format must be the one
    // Calendar_YearPlannerMouseDown writes.
    const QDate d = QDate::fromString(Calendar_Panel_Date->text(), "yyyy/MM/dd");
    if (!d.isValid()) return;
    Calendar_Date_def it;
    it.Date = d;
    it.Year = quint16(d.year());
    it.Month = quint16(d.month());
    it.Day = quint16(d.day());
    Data.Items.push_back(it);
    tag = int(Data.Items.size()) - 1;
    Calendar_Edit->setProperty("Tag", tag);
  }
  Data.Items[tag].Color = EditColour();
  Data.Items[tag].Text = Calendar_Edit->text();
  AfterChange();
}

void TKavoCalendar::Calendar_Button_DeleteClick() {
  const int tag = Calendar_Edit->property("Tag").isValid() ? Calendar_Edit->property("Tag").toInt() : kNoItem;
  // With an empty row selected nothing is removed, but the calendar is still saved and the panel
  // closes.
  if (tag >= 0 && tag < Data.Items.size()) Data.Items.removeAt(tag);
  AfterChange();
}

void TKavoCalendar::Calendar_Edit_Button_ExitClick() {
  Calendar_RzPanel_Edit->hide();
  Calendar_YearPlanner->setEnabled(true);
}

void TKavoCalendar::Calendar_Panel_ColorMouseDown(Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  // Refilled from the stored labels at each opening, so the edits start from what is in use.
  for (size_t i = 0; i < 7; ++i) Calendar_Edit_Label[i]->setText(Data.Labels[i]);
  Calendar_RzPanel_Labels->show();
  Calendar_RzPanel_Labels->raise();
}

void TKavoCalendar::Calendar_Button_LabelSaveClick() {
  for (size_t i = 0; i < 7; ++i) Data.Labels[i] = Calendar_Edit_Label[i]->text();
  Calendar_Load_Labels();
  Calendar_RzPanel_Labels->hide();
  // The labels share the file with the items, so the whole calendar is written. If that fails, the
  // new labels still apply in memory.
  Calendar_File_Save();
}

void TKavoCalendar::Calendar_Button_LabelCancelClick() {
  Calendar_RzPanel_Labels->hide();
  for (size_t i = 0; i < 7; ++i) Calendar_Edit_Label[i]->setText(Data.Labels[i]);
}

void TKavoCalendar::ShowToday() {
  const QDate today = QDate::currentDate();
  // The form's resize ratios can differ from one showing to the next, so the header is set each
  // time, in step with the limits in Calendar_YearPlannerMouseDown.
  Calendar_YearPlanner->SetHeader(int(std::lround(108 * f_.G_Resizer_Width_Ratio)),
                                  int(std::lround(39 * f_.G_Resizer_Height_Ratio)));
  Calendar_YearPlanner->SetToday(today);
  if (Calendar_YearPlanner->Year() != today.year())
    Calendar_YearPlanner->SetYear(today.year());  // recolours through the year change
  Calendar_YearPlanner->Select(today);
  Calendar_YearPlanner->setEnabled(true);
  Calendar_YearPlanner->setFocus();
}
