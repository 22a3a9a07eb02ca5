// The configuration screen's Tools and Reference aids.
#include "client/main/kavo_tools.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "client/main/kavo_config_screens.h"
#include "client/main/kavo_form.h"

namespace {

// Converts numbers between bases and between units, shows a sortable ASCII and EBCDIC chart, and
// runs a calculator and a stopwatch. The free functions do the arithmetic and formatting, and
// TKavoToolsScreen ties them to controls. Create has to run first: it takes existing controls from
// the form, places them and connects their signals to the handlers below it. Controls may be
// missing, so the handlers test for null. Setting text from code fires the same signals as typing,
// and converting_ stops the base edits from answering each other.
const unsigned char kEbcdic037[256] = {
#include "client/main/kavo_ebcdic037.inc"
};

// Indexed by the code itself, 0 to 32, so the order is fixed and the space is the last entry.
const char* const kControlNames[33] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "space"};
// Names for codes 128 to 159, indexed by code - 128.
const char* const kC1Names[32] = {"PAD", "HOP", "BPH", "NBH", "IND", "NEL", "SSA", "ESA", "HTS", "HTJ", "VTS",
                                  "PLD", "PLU", "RI",  "SS2", "SS3", "DCS", "PU1", "PU2", "STS", "CCH", "MW",
                                  "SPA", "EPA", "SOS", "SGCI", "SCI", "CSI", "ST", "OSC", "PM",  "APC"};

QString CharName(int code) {
  // The named codes are tested first because as plain characters they would show nothing useful in
  // a cell. The rest become the character with that code, 65 giving "A". The code must not be
  // negative.
  if (code <= 32) return kControlNames[code];
  if (code == 127) return "DEL";
  if (code >= 128 && code < 160) return kC1Names[code - 128];
  if (code == 160) return "nbsp";
  if (code == 173) return "shy";
  return QString(QChar(code));
}

// A typed character of a base edit that the filter replaces or drops.
class BaseKeys : public QObject {
 public:
  // The edit is passed as parent, so the filter lives exactly as long as the edit it watches.
  BaseKeys(int base, QObject* parent) : QObject(parent), base_(base) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Keys that produce no text, such as the arrows, and Backspace are left to the edit.
    if (k->key() == Qt::Key_Backspace || k->text().isEmpty()) return false;
    // Shortcuts pass as well, so text pasted with Ctrl+V is not filtered here. KavoBaseParse
    // decides about it in BaseChanged.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QChar typed = k->text().at(0);
    if (typed.unicode() < 32) return false;  // other control keys (Return, Tab) go their way
    const QChar c = KavoBaseKey(base_, typed);
    // Returning true swallows the key: a "2" typed in the binary edit never reaches it.
    if (c.isNull()) return true;
    if (c != typed) {
      // insert replaces a selection and keeps to the length limit, as typing would, and fires
      // textChanged. Typing "a" in the hex edit enters "A", and the original key is then swallowed
      // so that it is not entered twice.
      if (auto* edit = qobject_cast<QLineEdit*>(o)) edit->insert(QString(c));
      return true;
    }
    return false;
  }

 private:
  int base_;
};

// A press on the chart's cells.
class ChartPress : public QObject {
 public:
  ChartPress(TKavoToolsScreen* s, QTableWidget* g) : QObject(g), s_(s), g_(g) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      // indexAt expects viewport coordinates, which the event has because this filter is installed
      // on the viewport and not on the table.
      QModelIndex i = g_->indexAt(m->position().toPoint());
      if (i.isValid()) s_->ChartMouseDown(m->button(), i.column(), i.row());
    } else if (e->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(e);
      QModelIndex i = g_->indexAt(m->position().toPoint());
      // The hand over row 0 shows that the headings can be pressed. Move events arrive without a
      // held button because Create turns mouse tracking on.
      g_->viewport()->setCursor(i.isValid() && i.row() == 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Nothing is consumed, so the table goes on with its own selection and scrolling.
    return false;
  }

 private:
  TKavoToolsScreen* s_;
  QTableWidget* g_;
};

// Looks up a control of the form by name and type, moves it under the given parent and places it.
// The result is null when there is no such control, so callers test it. show() is needed because
// setParent hides a widget.
template <class T>
T* Take(TForm_KAVO& f, const char* name, QWidget* parent, int x, int y, int w, int h) {
  T* c = f.C<T>(name);
  if (!c) return nullptr;
  c->setParent(parent);
  c->setGeometry(x, y, w, h);
  c->show();
  return c;
}

QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w = 90) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 20);
  return l;
}

}  // namespace

// ---- Bases ------------------------------------------------------------------

bool KavoBaseParse(int base, const QString& text, quint64* value) {
  const QString t = text.trimmed();
  // Blank text is refused and not read as 0, so that an emptied edit empties the others.
  if (t.isEmpty() || (base != 2 && base != 8 && base != 10 && base != 16)) return false;
  quint64 v = 0;
  for (QChar c : t) {
    // The position in the digit string is the digit's value, and lower case counts too: "f" gives
    // 15. A digit as large as the base is refused, such as "8" in octal.
    int d = QString("0123456789ABCDEF").indexOf(c.toUpper());
    if (d < 0 || d >= base) return false;
    // Tests before multiplying, since unsigned arithmetic would wrap silently. In decimal,
    // 1844674407370955161 may still take a 5, which gives the largest 64-bit value, but a 6 is
    // refused.
    if (v > (~quint64(0) - quint64(d)) / quint64(base)) return false;  // would not fit
    v = v * quint64(base) + quint64(d);
  }
  *value = v;
  return true;
}

