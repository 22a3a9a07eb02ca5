// The frame's sort/filter panel: opening it for a column, setting and clearing
// a column's filter, the filter pass over rows or records, "No Filter", and
// sorting the selected column.
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_util.h"

namespace {
// Day zero of the stored filter dates. A date is kept as whole days from here and a time as a
// fraction of a day, so the next day at 06:00 is 1 and 0.25.
const QDateTime kDayBase(QDate(1899, 12, 30), QTime(0, 0));
double DateToDays(const QDate& d) { return double(kDayBase.date().daysTo(d)); }
double TimeToFraction(const QTime& t) { return double(t.msecsSinceStartOfDay()) / 86400000.0; }
// The floor drops any time of day, so 1.75 gives the day after the base date.
QDate DaysToDate(double days) { return kDayBase.date().addDays(qint64(std::floor(days))); }
QTime FractionToTime(double f) {
  double frac = f - std::floor(f);
  // Rounding can reach a full day: 0.9999999999 gives 86400000 ms, which is no valid time. The
  // remainder turns it into 0, midnight.
  return QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000);
}
// The position in this list is what Grid_Filter_Set stores as the age unit and OpenSortFilter
// selects again, so reordering the entries would change the meaning of stored filters.
const char* kUnits[] = {"Days", "Hours", "Minutes", "Seconds"};

QString CleanHeader(QString h) {
  UT_Filter_Non_Ascii(h);
  return h;
}
QString StatusCss() { return "QLabel { color: red; font-weight: bold; }"; }
}  // namespace

// Creates only the hidden, movable panel. Its controls are built by EnsureSortFilterContents when
// first needed.
void TFrKavoGrid::BuildSortFilterPanel() {
  auto& o = owned_;
  SortFilter_Panel = new TKavoPanel(this, "SortFilter_Panel");
  o.emplace_back(SortFilter_Panel);
  SortFilter_Panel->setGeometry(0, 0, 400, 220);
  SortFilter_Panel->OnMouseDown = [this](TKavoPanel* p) { PanelMove(p); };
  SortFilter_Panel->hide();
}

// Every method that uses the panel's controls must call this first, or check sort_built_ as
// ResetFilterControls does, because the control pointers are not set up before then.
void TFrKavoGrid::EnsureSortFilterContents() {
  if (sort_built_) return;
  // Set before building, because the build ends with ResetFilterControls, which returns at once
  // while the flag is false and would leave the controls without their starting state.
  sort_built_ = true;
  // Remembers where the new controls begin in owned_, so that AdoptBuiltControls is told to start
  // from those just built.
  const size_t from = owned_.size();
  BuildSortFilterContents();
  AdoptBuiltControls(from);
}

