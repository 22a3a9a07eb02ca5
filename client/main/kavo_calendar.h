// The main window's year calendar: the year planner control, the event
// items and colour labels kept in CALENDAR.kav, the item panel and the label
// panel.
#pragma once

#include <QColor>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QVector>
#include <array>
#include <functional>

class TForm_KAVO;

// ---- The year planner -------------------------------------------------------

// Twelve month rows of 31 day cells under a header of the year and the day
// numbers, month names to the left. Every cell has a colour and a marked
// flag; today's cell carries a mark. The arrows of the header change the year.
class TKavoYearPlanner : public QWidget {
  Q_OBJECT
 public:
  explicit TKavoYearPlanner(QWidget* parent = nullptr);

  int Year() const { return year_; }
  void SetYear(int year);  // emits YearChange when the year changes
  QColor DayColor = QColor(255, 255, 255), WeekendColor = QColor(192, 192, 192);
  // The cell of a date of the shown year (false for another year).
  bool SetCell(const QDate& d, const QColor& colour, bool marked);
  QColor CellColor(int month, int day) const { return cells_[Index(month, day)].Colour; }
  bool CellMarked(int month, int day) const { return cells_[Index(month, day)].Marked; }
  // Today's mark (image 0): the date drawn with a ring.
  void SetToday(const QDate& d);
  QDate Today() const { return today_; }
  QDate Selected() const { return selected_; }
  void Select(const QDate& d);
  // The header's width and height (the month names' column, the year and
  // day-number rows) in pixels.
  void SetHeader(int width, int height);
  int HeaderWidth() const { return head_w_; }
  int HeaderHeight() const { return head_h_; }
  // The date of the cell at p, invalid in the headers or outside a month's days.
  QDate DateAt(const QPoint& p) const;
  // The centre of a day's cell.
  QPoint CellCentre(int month, int day) const;
  // The hint of a day cell (the day's items).
  std::function<QString(const QDate&)> DayHint;

 signals:
  void YearChange(int year);
  // A press on the control (the date under it is selected first).
  void MouseDown(Qt::MouseButton button, QPoint pos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  struct Cell {
    QColor Colour;
    bool Marked = false;
  };
  static int Index(int month, int day) { return (month - 1) * 31 + (day - 1); }
  QRect CellRect(int month, int day) const;
  QRect PrevRect() const;
  QRect NextRect() const;
  std::array<Cell, 12 * 31> cells_{};
  int year_;
  QDate today_, selected_;
  int head_w_ = 108, head_h_ = 39;
};

// ---- The file -----------------------------------------------------------------

struct Calendar_Date_def {
  quint16 Year = 0, Month = 0, Day = 0;
  QDate Date;
  QColor Color;
  QString Text;
};
struct KavoCalendarData {
  std::array<QString, 7> Labels;
  QVector<Calendar_Date_def> Items;
};
// The seven colours YELLOW .. PINK and the conflict colour RED.
const std::array<QColor, 7>& KavoCalendarColors();
const std::array<const char*, 7>& KavoCalendarColorNames();
QColor KavoCalendarConflict();
// The name an item's colour is written with (YELLOW for any colour not of the table).
QString KavoCalendarColorName(const QColor& c);
// Reads the file's text: labels replace those in data, items are appended
// in file order; comments and lines that do not read are skipped.
void KavoCalendarParse(const QString& text, KavoCalendarData* data);
// Sorts the items by date, equal dates keeping their order.
void Calendar_Sort(QVector<Calendar_Date_def>& items);
// The file's text in its written form (the items in the order given).
QString KavoCalendarText(const KavoCalendarData& data);

// ---- The calendar panel ---------------------------------------------------

class TKavoCalendar : public QObject {
  Q_OBJECT
 public:
  explicit TKavoCalendar(TForm_KAVO& form);

  QFrame* Main_Panel_Calendar;
  TKavoYearPlanner* Calendar_YearPlanner;
  QLabel* Calendar_Panel_Label;
  QPushButton* Calendar_Button_Exit;
  QLabel* Calendar_Panel_Red;
  std::array<QLabel*, 7> Calendar_Panel_Color{};  // Calendar_Panel_Yellow .. _Pink
  // The item panel.
  QFrame* Calendar_RzPanel_Edit;
  QGroupBox *Calendar_GroupBox_Select, *Calendar_GroupBox_Enter;
  QLabel *Calendar_Panel_Date, *Calendar_Panel_DOW;
  std::array<QLabel*, 10> Calendar_Date_Panel{};
  std::array<QRadioButton*, 10> Calendar_RadioButton{};
  QLineEdit* Calendar_Edit;
  std::array<QLabel*, 7> Calendar_Panel_Choose{};
  QPushButton *Calendar_Button_Add, *Calendar_Button_Delete, *Calendar_Edit_Button_Exit, *Calendar_Edit_Button_X;
  // The label panel.
  QFrame* Calendar_RzPanel_Labels;
  std::array<QLineEdit*, 7> Calendar_Edit_Label{};
  QPushButton *Calendar_Button_LabelSave, *Calendar_Button_LabelCancel, *Calendar_Button_LabelX;

  KavoCalendarData Data;
  QString FileName() const;
  // A first start: CALENDAR.new of the program folder becomes the calendar
  // file when there is none yet.
  void Calendar_Seed(const QString& exe_dir);
  void Calendar_File_Read();
  // Sorts and rewrites the file in one replace; false (the file error
  // shown) when it cannot be written.
  bool Calendar_File_Save();
  void Calendar_Load_Labels();
  void Clear_Calendar();
  void Calendar_Load_Dates();

  void Calendar_YearPlannerMouseDown(Qt::MouseButton button, const QPoint& pos);
  void Calendar_RadioButtonClick(int k);
  void Calendar_Panel_Choose_ColorClick(int colour);
  void Calendar_Button_AddClick();
  void Calendar_Button_DeleteClick();
  void Calendar_Edit_Button_ExitClick();
  void Calendar_Panel_ColorMouseDown(Qt::MouseButton button);
  void Calendar_Button_LabelSaveClick();
  void Calendar_Button_LabelCancelClick();
  // The calendar shown: today marked and selected, the current year.
  void ShowToday();

  static constexpr int kNoItem = 65535;

 private:
  void AfterChange();
  void Message(const QString& title, const QString& text);
  QColor EditColour() const;
  void SetEditColour(const QColor& c);
  TForm_KAVO& f_;
};