QString KavoBaseFormat(int base, quint64 value) {
  if (base < 2 || base > 16) return QString();
  // The loop below would produce no digits for 0.
  if (value == 0) return "0";
  QString t;
  // Digits come out lowest first and are therefore prepended: 10 in base 2 yields 0, 1, 0, 1 and
  // reads "1010".
  while (value != 0) {
    t.prepend(QChar("0123456789ABCDEF"[value % quint64(base)]));
    value /= quint64(base);
  }
  return t;
}

QChar KavoBaseKey(int base, QChar typed) {
  // Backspace is accepted in all bases. A null QChar as result means the key is refused.
  if (typed == QChar(8)) return typed;
  QChar c = typed;
  // Raised to upper case for hex alone. In the other bases a letter is no digit and falls through
  // to the null result.
  if (base == 16 && c >= 'a' && c <= 'f') c = c.toUpper();
  int d = QString("0123456789ABCDEF").indexOf(c);
  return d >= 0 && d < base ? c : QChar();
}

// ---- Units --------------------------------------------------------------------

const std::vector<KavoUnitDef>& KavoUnitsOf(int family) {
  // These lengths are in metres. The volumes in the next line are in cubic metres, and a year is
  // the mean Gregorian year of 365.2425 days.
  constexpr double in = 0.0254, ft = 0.3048, yd = 0.9144, mi = 1609.344, rod = 5.0292;
  constexpr double gal = 3.785411784e-3, drygal = 4.40488377086e-3, ukgal = 4.54609e-3;
  constexpr double day = 86400, year = 365.2425 * day;
  // The tables are static, built once, and returned by reference. A unit's position in its table
  // is the number other code uses for it, so inserting or reordering entries renumbers units. A
  // value becomes the family's base unit as value * Factor + Offset, the base here being the
  // metre.
  static const std::vector<KavoUnitDef> distance = {
      {"Micromicrons", 1e-12, 0}, {"Angstroms", 1e-10, 0}, {"Millimicrons", 1e-9, 0}, {"Microns", 1e-6, 0},
      {"Millimeters", 1e-3, 0}, {"Centimeters", 1e-2, 0}, {"Decimeters", 0.1, 0}, {"Meters", 1, 0},
      {"Decameters", 10, 0}, {"Hectometers", 100, 0}, {"Kilometers", 1000, 0}, {"Megameters", 1e6, 0},
      {"Gigameters", 1e9, 0}, {"Inches", in, 0}, {"Feet", ft, 0}, {"Yards", yd, 0}, {"Miles", mi, 0},
      {"NauticalMiles", 1852, 0}, {"AstronomicalUnits", 149597870700.0, 0}, {"LightYears", 9460730472580800.0, 0},
      {"Parsecs", 3.0856775814913673e16, 0}, {"Cubits", 1.5 * ft, 0}, {"Fathoms", 6 * ft, 0},
      {"Furlongs", 660 * ft, 0}, {"Hands", 4 * in, 0}, {"Paces", 2.5 * ft, 0}, {"Rods", rod, 0},
      {"Chains", 4 * rod, 0}, {"Links", 0.04 * rod, 0}, {"Picas", in / 6, 0}, {"Points", in / 72, 0}};
  // Base unit square metre. The other areas follow from the lengths above, so a changed length
  // carries through to areas and volumes.
  static const std::vector<KavoUnitDef> area = {
      {"SquareMillimeters", 1e-6, 0}, {"SquareCentimeters", 1e-4, 0}, {"SquareDecimeters", 1e-2, 0},
      {"SquareMeters", 1, 0}, {"SquareDecameters", 100, 0}, {"SquareHectometers", 1e4, 0},
      {"SquareKilometers", 1e6, 0}, {"SquareInches", in * in, 0}, {"SquareFeet", ft * ft, 0},
      {"SquareYards", yd * yd, 0}, {"SquareMiles", mi * mi, 0}, {"Acres", 43560 * ft * ft, 0}, {"Centares", 1, 0},
      {"Ares", 100, 0}, {"Hectares", 1e4, 0}, {"SquareRods", rod * rod, 0}};
  // Base unit cubic metre. The US and UK measures divide their own gallon: a US pint is 1/8 of 128
  // ounces, so 16, and a UK pint is 1/8 of 160, so 20.
  static const std::vector<KavoUnitDef> volume = {
      {"CubicMillimeters", 1e-9, 0}, {"CubicCentimeters", 1e-6, 0}, {"CubicDecimeters", 1e-3, 0},
      {"CubicMeters", 1, 0}, {"CubicDecameters", 1e3, 0}, {"CubicHectometers", 1e6, 0}, {"CubicKilometers", 1e9, 0},
      {"CubicInches", in * in * in, 0}, {"CubicFeet", ft * ft * ft, 0}, {"CubicYards", yd * yd * yd, 0},
      {"CubicMiles", mi * mi * mi, 0}, {"MilliLiters", 1e-6, 0}, {"CentiLiters", 1e-5, 0}, {"DeciLiters", 1e-4, 0},
      {"Liters", 1e-3, 0}, {"DecaLiters", 1e-2, 0}, {"HectoLiters", 0.1, 0}, {"KiloLiters", 1, 0},
      {"AcreFeet", 43560 * ft * ft * ft, 0}, {"AcreInches", 43560 * ft * ft * ft / 12, 0},
      {"Cords", 128 * ft * ft * ft, 0}, {"CordFeet", 16 * ft * ft * ft, 0}, {"Decisteres", 0.1, 0}, {"Steres", 1, 0},
      {"Decasteres", 10, 0}, {"FluidGallons", gal, 0}, {"FluidQuarts", gal / 4, 0}, {"FluidPints", gal / 8, 0},
      {"FluidCups", gal / 16, 0}, {"FluidGills", gal / 32, 0}, {"FluidOunces", gal / 128, 0},
      {"FluidTablespoons", gal / 256, 0}, {"FluidTeaspoons", gal / 768, 0}, {"DryGallons", drygal, 0},
      {"DryQuarts", drygal / 4, 0}, {"DryPints", drygal / 8, 0}, {"DryPecks", drygal * 2, 0},
      {"DryBuckets", drygal * 4, 0}, {"DryBushels", drygal * 8, 0}, {"UKGallons", ukgal, 0},
      {"UKPottle", ukgal / 2, 0}, {"UKQuarts", ukgal / 4, 0}, {"UKPints", ukgal / 8, 0}, {"UKGill", ukgal / 32, 0},
      {"UKOunces", ukgal / 160, 0}, {"UKPecks", ukgal * 2, 0}, {"UKBuckets", ukgal * 4, 0},
      {"UKBushels", ukgal * 8, 0}};
  // Base unit gram, not kilogram. The pound is the anchor for ounces, drams and both long and
  // short tons.
  static const std::vector<KavoUnitDef> mass = {
      {"Nanograms", 1e-9, 0}, {"Micrograms", 1e-6, 0}, {"Milligrams", 1e-3, 0}, {"Centigrams", 1e-2, 0},
      {"Decigrams", 0.1, 0}, {"Grams", 1, 0}, {"Decagrams", 10, 0}, {"Hectograms", 100, 0}, {"Kilograms", 1000, 0},
      {"MetricTons", 1e6, 0}, {"Drams", 453.59237 / 256, 0}, {"Grains", 0.06479891, 0}, {"Tons", 2000 * 453.59237, 0},
      {"LongTons", 2240 * 453.59237, 0}, {"Ounces", 453.59237 / 16, 0}, {"Pounds", 453.59237, 0}};
  // Base unit kelvin, and the family where offsets shift the zero point: 32 Fahrenheit is 32 * 5/9
  // + 255.372, which is 273.15. Offsets are in kelvins, already scaled.
  static const std::vector<KavoUnitDef> temperature = {{"Celsius", 1, 273.15},
                                                       {"Kelvin", 1, 0},
                                                       {"Fahrenheit", 5.0 / 9.0, 459.67 * 5.0 / 9.0},
                                                       {"Rankine", 5.0 / 9.0, 0},
                                                       {"Reaumur", 1.25, 273.15}};
  // Time: seconds; the three dates count days from their own epochs (a
  // DateTime of 0 is 30 December 1899, Julian date 2415018.5).
  static const std::vector<KavoUnitDef> time = {
      {"MilliSeconds", 1e-3, 0}, {"Seconds", 1, 0}, {"Minutes", 60, 0}, {"Hours", 3600, 0}, {"Days", day, 0},
      {"Weeks", 7 * day, 0}, {"Fortnights", 14 * day, 0}, {"Months", year / 12, 0}, {"Years", year, 0},
      {"Decades", 10 * year, 0}, {"Centuries", 100 * year, 0}, {"Millennia", 1000 * year, 0},
      {"DateTime", day, 0}, {"JulianDate", day, -2415018.5 * day}, {"ModifiedJulianDate", day, -15018.0 * day}};
  // An unknown family gets this empty table, so range checks against its size refuse all unit
  // numbers and need no special case.
  static const std::vector<KavoUnitDef> none;
  switch (family) {
    case 1: return distance;
    case 2: return area;
    case 3: return volume;
    case 4: return mass;
    case 5: return temperature;
    case 6: return time;
    default: return none;
  }
}