void TFrKavoGrid::BuildSortFilterContents() {
  auto& o = owned_;
  // Gives a control its parent, name and place, records it in owned_ and returns it with its own
  // type, so the result can be assigned straight to a member.
  auto make = [&](auto* w, QWidget* parent, const QString& name, const QRect& r) {
    w->setParent(parent);
    w->setObjectName(name);
    w->setGeometry(r);
    o.emplace_back(w);
    return w;
  };
  Sort_GroupBox = make(new QGroupBox, SortFilter_Panel, "Sort_GroupBox", QRect(8, 8, 290, 44));
  Sort_RzBitBtn_Ascend = make(new QPushButton("Ascending"), Sort_GroupBox, "Sort_RzBitBtn_Ascend", QRect(8, 18, 130, 22));
  Sort_RzBitBtn_Descend = make(new QPushButton("Descending"), Sort_GroupBox, "Sort_RzBitBtn_Descend", QRect(148, 18, 130, 22));
  Filter_RzButton_Close = make(new QPushButton("Cancel"), SortFilter_Panel, "Filter_RzButton_Close", QRect(308, 8, 84, 200));
  connect(Sort_RzBitBtn_Ascend, &QPushButton::clicked, this, [this] { Sort_RzBitBtn_AscendClick(); });
  connect(Sort_RzBitBtn_Descend, &QPushButton::clicked, this, [this] { Sort_RzBitBtn_DescendClick(); });
  connect(Filter_RzButton_Close, &QPushButton::clicked, this, [this] { Filter_RzButton_CloseClick(); });

  const QRect box(8, 56, 290, 150);
  // Builds the part that the four filter boxes share. All four lie on the same rectangle, so only
  // one may be visible at a time. The kind given here is what "Use Filter" passes to
  // Grid_Filter_Set, and it equals the column's sort/filter type: 1 string, 2 number, 3 character,
  // 4 date and time. "Clear Filter" passes 0.
  auto filterBox = [&](const QString& name, const QString& title, QPushButton** use, const QString& useName, int kind,
                       QLabel** status, const QString& statusName, const QString& statusText) {
    auto* g = make(new QGroupBox(title), SortFilter_Panel, name, box);
    *use = make(new QPushButton("Use Filter"), g, useName, QRect(8, 96, 100, 22));
    auto* clear = make(new QPushButton("Clear Filter"), g, name + "_NoFilter", QRect(118, 96, 100, 22));
    // Collects the "Clear Filter" buttons of the boxes, in the order in which the boxes are built.
    Filter_RzBitBtn_NoFilter.push_back(clear);
    *status = make(new QLabel(statusText), g, statusName, QRect(8, 124, 274, 18));
    (*status)->setStyleSheet(StatusCss());
    (*status)->hide();
    connect(*use, &QPushButton::clicked, this, [this, kind] { Grid_Filter_Set(kind); });
    connect(clear, &QPushButton::clicked, this, [this] { Grid_Filter_Set(0); });
    g->hide();
    return g;
  };
  Filter_GroupBox_Str = filterBox("Filter_GroupBox_Str", "Filter String", &Filter_RzBitBtn_Str_Filter,
                                  "Filter_RzBitBtn_Str_Filter", 1, &Filter_Label_Str_Status, "Filter_Label_Str_Status",
                                  "Must select either Include or Exclude");
  Filter_Edit_Str = make(new QLineEdit, Filter_GroupBox_Str, "Filter_Edit_Str", QRect(8, 20, 274, 22));
  Filter_RadioButton_Str_Include = make(new QRadioButton("Include Filter string"), Filter_GroupBox_Str,
                                        "Filter_RadioButton_Str_Include", QRect(8, 48, 274, 20));
  Filter_RadioButton_Str_Exclude = make(new QRadioButton("Excludes Filter String"), Filter_GroupBox_Str,
                                        "Filter_RadioButton_Str_Exclude", QRect(8, 70, 274, 20));
  Filter_GroupBox_Nbr = filterBox("Filter_GroupBox_Nbr", "Filter Number", &Filter_RzBitBtn_Nbr_Filter,
                                  "Filter_RzBitBtn_Nbr_Filter", 2, &Filter_Label_Nbr_Status, "Filter_Label_Nbr_Status",
                                  "Min cannot be greater than Max");
  make(new QLabel("Minimum display value"), Filter_GroupBox_Nbr, "Filter_Label_Nbr_Min", QRect(8, 20, 150, 20));
  make(new QLabel("Maximum display value"), Filter_GroupBox_Nbr, "Filter_Label_Nbr_Max", QRect(8, 44, 150, 20));
  Filter_RzEdit_Nbr_Min = make(new QLineEdit, Filter_GroupBox_Nbr, "Filter_RzEdit_Nbr_Min", QRect(160, 20, 122, 20));
  Filter_RzEdit_Nbr_Max = make(new QLineEdit, Filter_GroupBox_Nbr, "Filter_RzEdit_Nbr_Max", QRect(160, 44, 122, 20));
  for (QLineEdit* e : {Filter_RzEdit_Nbr_Min, Filter_RzEdit_Nbr_Max}) {
    e->setMaxLength(15);
    e->setAlignment(Qt::AlignRight);
    // Only digits and "." are typed into the bounds.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), e));
  }
  make(new QLabel("Column Total"), Filter_GroupBox_Nbr, "Filter_Label_Nbr_Total", QRect(8, 68, 150, 20));
  Filter_RzPanel_Nbr_Total = make(new QLabel, Filter_GroupBox_Nbr, "Filter_RzPanel_Nbr_Total", QRect(160, 68, 122, 20));
  Filter_RzPanel_Nbr_Total->setToolTip("Column total for all visible rows\r\rNote: might not be a useful value.");
  Filter_RzPanel_Nbr_Total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Filter_GroupBox_Chr = filterBox("Filter_GroupBox_Chr", "Filter Character", &Filter_RzBitBtn_Chr_Filter,
                                  "Filter_RzBitBtn_Chr_Filter", 3, &Filter_Label_Chr_Status, "Filter_Label_Chr_Status",
                                  "Must select either Include or Exclude");
  Filter_RadioButton_Chr_Include = make(new QRadioButton, Filter_GroupBox_Chr, "Filter_RadioButton_Chr_Include",
                                        QRect(8, 24, 274, 20));
  Filter_RadioButton_Chr_Exclude = make(new QRadioButton, Filter_GroupBox_Chr, "Filter_RadioButton_Chr_Exclude",
                                        QRect(8, 50, 274, 20));
  Filter_GroupBox_Tim = filterBox("Filter_GroupBox_Tim", "Filter DateTime", &Filter_RzBitBtn_Tim_Filter,
                                  "Filter_RzBitBtn_Tim_Filter", 4, &Filter_Label_Tim_Status, "Filter_Label_Tim_Status",
                                  "Must select a Date/Time Filter Method");
  auto* times = make(new QGroupBox("Set Times"), Filter_GroupBox_Tim, "Filter_GroupBox_Times", QRect(4, 14, 178, 80));
  Filter_CheckBox_Start = make(new QCheckBox("Start"), times, "Filter_CheckBox_Start", QRect(4, 16, 50, 20));
  Filter_CheckBox_Stop = make(new QCheckBox("Stop"), times, "Filter_CheckBox_Stop", QRect(4, 46, 50, 20));
  Filter_DatePicker_Start = make(new QDateEdit, times, "Filter_DatePicker_Start", QRect(54, 16, 56, 20));
  Filter_TimePicker_Start = make(new QTimeEdit, times, "Filter_TimePicker_Start", QRect(110, 16, 40, 20));
  Filter_Button_StartNow = make(new QPushButton("Now"), times, "Filter_Button_StartNow", QRect(150, 16, 24, 20));
  Filter_DatePicker_Stop = make(new QDateEdit, times, "Filter_DatePicker_Stop", QRect(54, 46, 56, 20));
  Filter_TimePicker_Stop = make(new QTimeEdit, times, "Filter_TimePicker_Stop", QRect(110, 46, 40, 20));
  Filter_Button_StopNow = make(new QPushButton("Now"), times, "Filter_Button_StopNow", QRect(150, 46, 24, 20));
  for (QDateEdit* d : {Filter_DatePicker_Start, Filter_DatePicker_Stop}) d->setDisplayFormat("yyyy/MM/dd");
  for (QTimeEdit* t : {Filter_TimePicker_Start, Filter_TimePicker_Stop}) t->setDisplayFormat("HH:mm:ss");
  auto* age = make(new QGroupBox("or Set Age"), Filter_GroupBox_Tim, "Filter_GroupBox_Age", QRect(186, 14, 100, 80));
  Filter_RzNumericEdit_Value = make(new QSpinBox, age, "Filter_RzNumericEdit_Value", QRect(4, 16, 44, 20));
  Filter_RzNumericEdit_Value->setRange(0, 2147483647);
  Filter_RzNumericEdit_Value->setGroupSeparatorShown(true);
  Filter_RzComboBox_Type = make(new QComboBox, age, "Filter_RzComboBox_Type", QRect(50, 16, 48, 20));
  // Filled before ResetFilterControls runs, which selects an entry by its index.
  for (const char* u : kUnits) Filter_RzComboBox_Type->addItem(u);
  Filter_RzRadioButton_Over = make(new QRadioButton("Age over"), age, "Filter_RzRadioButton_Over", QRect(4, 40, 90, 18));
  Filter_RzRadioButton_Under = make(new QRadioButton("Age under"), age, "Filter_RzRadioButton_Under", QRect(4, 58, 90, 18));
  // The two age buttons exclude each other, and both can be cleared.
  Filter_RzRadioButton_Over->setAutoExclusive(false);
  Filter_RzRadioButton_Under->setAutoExclusive(false);
  connect(Filter_CheckBox_Start, &QCheckBox::clicked, this, [this] { Filter_CheckBox_StartClick(); });
  connect(Filter_CheckBox_Stop, &QCheckBox::clicked, this, [this] { Filter_CheckBox_StopClick(); });
  connect(Filter_Button_StartNow, &QPushButton::clicked, this, [this] { Filter_Button_StartNowClick(); });
  connect(Filter_Button_StopNow, &QPushButton::clicked, this, [this] { Filter_Button_StopNowClick(); });
  // With auto-exclusion off, each button has to clear the other itself. setChecked does not emit
  // clicked, so the two handlers do not set each other off.
  connect(Filter_RzRadioButton_Over, &QRadioButton::clicked, this, [this] {
    Filter_RzRadioButton_Under->setChecked(false);
    Filter_RzRadioButton_OverUnderClick();
  });
  connect(Filter_RzRadioButton_Under, &QRadioButton::clicked, this, [this] {
    Filter_RzRadioButton_Over->setChecked(false);
    Filter_RzRadioButton_OverUnderClick();
  });
  ResetFilterControls();
}