bool KavoConvert(int family, int from, int to, double value, double* result) {
  const auto& u = KavoUnitsOf(family);
  if (from < 0 || to < 0 || from >= int(u.size()) || to >= int(u.size())) return false;
  const KavoUnitDef &a = u[size_t(from)], &b = u[size_t(to)];
  // Goes through the base unit: 100 Celsius is 373.15 K, less 255.372 is 117.778, divided by 5/9
  // is 212 Fahrenheit. The same unit on both sides returns the value untouched, free of rounding.
  // DateTime 0 to JulianDate gives 2415018.5 in the same way.
  const double r = from == to ? value : (value * a.Factor + a.Offset - b.Offset) / b.Factor;
  // An overflow is reported as failure, and *result is then left alone.
  if (!std::isfinite(r)) return false;
  *result = r;
  return true;
}

QString KavoConvLine(double value, int precision, const QString& unit) {
  precision = std::clamp(precision, 0, 10);
  // Grouping works on the absolute value, so that a minus sign is not counted as a digit.
  QString t = QString::number(std::fabs(value), 'f', precision);
  int point = t.indexOf('.');
  // With precision 0 there is no decimal point, and the groups are counted from the end of the
  // text.
  if (point < 0) point = t.size();
  // Works from the right so that the positions still to come stay valid: "1234567.89" gets commas
  // at 4 and then 1, giving "1,234,567.89". The i > 0 test keeps "123.00" from starting with a
  // comma.
  for (int i = point - 3; i > 0; i -= 3) t.insert(i, ',');
  // A value that rounds to zero shows no sign.
  bool negative = value < 0 && t.contains(QRegularExpression("[1-9]"));
  if (negative) t.prepend('-');
  // The padding lines up the unit names in a fixed-pitch list. A number longer than 32 characters
  // is not cut and pushes its unit to the right.
  return t.rightJustified(32) + " " + unit;
}

QStringList KavoConvResults(int family, int from, const QString& value_text, int precision) {
  const auto& units = KavoUnitsOf(family);
  if (from < 0 || from >= int(units.size())) return {"Error - No base type"};
  bool ok = false;
  double v = value_text.trimmed().toDouble(&ok);
  // Text that is no number counts as 0 and still gives a full list. That matters for temperatures:
  // an empty value in Celsius shows 32.00 in Fahrenheit.
  if (!ok || !std::isfinite(v)) v = 0;
  QStringList lines;
  // One line per unit, including the source unit. A failed conversion still adds its line, so line
  // n belongs to unit n.
  for (int u = 0; u < int(units.size()); ++u) {
    double r = 0;
    lines << (KavoConvert(family, from, u, v, &r) ? KavoConvLine(r, precision, units[size_t(u)].Name)
                                                  : QString("Error - Unable to compute conversion"));
  }
  return lines;
}

// ---- Chart ----------------------------------------------------------------------

QStringList KavoAsciiRow(int code) {
  // The mask keeps the index inside the 256 entries. The row holds the code in decimal, octal and
  // hex, the character twice, then its EBCDIC code in the same three forms.
  const int e = kEbcdic037[code & 0xFF];
  // The fixed width, 10 giving "012" and "0A", matters to KavoSortChartRows, which sorts hex as
  // text.
  auto oct = [](int v) { return QString::number(v, 8).rightJustified(3, '0'); };
  auto hex = [](int v) { return QString::number(v, 16).toUpper().rightJustified(2, '0'); };
  return {QString::number(code), oct(code), hex(code), CharName(code),
          CharName(code), QString::number(e), oct(e), hex(e)};
}

void KavoSortChartRows(QVector<QStringList>& rows, int col, bool ascending) {
  if (col < 0 || col > 7) return;
  // Decimal and octal columns sort as numbers. Octal text is read as if it were decimal, which
  // keeps the right order. Hex columns 2 and 7 sort as text, which works because they have two
  // digits and '9' comes before 'A'.
  const bool numeric = col == 0 || col == 1 || col == 5 || col == 6;
  std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
    // Descending swaps the two rows and does not negate the result. Negating would call equal rows
    // less than each other, which breaks the sort's contract. Equal rows keep their order both
    // ways.
    const QString x = ascending ? a.value(col) : b.value(col);
    const QString y = ascending ? b.value(col) : a.value(col);
    if (numeric) return x.toLongLong() < y.toLongLong();
    return QString::compare(x, y, Qt::CaseSensitive) < 0;
  });
}

// ---- Calculator ---------------------------------------------------------------

TKavoCalculator::TKavoCalculator(QLabel* display, QWidget* parent) : QWidget(parent), display_(display) {
  setObjectName("C_dxCalculator");
  // The display is also the calculator's entry store, since Entry parses its text, so it has to
  // start with a number.
  display_->setText("0");
  display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* g = new QGridLayout(this);
  g->setContentsMargins(2, 2, 2, 2);
  g->setSpacing(2);
  const char* keys[5][5] = {{"Back", "CE", "C", "sqrt", "%"},
                            {"7", "8", "9", "/", "1/x"},
                            {"4", "5", "6", "*", "+/-"},
                            {"1", "2", "3", "-", "="},
                            {"0", ".", "", "+", ""}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      const QString k = keys[r][c];
      if (k.isEmpty()) continue;
      auto* b = new QPushButton(k, this);
      b->setObjectName("C_dxCalculator_" + k);
      // Clicking a key leaves the keyboard focus where it was.
      b->setFocusPolicy(Qt::NoFocus);
      g->addWidget(b, r, c);
      // The label doubles as the key name, so it has to match the strings tested in Press. It is
      // captured by value because k ends with the loop pass.
      connect(b, &QPushButton::clicked, this, [this, k] { Press(k); });
    }
}

double TKavoCalculator::Entry() const { return display_->text().toDouble(); }

void TKavoCalculator::Show(double v) {
  // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. NAN or an overflow
  // shows "Error", a text that Press tests for.
  display_->setText(std::isfinite(v) ? QString::number(v, 'g', 15) : QString("Error"));
}

void TKavoCalculator::Apply() {
  // Combines acc_ with the displayed number by the pending operator. Without one, the displayed
  // number becomes acc_. For 2 + 3 =, the "+" stores 2 and the "=" adds 3 and shows 5.
  const double e = Entry();
  if (op_ == "+") acc_ += e;
  else if (op_ == "-") acc_ -= e;
  else if (op_ == "*") acc_ *= e;
  else if (op_ == "/") acc_ = e == 0 ? NAN : acc_ / e;
  else acc_ = e;
  // The operator is used up. After "=" a new operator therefore starts again from the number
  // shown.
  op_.clear();
  Show(acc_);
}