// Resets only the controls on the panel. A column's stored filter stays as it is until ClearFilter
// is called for it.
void TFrKavoGrid::ResetFilterControls() {
  // Controls not built yet are built in this state.
  if (!sort_built_) return;
  Filter_RzEdit_Nbr_Min->clear();
  Filter_RzEdit_Nbr_Max->clear();
  Filter_Edit_Str->clear();
  Filter_RadioButton_Str_Include->setChecked(true);
  Filter_RadioButton_Chr_Include->setChecked(true);
  Filter_CheckBox_Start->setChecked(false);
  Filter_CheckBox_Stop->setChecked(false);
  QDateTime now = Now ? Now() : QDateTime::currentDateTime();
  Filter_DatePicker_Start->setDate(now.date());
  Filter_DatePicker_Stop->setDate(now.date());
  Filter_TimePicker_Start->setTime(now.time());
  Filter_TimePicker_Stop->setTime(now.time());
  Filter_RzRadioButton_Over->setChecked(false);
  Filter_RzRadioButton_Under->setChecked(false);
  Filter_RzNumericEdit_Value->setValue(0);
  // Index 2 is "Minutes" in kUnits.
  Filter_RzComboBox_Type->setCurrentIndex(2);
  // These stay disabled until Start, Stop or one of the age buttons is chosen.
  for (QWidget* w : std::initializer_list<QWidget*>{Filter_Button_StartNow, Filter_Button_StopNow, Filter_DatePicker_Start,
                                                     Filter_TimePicker_Start, Filter_DatePicker_Stop,
                                                     Filter_TimePicker_Stop, Filter_RzNumericEdit_Value,
                                                     Filter_RzComboBox_Type})
    w->setEnabled(false);
}