void TKavoCalculator::Press(const QString& key) {
  QString t = display_->text();
  // After an error just "C" works. It also resets acc_, which may hold NAN and would spoil further
  // sums.
  if (t == "Error" && key != "C") return;
  if (key.size() == 1 && key[0].isDigit()) {
    // fresh_ means the number shown is finished, so the next digit replaces it. A lone "0" is
    // replaced as well, which avoids leading zeros.
    display_->setText(fresh_ || t == "0" ? key : t + key);
    fresh_ = false;
  } else if (key == ".") {
    // A point typed after a result starts a new number as "0." and does not extend the result.
    if (fresh_) t = "0";
    if (!t.contains('.')) t += '.';
    display_->setText(t);
    fresh_ = false;
  } else if (key == "+" || key == "-" || key == "*" || key == "/") {
    // The pending operation runs first, so 2 + 3 * 4 = gives 20, strictly left to right. When an
    // operator follows another directly, nothing is computed and the new one replaces the old.
    if (!fresh_ || op_.isEmpty()) Apply();
    op_ = key;
    fresh_ = true;
  } else if (key == "=") {
    Apply();
    fresh_ = true;
  } else if (key == "C") {
    acc_ = 0;
    op_.clear();
    display_->setText("0");
    fresh_ = true;
  } else if (key == "CE") {
    // Clears the entry alone. acc_ and the pending operator stay, so 5 + 9 CE 2 = gives 7.
    display_->setText("0");
    fresh_ = true;
  } else if (key == "Back") {
    // A finished result cannot be shortened, and deleting the last character leaves "0".
    if (!fresh_) display_->setText(t.size() > 1 ? t.left(t.size() - 1) : QString("0"));
  } else if (key == "+/-") {
    // Flips the sign in the text, so digits typed so far, such as the zero in "1.50", are kept.
    if (t != "0") display_->setText(t.startsWith('-') ? t.mid(1) : "-" + t);
  } else if (key == "sqrt") {
    Show(Entry() < 0 ? NAN : std::sqrt(Entry()));
    fresh_ = true;
  } else if (key == "1/x") {
    Show(Entry() == 0 ? NAN : 1 / Entry());
    fresh_ = true;
  } else if (key == "%") {
    // A percentage of the stored number: 200 + 10 % shows 20, and "=" then gives 220.
    Show(acc_ * Entry() / 100);
    fresh_ = true;
  }
}

// ---- The screen -----------------------------------------------------------------

TKavoToolsScreen::TKavoToolsScreen(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoToolsScreen");
  // Five updates a second keep the seconds display close. The ticks are not counted, so a late one
  // causes no error in the time.
  tick_.setInterval(200);
  connect(&tick_, &QTimer::timeout, this, [this] { StopwatchTick(); });
}

// Any base other than 2, 8 and 10 gives the hex edit. The result is null if that control was not
// found.
QLineEdit* TKavoToolsScreen::EditOfBase(int base) const {
  switch (base) {
    case 2: return C_Edit_Base2;
    case 8: return C_Edit_Base8;
    case 10: return C_Edit_Base10;
    default: return C_Edit_Base16;
  }
}

void TKavoToolsScreen::Create(QWidget*) {
  QWidget* sheet = f_.C("Config_TabSheet_Tools");
  if (!sheet) return;
  QWidget* page = KavoConfigOwnPage(sheet, "C_Page_Tools");
  // Calculator: a new control in place of the placeholder of that name.
  C_dxCalcDisplay = Take<QLabel>(f_, "C_dxCalcDisplay", page, 4, 4, 196, 24);
  if (C_dxCalcDisplay) {
    C_dxCalcDisplay->setFrameShape(QFrame::Panel);
    C_dxCalcDisplay->setFrameShadow(QFrame::Sunken);
    C_dxCalcDisplay->setAutoFillBackground(true);
  } else {
    C_dxCalcDisplay = new QLabel(page);
  }
  if (QObject* old = f_.FindControl("C_dxCalculator")) old->deleteLater();
  C_dxCalculator = new TKavoCalculator(C_dxCalcDisplay, page);
  C_dxCalculator->setGeometry(4, 30, 196, 150);
  f_.RegisterControl(C_dxCalculator);
  // Stopwatch.
  if (QObject* old = f_.FindControl("C_dxfTimer")) old->deleteLater();
  C_dxfTimer = new QLabel("00:00:00", page);
  C_dxfTimer->setObjectName("C_dxfTimer");
  C_dxfTimer->setGeometry(4, 194, 196, 28);
  C_dxfTimer->setAlignment(Qt::AlignCenter);
  C_dxfTimer->setFrameShape(QFrame::Panel);
  QFont big = C_dxfTimer->font();
  big.setPointSize(14);
  big.setBold(true);
  C_dxfTimer->setFont(big);
  f_.RegisterControl(C_dxfTimer);
  C_RzButton_TimerStart = Take<QPushButton>(f_, "C_RzButton_TimerStart", page, 4, 226, 62, 22);
  C_RzButton_TimerStop = Take<QPushButton>(f_, "C_RzButton_TimerStop", page, 71, 226, 62, 22);
  C_RzButton_TimerReset = Take<QPushButton>(f_, "C_RzButton_TimerReset", page, 138, 226, 62, 22);
  if (C_RzButton_TimerStart && C_RzButton_TimerStop && C_RzButton_TimerReset) {
    C_RzButton_TimerStart->setText("Start");
    C_RzButton_TimerStop->setText("Stop");
    C_RzButton_TimerReset->setText("Reset");
    connect(C_RzButton_TimerStart, &QPushButton::clicked, this, [this] { C_RzButton_TimerStartClick(); });
    connect(C_RzButton_TimerStop, &QPushButton::clicked, this, [this] { C_RzButton_TimerStopClick(); });
    connect(C_RzButton_TimerReset, &QPushButton::clicked, this, [this] { C_RzButton_TimerResetClick(); });
  }
  // Base converter.
  struct B {
    const char* Name;
    const char* Caption;
    int Base;
  };
  const B bases[] = {{"C_Edit_Base2", "Binary (2)", 2}, {"C_Edit_Base8", "Octal (8)", 8},
                     {"C_Edit_Base10", "Decimal (10)", 10}, {"C_Edit_Base16", "Hex (16)", 16}};
  int y = 260;
  for (const B& b : bases) {
    Caption(b.Caption, page, 4, y, 80);
    QLineEdit* e = Take<QLineEdit>(f_, b.Name, page, 84, y, 230, 20);
    if (!e) continue;
    // 64 characters hold the largest 64-bit value in binary, the longest of the four forms.
    e->setMaxLength(64);
    e->setFont(QFont("Courier New", 8));
    e->installEventFilter(new BaseKeys(b.Base, e));
    connect(e, &QLineEdit::textChanged, this, [this, e] { BaseChanged(e); });
    if (b.Base == 2) C_Edit_Base2 = e;
    if (b.Base == 8) C_Edit_Base8 = e;
    if (b.Base == 10) C_Edit_Base10 = e;
    if (b.Base == 16) C_Edit_Base16 = e;
    y += 24;
  }
  C_RzButton_Base_Clear = Take<QPushButton>(f_, "C_RzButton_Base_Clear", page, 4, y, 62, 22);
  if (C_RzButton_Base_Clear) {
    C_RzButton_Base_Clear->setText("Clear");
    connect(C_RzButton_Base_Clear, &QPushButton::clicked, this, [this] {
      // Keeps BaseChanged from answering each of the clears.
      converting_ = true;
      for (QLineEdit* e : {C_Edit_Base2, C_Edit_Base8, C_Edit_Base10, C_Edit_Base16})
        if (e) e->clear();
      converting_ = false;
    });
  }
  // The chart.
  C_StringAlignGrid_Ascii = Take<QTableWidget>(f_, "C_StringAlignGrid_Ascii", page, 320, 4, 463, 314);
  if (auto* g = C_StringAlignGrid_Ascii) {
    // Row 0 holds the headings, so code n starts out in row n + 1. The table's own headers are
    // hidden in their place.
    g->setRowCount(257);
    g->setColumnCount(8);
    g->setProperty("kavoFixedRows", 1);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setMouseTracking(true);
    const char* heads[8] = {"Dec", "Oct", "Hex", "ASCII", "EBCDIC", "Dec", "Oct", "Hex"};
    for (int c = 0; c < 8; ++c) {
      auto* it = new QTableWidgetItem(heads[c]);
      it->setBackground(g->palette().color(QPalette::Button));
      g->setItem(0, c, it);
    }
    for (int code = 0; code < 256; ++code) {
      const QStringList row = KavoAsciiRow(code);
      for (int c = 0; c < 8; ++c) g->setItem(code + 1, c, new QTableWidgetItem(row[c]));
    }
    g->viewport()->installEventFilter(new ChartPress(this, g));
  }
  C_Panel_Sort = Take<QLabel>(f_, "C_Panel_Sort", page, 480, 40, 110, 70);
  if (C_Panel_Sort) {
    C_Panel_Sort->setToolTip("Sort List");
    C_Panel_Sort->setAutoFillBackground(true);
    C_Panel_Sort->setFrameShape(QFrame::Box);
    // Take has just shown the panel. It lies over the chart and appears when ChartMouseDown opens
    // it.
    C_Panel_Sort->hide();
    C_RzBitBtn_SortAscend = Take<QPushButton>(f_, "C_RzBitBtn_SortAscend", C_Panel_Sort, 5, 8, 100, 24);
    C_RzBitBtn_SortDescend = Take<QPushButton>(f_, "C_RzBitBtn_SortDescend", C_Panel_Sort, 5, 38, 100, 24);
    if (C_RzBitBtn_SortAscend && C_RzBitBtn_SortDescend) {
      C_RzBitBtn_SortAscend->setText("Ascending");
      C_RzBitBtn_SortDescend->setText("Descending");
      connect(C_RzBitBtn_SortAscend, &QPushButton::clicked, this, [this] { SortChart(true); });
      connect(C_RzBitBtn_SortDescend, &QPushButton::clicked, this, [this] { SortChart(false); });
    }
  }
  // The unit converter and the 6530 text on the Reference page's first tab.
  QWidget* ref = f_.C("Config_TabSheet_Ref_Conversions");
  // The tools page built above stays in use without the reference page.
  if (!ref) return;
  QWidget* rp = KavoConfigOwnPage(ref, "C_Page_Conversions");
  Config_TabControl_ConvFamilies = Take<QTabBar>(f_, "Config_TabControl_ConvFamilies", rp, 4, 4, 470, 24);
  Caption("From", rp, 4, 32, 60);
  C_ListBox_ConvTypes = Take<QListWidget>(f_, "C_ListBox_ConvTypes", rp, 4, 52, 150, 300);
  Caption("Value", rp, 160, 32, 60);
  C_Tedit_ConvValue = Take<QLineEdit>(f_, "C_Tedit_ConvValue", rp, 160, 52, 100, 20);
  C_UpDown_ConvValueIncDec = Take<QSpinBox>(f_, "C_UpDown_ConvValueIncDec", rp, 262, 52, 80, 20);
  Caption("Precision", rp, 350, 32, 60);
  C_RzSpinEdit_Precision = Take<QSpinBox>(f_, "C_RzSpinEdit_Precision", rp, 350, 52, 50, 20);
  C_ListBox_ConvResults = Take<QListWidget>(f_, "C_ListBox_ConvResults", rp, 160, 78, 314, 274);
  C_Memo_6530 = Take<QPlainTextEdit>(f_, "C_Memo_6530", rp, 480, 4, 304, 348);
  if (C_Memo_6530) {
    C_Memo_6530->setReadOnly(true);
    C_Memo_6530->setToolTip("T6530 CTRL and ESC characters");
    C_Memo_6530->setFont(QFont("Courier New", 8));
    C_Memo_6530->setPlainText(Kavo6530Reference());
  }
  if (C_Tedit_ConvValue) {
    // Set before the connection, so no results are computed while controls are still being set up.
    C_Tedit_ConvValue->setText("1");
    connect(C_Tedit_ConvValue, &QLineEdit::textChanged, this, [this] { UT_Conv_Results(); });
  }
  if (C_UpDown_ConvValueIncDec) {
    C_UpDown_ConvValueIncDec->setRange(-32000, 32000);
    C_UpDown_ConvValueIncDec->setSingleStep(1);
    C_UpDown_ConvValueIncDec->setGroupSeparatorShown(false);
    C_UpDown_ConvValueIncDec->setValue(1);
    // The spin box writes into the value edit, whose textChanged then recomputes the results.
    // There is no way back: a typed value does not move the spin box.
    connect(C_UpDown_ConvValueIncDec, &QSpinBox::valueChanged, this, [this](int v) {
      if (C_Tedit_ConvValue) C_Tedit_ConvValue->setText(QString::number(v));
    });
  }
  if (C_RzSpinEdit_Precision) {
    // The same limits as the clamp in KavoConvLine.
    C_RzSpinEdit_Precision->setRange(0, 10);
    C_RzSpinEdit_Precision->setValue(2);
    connect(C_RzSpinEdit_Precision, &QSpinBox::valueChanged, this, [this] { UT_Conv_Results(); });
  }
  if (C_ListBox_ConvTypes)
    connect(C_ListBox_ConvTypes, &QListWidget::currentRowChanged, this, [this] { UT_Conv_Results(); });
  if (Config_TabControl_ConvFamilies)
    connect(Config_TabControl_ConvFamilies, &QTabBar::currentChanged, this,
            [this] { f_.Config_TabControl_ConvFamiliesChange(); });
}