// Fills the panel from the filter stored for column c and fits its size to the box shown. Type 0
// gets no box and leaves early; a type other than 1 to 4 gets the sort buttons alone. The method
// does not show the panel itself.
void TFrKavoGrid::OpenSortFilter(int c) {
  EnsureSortFilterContents();
  // The top bit is masked off, so 0x82 is handled as type 2.
  unsigned char t = Grid->GetSortFilterType(c) & 0x7F;
  // Grid_Filter_Set and SortSelected take no column; they work on the selected one, so it has to
  // be set here.
  Grid->SetSelectedCol(c);
  QString H = CleanHeader(Grid->GetColHeader(c));
  QString L = Grid->GetHintCell(c, 0);
  // Drops the first two characters and the last one of the heading's hint, so "A=Active." gives
  // "Active". The lower limit of 0 matters for hints shorter than three characters, since mid()
  // takes a negative length as "up to the end".
  L = L.mid(2, std::max<qsizetype>(0, L.size() - 3));
  if (int cr = int(L.indexOf('\r')); cr >= 0) L = L.left(cr);
  for (QGroupBox* g : {Filter_GroupBox_Str, Filter_GroupBox_Nbr, Filter_GroupBox_Chr, Filter_GroupBox_Tim}) g->hide();
  if (t == 0) return;
  Sort_GroupBox->setTitle("Sort " + H);
  Sort_GroupBox->setEnabled(true);
  QGroupBox* shown = nullptr;
  if (t == 1) {
    shown = Filter_GroupBox_Str;
    // The controls are shared by all columns of a type, so they are loaded from this column each
    // time and do not keep what was entered for another.
    Filter_Edit_Str->setText(Grid->GetFilterString(c));
    if (Grid->GetFilterInclude(c)) Filter_RadioButton_Str_Include->setChecked(true);
    else Filter_RadioButton_Str_Exclude->setChecked(true);
  } else if (t == 2) {
    shown = Filter_GroupBox_Nbr;
    double total = 0;
    int decimals = 0;
    // In dataset mode the grid holds only a page of rows, so the total is taken from the records
    // themselves, limited to those the filters show.
    if (Grid->DatasetMode) {
      auto* m = Grid->mData();
      int f = m->FieldIndex(Grid->DatasetFieldName(c));
      // A field that is not found gives f below 0; the loop then does not run and the total stays
      // 0.
      for (int i = 1; f >= 0 && i <= m->RecordCount(); ++i)
        if (Grid->GetShowRec(i)) {
          QString v = m->FieldText(i, f).trimmed();
          total += UT_StrToDouble(v);
          decimals = std::max(decimals, UT_StrDoubleDecimals(v));
        }
    } else {
      for (int r = 1; r < Grid->RowCount(); ++r)
        if (!Grid->RowIsHidden(r)) {
          total += UT_StrToDouble(Grid->Cells(c, r));
          decimals = std::max(decimals, UT_StrDoubleDecimals(Grid->Cells(c, r)));
        }
    }
    // The total is shown with as many decimals as the most precise value has, up to 6: 1.5 and
    // 2.25 give 3.75.
    decimals = std::min(decimals, 6);
    QLocale en(QLocale::English);
    Filter_RzPanel_Nbr_Total->setText(en.toString(total, 'f', decimals));
    // 0 and 2147483647 stand for "no bound" and appear as empty fields. Grid_Filter_Set stores the
    // same two values when a field is left empty, so the two places must change together.
    double mn = Grid->GetFilterMin(c), mx = Grid->GetFilterMax(c);
    Filter_RzEdit_Nbr_Min->setText(mn == 0 ? QString() : QString::number(mn, 'g', 15));
    Filter_RzEdit_Nbr_Max->setText(mx == 2147483647.0 ? QString() : QString::number(mx, 'g', 15));
  } else if (t == 3) {
    shown = Filter_GroupBox_Chr;
    Filter_RadioButton_Chr_Include->setText("Include only " + H + " (" + L + ")");
    Filter_RadioButton_Chr_Exclude->setText("Exclude if " + H + "    (" + L + ")");
    if (Grid->GetFilterInclude(c)) Filter_RadioButton_Chr_Include->setChecked(true);
    else Filter_RadioButton_Chr_Exclude->setChecked(true);
  } else if (t == 4) {
    shown = Filter_GroupBox_Tim;
    QDateTime now = Now ? Now() : QDateTime::currentDateTime();
    Filter_CheckBox_Start->setChecked(Grid->GetFilterStartCheck(c));
    double d = Grid->GetFilterStartDate(c), tm = Grid->GetFilterStartTime(c);
    // A stored date of 9999 or time of 0.9999 is not converted; the picker gets the current date
    // or time in its place. The Stop pickers below follow the same rule.
    Filter_DatePicker_Start->setDate(d == 9999 ? now.date() : DaysToDate(d));
    Filter_TimePicker_Start->setTime(tm == 0.9999 ? now.time() : FractionToTime(tm));
    Filter_CheckBox_Stop->setChecked(Grid->GetFilterStopCheck(c));
    d = Grid->GetFilterStopDate(c);
    tm = Grid->GetFilterStopTime(c);
    Filter_DatePicker_Stop->setDate(d == 9999 ? now.date() : DaysToDate(d));
    Filter_TimePicker_Stop->setTime(tm == 0.9999 ? now.time() : FractionToTime(tm));
    Filter_RzRadioButton_Over->setChecked(Grid->GetFilterOverCheck(c));
    Filter_RzRadioButton_Under->setChecked(Grid->GetFilterUnderCheck(c));
    Filter_RzNumericEdit_Value->setValue(Grid->GetFilterOUValue(c));
    Filter_RzComboBox_Type->setCurrentIndex(Grid->GetFilterOUType(c));
    // Loading the check boxes with setChecked does not run their click handlers, so the pickers
    // and age fields are enabled or disabled here to match.
    bool start = Filter_CheckBox_Start->isChecked(), stop = Filter_CheckBox_Stop->isChecked();
    Filter_Button_StartNow->setEnabled(start);
    Filter_DatePicker_Start->setEnabled(start);
    Filter_TimePicker_Start->setEnabled(start);
    Filter_Button_StopNow->setEnabled(stop);
    Filter_DatePicker_Stop->setEnabled(stop);
    Filter_TimePicker_Stop->setEnabled(stop);
    bool age = Filter_RzRadioButton_Over->isChecked() || Filter_RzRadioButton_Under->isChecked();
    Filter_RzNumericEdit_Value->setEnabled(age);
    Filter_RzComboBox_Type->setEnabled(age);
  }
  if (shown) {
    shown->setTitle("Filter " + H);
    shown->setEnabled(true);
    shown->show();
    shown->raise();
    // The Cancel button spans the sort box and the filter box. With the sizes set at build time it
    // is 44 + 150 = 194 high, and the panel becomes 56 + 150 + 15 = 221.
    Filter_RzButton_Close->setGeometry(Filter_RzButton_Close->x(), Sort_GroupBox->y(), Filter_RzButton_Close->width(),
                                       Sort_GroupBox->height() + shown->height());
    SortFilter_Panel->resize(SortFilter_Panel->width(), shown->y() + shown->height() + 15);
  } else {
    // With no filter box the button shrinks to 44 - 5 = 39 and the panel to 56 + 10 = 66, enough
    // for the sort buttons.
    Filter_RzButton_Close->setGeometry(Filter_RzButton_Close->x(), Sort_GroupBox->y() + 5,
                                       Filter_RzButton_Close->width(), Sort_GroupBox->height() - 5);
    SortFilter_Panel->resize(SortFilter_Panel->width(), Filter_GroupBox_Str->y() + 10);
  }
}