void TKavoToolsScreen::Leave(int) {
  // Closes the sort panel so that it is not still open on the next visit.
  if (C_Panel_Sort) C_Panel_Sort->hide();
}

void TKavoToolsScreen::StopwatchTick() {
  // Elapsed time is the sum of finished runs plus the current one. A run of 3 s, a stop and
  // another 2 s show 5 s.
  const qint64 ms = run_before_ + (running_ ? f_.NowMs() - started_at_ : 0);
  const qint64 s = std::max<qint64>(0, ms / 1000);
  auto two = [](qint64 v) { return QString::number(v).rightJustified(2, '0'); };
  // 3725 s gives 1, 62 % 60 = 2 and 5, shown as "01:02:05". Hours do not wrap at 24.
  if (C_dxfTimer) C_dxfTimer->setText(two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60));
}

void TKavoToolsScreen::C_RzButton_TimerStartClick() {
  // A second Start must not move started_at_, or the time run so far would be lost.
  if (running_) return;
  running_ = true;
  started_at_ = f_.NowMs();
  tick_.start();
  StopwatchTick();
}

void TKavoToolsScreen::C_RzButton_TimerStopClick() {
  // Adds the current run to the total while running_ still tells that there is one. A second Stop
  // adds nothing.
  if (running_) run_before_ += f_.NowMs() - started_at_;
  running_ = false;
  tick_.stop();
  StopwatchTick();
}

void TKavoToolsScreen::C_RzButton_TimerResetClick() {
  // Reset does not stop the watch: if it runs, it goes on from zero, which is why started_at_
  // moves too.
  run_before_ = 0;
  started_at_ = f_.NowMs();
  StopwatchTick();
}

void TKavoToolsScreen::BaseChanged(QLineEdit* edit) {
  // The setText calls below fire textChanged for the other edits. Without this flag they would
  // convert back and forth into each other.
  if (converting_ || !edit) return;
  converting_ = true;
  const int base = edit == C_Edit_Base2 ? 2 : edit == C_Edit_Base8 ? 8 : edit == C_Edit_Base10 ? 10 : 16;
  quint64 v = 0;
  // A value that does not read (empty, or too large for 64 bits) shows in no other base.
  const bool ok = KavoBaseParse(base, edit->text(), &v);
  // "FF" in the hex edit puts 11111111, 377 and 255 in the others. The edit being typed in is
  // skipped, which keeps its cursor and leading zeros, except that text of blanks alone is
  // cleared.
  for (int b : {2, 8, 10, 16}) {
    QLineEdit* e = EditOfBase(b);
    if (!e) continue;
    if (e == edit) {
      if (edit->text().trimmed().isEmpty() && !edit->text().isEmpty()) e->clear();
      continue;
    }
    e->setText(ok ? KavoBaseFormat(b, v) : QString());
  }
  converting_ = false;
}