// Describes what the controls hold now, not what is stored for a column, so it has to run before
// they are reloaded or reset. Start and Stop win over age, giving text such as "Over 90 Minutes".
QString TFrKavoGrid::FilterDescriptionTime(int) const {
  QLocale loc = QLocale::system();
  auto at = [&](QDateEdit* d, QTimeEdit* t) {
    return loc.toString(d->date(), QLocale::ShortFormat) + " " + loc.toString(t->time(), QLocale::LongFormat);
  };
  bool start = Filter_CheckBox_Start->isChecked(), stop = Filter_CheckBox_Stop->isChecked();
  QString unit = Filter_RzComboBox_Type->currentText();
  if (start && stop)
    return "Start=" + at(Filter_DatePicker_Start, Filter_TimePicker_Start) + " / Stop=" +
           at(Filter_DatePicker_Stop, Filter_TimePicker_Stop);
  if (start) return "Start=" + at(Filter_DatePicker_Start, Filter_TimePicker_Start);
  if (stop) return "Stop=" + at(Filter_DatePicker_Stop, Filter_TimePicker_Stop);
  if (Filter_RzRadioButton_Over->isChecked()) return "Over " + Filter_RzNumericEdit_Value->text() + " " + unit;
  if (Filter_RzRadioButton_Under->isChecked()) return "Under " + Filter_RzNumericEdit_Value->text() + " " + unit;
  return QString();
}

// Stores the panel's entries as the filter of the selected column, then hides the panel and runs
// the filter pass. Kind 0 clears the filter, and 1 to 4 match the four boxes. An entry that cannot
// be used shows the red status label and returns, so the panel stays open and no pass is run.
void TFrKavoGrid::Grid_Filter_Set(int kind) {
  EnsureSortFilterContents();
  int c = Grid->GetSelectedCol();
  if (c < 0 || c >= Grid->ColCount()) return;
  // The heading on one line, used as the hint text of a character filter.
  QString H2 = Grid->Cells(c, 0);
  H2.replace('\n', ' ');
  H2.remove('\r');
  H2 = H2.trimmed();
  switch (kind) {
    case 0:
      // Both are needed: the first empties the controls, the second the filter kept in the grid.
      ResetFilterControls();
      Grid->ClearFilter(c);
      break;
    case 1: {
      if (!Filter_RadioButton_Str_Include->isChecked() && !Filter_RadioButton_Str_Exclude->isChecked()) {
        Filter_Label_Str_Status->show();
        return;
      }
      Grid->SetFilterInUse(c, true);
      // The text is put back in upper case, so the user sees the string that is stored. It is
      // stored without blanks at either end.
      Filter_Edit_Str->setText(Filter_Edit_Str->text().toUpper());
      QString s = Filter_Edit_Str->text().trimmed();
      Grid->SetFilterString(c, s);
      bool inc = Filter_RadioButton_Str_Include->isChecked();
      Grid->SetFilterInclude(c, inc);
      // An empty string is a valid filter too and is named "<empty>" in the hint.
      Grid->SetHintFilter(c, (inc ? "Include " : "Exclude ") + (s.isEmpty() ? QString("<empty>") : s));
      break;
    }
    case 2: {
      Grid->SetFilterInUse(c, true);
      bool ok = false;
      // Text that does not convert, such as an empty field, means no bound. An empty minimum and a
      // maximum of 500 store 0 and 500, and the hint reads "Min=none / Max=500".
      double mn = Filter_RzEdit_Nbr_Min->text().trimmed().toDouble(&ok);
      if (!ok) mn = 0;
      double mx = Filter_RzEdit_Nbr_Max->text().trimmed().toDouble(&ok);
      if (!ok) mx = 2147483647.0;
      Grid->SetFilterMin(c, mn);
      Grid->SetFilterMax(c, mx);
      if (mn > mx) {
        Filter_Label_Nbr_Status->show();
        return;
      }
      QString a = Filter_RzEdit_Nbr_Min->text().trimmed(), b = Filter_RzEdit_Nbr_Max->text().trimmed();
      Grid->SetHintFilter(c, "Min=" + (a.isEmpty() ? QString("none") : a) + " / Max=" + (b.isEmpty() ? QString("none") : b));
      break;
    }
    case 3: {
      if (!Filter_RadioButton_Chr_Include->isChecked() && !Filter_RadioButton_Chr_Exclude->isChecked()) {
        Filter_Label_Chr_Status->show();
        return;
      }
      Grid->SetFilterInUse(c, true);
      bool inc = Filter_RadioButton_Chr_Include->isChecked();
      Grid->SetFilterInclude(c, inc);
      Grid->SetHintFilter(c, (inc ? "Include " : "Exclude ") + H2);
      break;
    }
    case 4: {
      bool start = Filter_CheckBox_Start->isChecked(), stop = Filter_CheckBox_Stop->isChecked();
      bool over = Filter_RzRadioButton_Over->isChecked(), under = Filter_RzRadioButton_Under->isChecked();
      // At least one of the four choices is needed, otherwise there would be nothing to filter by.
      if (!start && !stop && !over && !under) {
        Filter_Label_Tim_Status->show();
        return;
      }
      Grid->SetFilterInUse(c, true);
      Grid->SetFilterStartCheck(c, start);
      // The date and time are stored only when Start is checked; otherwise the values stored
      // earlier stay, and only the check is turned off. Stop and the age value work the same way.
      if (start) {
        Grid->SetFilterStartDate(c, DateToDays(Filter_DatePicker_Start->date()));
        Grid->SetFilterStartTime(c, TimeToFraction(Filter_TimePicker_Start->time()));
      }
      Grid->SetFilterStopCheck(c, stop);
      if (stop) {
        Grid->SetFilterStopDate(c, DateToDays(Filter_DatePicker_Stop->date()));
        Grid->SetFilterStopTime(c, TimeToFraction(Filter_TimePicker_Stop->time()));
      }
      Grid->SetFilterOverCheck(c, over);
      Grid->SetFilterUnderCheck(c, under);
      if (over || under) {
        Grid->SetFilterOUValue(c, Filter_RzNumericEdit_Value->value());
        Grid->SetFilterOUType(c, Filter_RzComboBox_Type->currentIndex());
      }
      // Built from the controls, which at this point still hold exactly what was stored above.
      Grid->SetHintFilter(c, FilterDescriptionTime(c));
      break;
    }
    default: return;
  }
  SortFilter_Panel->hide();
  Grid_Filter_Display();
}