void TKavoToolsScreen::ChartMouseDown(Qt::MouseButton button, int col, int row) {
  // Any button but the left opens the sort panel, on row 0 or row 1.
  if (button == Qt::LeftButton || row > 1 || !C_Panel_Sort) return;
  // Remembered for SortChart, which runs later when a panel button is pressed.
  SortColumn = col;
  C_Panel_Sort->show();
  C_Panel_Sort->raise();
}

void TKavoToolsScreen::SortChart(bool ascending) {
  if (C_Panel_Sort) C_Panel_Sort->hide();
  QTableWidget* g = C_StringAlignGrid_Ascii;
  if (!g) return;
  // Sorts copies of the texts and writes them back into the existing cells, leaving out the
  // heading row. rows[0] therefore belongs to table row 1.
  QVector<QStringList> rows;
  for (int r = 1; r < g->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < g->columnCount(); ++c) row << (g->item(r, c) ? g->item(r, c)->text() : QString());
    rows << row;
  }
  KavoSortChartRows(rows, SortColumn, ascending);
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < g->columnCount(); ++c) {
      if (!g->item(r + 1, c)) g->setItem(r + 1, c, new QTableWidgetItem);
      g->item(r + 1, c)->setText(rows[r].value(c));
    }
  g->scrollToItem(g->item(1, 0), QAbstractItemView::PositionAtTop);
}

void TKavoToolsScreen::UT_Conv_Results() {
  if (!C_ListBox_ConvResults) return;
  C_ListBox_ConvResults->clear();
  QFont mono("Courier New");
  // Asks for another monospaced font where Courier New is not installed, since the columns of
  // KavoConvLine are made with spaces.
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  C_ListBox_ConvResults->setFont(mono);
  // Without a tab or a chosen unit these defaults lead KavoConvResults to its "No base type" line.
  int family = 0, from = -1;
  // The family number comes from the tab's data and not from its position.
  if (Config_TabControl_ConvFamilies && Config_TabControl_ConvFamilies->currentIndex() >= 0)
    family = Config_TabControl_ConvFamilies->tabData(Config_TabControl_ConvFamilies->currentIndex()).toInt();
  // The item data is family * 1000 plus the unit's position: 2007 in family 2 is unit 7. An item
  // left from another family falls outside the table and gives the error line, as 1005 does with
  // family 2, giving -995.
  if (C_ListBox_ConvTypes && C_ListBox_ConvTypes->currentItem())
    from = C_ListBox_ConvTypes->currentItem()->data(Qt::UserRole).toInt() - family * 1000;
  C_ListBox_ConvResults->addItems(KavoConvResults(family, from, C_Tedit_ConvValue ? C_Tedit_ConvValue->text() : "0",
                                                  C_RzSpinEdit_Precision ? C_RzSpinEdit_Precision->value() : 2));
}

// One string literal with its own line breaks, aligned with spaces, so it needs the fixed-pitch
// font that Create gives C_Memo_6530.
QString Kavo6530Reference() {
  return QStringLiteral(
      "6530 terminal: control characters and escape sequences\n"
      "=======================================================\n"
      "\n"
      "Control characters\n"
      "  SOH  01  start of header (block mode)\n"
      "  STX  02  start of text\n"
      "  ETX  03  end of text\n"
      "  BEL  07  sound the bell\n"
      "  BS   08  cursor left one position\n"
      "  HT   09  cursor to the next tab stop\n"
      "  LF   0A  cursor down one line\n"
      "  CR   0D  cursor to the start of the line\n"
      "  DC1  11  field: start of a data field\n"
      "  DC2  12  field: start of an unprotected field\n"
      "  ESC  1B  start of an escape sequence\n"
      "\n"
      "Cursor and screen\n"
      "  ESC A     cursor up\n"
      "  ESC C     cursor right\n"
      "  ESC H     cursor home (line 1, column 1)\n"
      "  ESC F     cursor home down (last line)\n"
      "  ESC I     clear the screen to blanks\n"
      "  ESC J     erase to the end of the page\n"
      "  ESC K     erase to the end of the line\n"
      "  ESC 1     set a tab stop at the cursor\n"
      "  ESC 2     clear the tab stop at the cursor\n"
      "  ESC 3     clear all tab stops\n"
      "  ESC ?     read the cursor address\n"
      "  ESC ^     read the terminal status\n"
      "  ESC DC1 r c   move the cursor to row r, column c\n"
      "\n"
      "Video attributes (ESC 6 followed by one attribute character)\n"
      "  @   normal\n"
      "  A   half bright\n"
      "  B   blinking\n"
      "  D   reverse video\n"
      "  H   underline\n"
      "  (the attribute characters add up: F = blinking reverse)\n"
      "\n"
      "Message area (line 25)\n"
      "  ESC o text CR   write text to the message line\n"
      "  ESC _           the cursor back from the message line\n"
      "\n"
      "Modes\n"
      "  ESC q     conversational mode\n"
      "  ESC r     block mode\n"
      "  ESC W     protect mode on\n"
      "  ESC X     protect mode off\n"
      "  ESC b     unlock the keyboard\n"
      "  ESC c     lock the keyboard\n"
      "\n"
      "Function keys send SOH, a key code (F1 = @, F2 = A, ...; shifted\n"
      "F1 = `, ...), the cursor row and column and ETX, followed by the\n"
      "block's checksum in block mode.\n");
}