// Callers show the notice before they turn off the grid's painting and start the slow work.
// OnNoticeShown is called after the label has been painted.
void TFrKavoGrid::ShowNotice(QLabel* notice) {
  notice->move(0, 0);
  notice->show();
  notice->raise();
  // Painted at once; no nested event loop is run for it.
  notice->repaint();
  if (OnNoticeShown) OnNoticeShown();
}
void TFrKavoGrid::HideNotice(QLabel* notice) { notice->hide(); }

// Runs the filter pass over the whole grid, not just the column that changed, then brings counts,
// total, page and row heights into line with the result. It ends with painting of the grid turned
// on, whatever the state was before.
void TFrKavoGrid::Grid_Filter_Display() {
  ShowNotice(filter_notice_);
  RzPanel_NotFound->hide();
  Grid->setUpdatesEnabled(false);
  // The pass itself checks each column against its own stored filter and
  // paints the headers of filtered columns.
  auto keepCounts = Grid->OnCountsChanged;
  Grid->OnCountsChanged = nullptr;
  bool done = Grid->ApplyFilters(SavedRowHeight);
  Grid->OnCountsChanged = keepCounts;
  // The pass did not complete, so counts, total and page are left alone; only painting and the
  // notice are restored.
  if (!done) {
    Grid->setUpdatesEnabled(true);
    HideNotice(filter_notice_);
    return;
  }
  if (Grid->DatasetMode) {
    auto* m = Grid->mData();
    TKavoColumnTotal sum;
    // Recounted from the show flags that the pass has just set. The same walk adds up the total
    // column, so the records are read only once.
    RecordsShown = 0;
    // The total column is translated by OrigCol before its field name is looked up. Without a
    // total column the field is -1 and nothing is added.
    int totalField = Grid->TotalColO() != -1 ? m->FieldIndex(Grid->DatasetFieldName(Grid->OrigCol(Grid->TotalColO()))) : -1;
    for (int i = 1; i <= m->RecordCount(); ++i) {
      if (Grid->GetShowRec(i)) ++RecordsShown;
      // The total counts every record, shown or not.
      if (totalField >= 0) sum.Add(m->FieldText(i, totalField));
    }
    TotalSum = sum;
    ColumnTotal = sum.Value();
    // Scroll bar, list of shown records and page belong together: the first two are brought up to
    // date before the page is refilled from the start.
    if (ScrollBar) ScrollBar->setValue(1);
    ShownRecordList = Grid->ShownRecordList();
    RefillPage(1);
    Grid_Display_Counts();
    Grid->scrollToTop();
    Grid->AdjustRowHeights();
  } else {
    Grid_Display_Counts();
    Grid->scrollToTop();
    Grid->AdjustRowHeights();
  }
  RzButton_NoFilter->setEnabled(Grid->FilterActive);
  // Painting has to be on again before Repaint, because a Qt widget with updates disabled does not
  // paint.
  Grid->setUpdatesEnabled(true);
  Grid->Repaint();
  HideNotice(filter_notice_);
}

// Clears the filter of every column first and then runs one pass, rather than a pass for each
// column.
void TFrKavoGrid::Button_NoFilterClick() {
  Grid->setUpdatesEnabled(false);
  ResetFilterControls();
  for (int c = 0; c < Grid->ColCount(); ++c) Grid->ClearFilter(c);
  Grid->setUpdatesEnabled(true);
  Grid_Filter_Display();
}

// Sorts by the selected column. In dataset mode the dataset is given the new order and the page is
// loaded again; in grid mode the grid sorts its own rows. Each path must hide the notice shown at
// the start.
void TFrKavoGrid::SortSelected(bool ascending) {
  int c = Grid->GetSelectedCol();
  if (c < 0 || c >= Grid->ColCount()) return;
  ShowNotice(sort_notice_);
  SortFilter_Panel->hide();
  RzPanel_NotFound->hide();
  Grid->HelpKeyword = ascending ? "A" : "D";
  if (Grid->DatasetMode) {
    Grid->SetSortColumn(c);
    Grid->SetSortDirection(c, ascending ? 1 : 2);
    // With fewer than two data rows there is nothing to reorder. The sort column and direction
    // have been recorded by then all the same.
    if (Grid->RowCount() > Grid->FixedRows() + 1) {
      Grid->setUpdatesEnabled(false);
      auto* m = Grid->mData();
      // SetSort takes "descending", so the argument is the reverse of ascending.
      m->SetSort(Grid->DatasetFieldName(c), !ascending);
      if (ScrollBar) ScrollBar->setValue(1);
      int j = Grid->FixedRows();
      // Here i counts records and j grid rows. A record the handler refuses does not use up a row:
      // if record 2 is refused, record 3 goes into the second data row. The loop ends when the
      // page, the grid or the records run out.
      for (int i = 1; j < Grid->FixedRows() + Grid->PageRows && j < Grid->RowCount() && i <= m->RecordCount(); ++i)
        if (Grid->OnLoadRow && Grid->OnLoadRow(Grid, j, QByteArray(), i)) ++j;
      HideNotice(sort_notice_);
      // With a filter active the pass is run again, so the list of shown records and the page are
      // rebuilt in the new order.
      if (Grid->FilterActive) Grid_Filter_Display();
      Grid->setUpdatesEnabled(true);
      Grid->Repaint();
    } else {
      HideNotice(sort_notice_);
    }
    return;
  }
  unsigned char t = Grid->GetSortFilterType(c) & 0x7F;
  Grid->setUpdatesEnabled(false);
  // The last argument is true for types 2 and 6. Type 2 is the one that gets the number filter;
  // type 6 has no filter box but is sorted in the same way.
  Grid->SortColumn(c, ascending, t == 2 || t == 6);
  Grid->setUpdatesEnabled(true);
  Grid->Repaint();
  HideNotice(sort_notice_);
}

// A column of type 0 cannot be sorted. It is turned away before the selection changes, so the
// selected column stays as it was.
void TFrKavoGrid::SortAscending(int col) {
  if ((Grid->GetSortFilterType(col) & 0x7F) == 0) return;
  Grid->SetSelectedCol(col);
  SortSelected(true);
}
void TFrKavoGrid::SortDescending(int col) {
  if ((Grid->GetSortFilterType(col) & 0x7F) == 0) return;
  Grid->SetSelectedCol(col);
  SortSelected(false);
}

// The pickers can be used only while Start is checked. Checking it also clears both age buttons,
// because a filter goes either by times or by age.
void TFrKavoGrid::Filter_CheckBox_StartClick() {
  EnsureSortFilterContents();
  bool on = Filter_CheckBox_Start->isChecked();
  Filter_Button_StartNow->setEnabled(on);
  Filter_DatePicker_Start->setEnabled(on);
  Filter_TimePicker_Start->setEnabled(on);
  if (on) {
    Filter_RzRadioButton_Over->setChecked(false);
    Filter_RzRadioButton_Under->setChecked(false);
  }
}
// Mirrors the Start handler for the Stop pickers. Start and Stop do not clear each other, so both
// ends of a period can be set.
void TFrKavoGrid::Filter_CheckBox_StopClick() {
  EnsureSortFilterContents();
  bool on = Filter_CheckBox_Stop->isChecked();
  Filter_Button_StopNow->setEnabled(on);
  Filter_DatePicker_Stop->setEnabled(on);
  Filter_TimePicker_Stop->setEnabled(on);
  if (on) {
    Filter_RzRadioButton_Over->setChecked(false);
    Filter_RzRadioButton_Under->setChecked(false);
  }
}
// Changes only the pickers; the column's filter stays the same until "Use Filter" is pressed.
void TFrKavoGrid::Filter_Button_StartNowClick() {
  EnsureSortFilterContents();
  QDateTime now = Now ? Now() : QDateTime::currentDateTime();
  Filter_DatePicker_Start->setDate(now.date());
  Filter_TimePicker_Start->setTime(now.time());
}
void TFrKavoGrid::Filter_Button_StopNowClick() {
  EnsureSortFilterContents();
  QDateTime now = Now ? Now() : QDateTime::currentDateTime();
  Filter_DatePicker_Stop->setDate(now.date());
  Filter_TimePicker_Stop->setTime(now.time());
}
// Choosing an age turns the time limits off. Start and Stop must be unchecked before their
// handlers are called: the handlers then just disable the pickers, whereas with a box still
// checked they would clear the age button the user has just chosen.
void TFrKavoGrid::Filter_RzRadioButton_OverUnderClick() {
  EnsureSortFilterContents();
  Filter_RzNumericEdit_Value->setEnabled(true);
  Filter_RzComboBox_Type->setEnabled(true);
  Filter_CheckBox_Start->setChecked(false);
  Filter_CheckBox_Stop->setChecked(false);
  Filter_CheckBox_StartClick();
  Filter_CheckBox_StopClick();
}
