// The configuration screen's Tools and Reference aids: the calculator, the
// stopwatch, the number-base converter, the ASCII/EBCDIC chart with its sort
// panel, the unit converter and the 6530 reference text.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVector>
#include <vector>

#include "client/main/kavo_screen.h"

class TForm_KAVO;

// ---- Number bases (unsigned 64-bit) ---------------------------------------

// The value of text in base (2, 8, 10 or 16; digits "0".."9", "A".."F", upper
// or lower case). False for an empty text, a digit outside the base or a
// value above the largest unsigned 64-bit number.
bool KavoBaseParse(int base, const QString& text, quint64* value);
// The digits of value in base: no leading zeros, "0" for zero, up to 64 digits.
QString KavoBaseFormat(int base, quint64 value);
// What a key filter of a base edit lets through for the typed character
// (backspace passes; in base 16 "a".."f" become upper case); a null QChar: dropped.
QChar KavoBaseKey(int base, QChar typed);

// ---- Unit converter -------------------------------------------------------

// One unit: a value v of the unit is v * Factor + Offset of its family's base unit.
struct KavoUnitDef {
  const char* Name;
  double Factor;
  double Offset;
};
// The units of a family (KavoConvFamilies' ids, in that table's order); empty when unknown.
const std::vector<KavoUnitDef>& KavoUnitsOf(int family);
// value of unit from converted to unit to of the family; false when either
// unit is unknown or the result is no finite number.
bool KavoConvert(int family, int from, int to, double value, double* result);
// One result line: the value right-aligned in 32 characters with precision
// decimals and thousands separators, a blank and the unit's name.
QString KavoConvLine(double value, int precision, const QString& unit);
// The results list for the value text (not a number counts as 0); from -1: no unit chosen.
QStringList KavoConvResults(int family, int from, const QString& value_text, int precision);

// ---- ASCII / EBCDIC chart -------------------------------------------------

// The eight cells of the chart's row for code 0..255: ASCII decimal, octal
// (three digits), hex (two digits), character or control name, the EBCDIC
// character of the same glyph, its EBCDIC decimal, octal and hex code.
QStringList KavoAsciiRow(int code);
// Sorts rows by column col, stable; columns 0, 1, 5 and 6 compare as numbers, the others as text.
void KavoSortChartRows(QVector<QStringList>& rows, int col, bool ascending);

// ---- The calculator ------------------------------------------------------

// A small four-function calculator with its display (a label): digits, the
// point, + - * /, =, sign change, percent, square root, 1/x, C (all), CE
// (the entry) and back space.
class TKavoCalculator : public QWidget {
  Q_OBJECT
 public:
  TKavoCalculator(QLabel* display, QWidget* parent);
  // Presses the key of that caption ("7", "+", "=", "C" ...).
  void Press(const QString& key);
  QString Text() const { return display_->text(); }

 private:
  void Show(double v);
  double Entry() const;
  void Apply();
  QLabel* display_;
  double acc_ = 0;
  QString op_;
  bool fresh_ = true;  // the next digit starts a new entry
};

// ---- The Tools and Reference pages ---------------------------------------

class TKavoToolsScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoToolsScreen(TForm_KAVO& form);
  void Create(QWidget* page_frame) override;
  void Leave(int page) override;

  // Calculator.
  QLabel* C_dxCalcDisplay = nullptr;
  TKavoCalculator* C_dxCalculator = nullptr;
  // Stopwatch.
  QLabel* C_dxfTimer = nullptr;
  QPushButton *C_RzButton_TimerStart = nullptr, *C_RzButton_TimerStop = nullptr, *C_RzButton_TimerReset = nullptr;
  void C_RzButton_TimerStartClick();
  void C_RzButton_TimerStopClick();
  void C_RzButton_TimerResetClick();
  void StopwatchTick();
  // Base converter.
  QLineEdit *C_Edit_Base2 = nullptr, *C_Edit_Base8 = nullptr, *C_Edit_Base10 = nullptr, *C_Edit_Base16 = nullptr;
  QPushButton* C_RzButton_Base_Clear = nullptr;
  void BaseChanged(QLineEdit* edit);
  // Chart.
  QTableWidget* C_StringAlignGrid_Ascii = nullptr;
  QLabel* C_Panel_Sort = nullptr;
  QPushButton *C_RzBitBtn_SortAscend = nullptr, *C_RzBitBtn_SortDescend = nullptr;
  int SortColumn = 0;
  void ChartMouseDown(Qt::MouseButton button, int col, int row);
  void SortChart(bool ascending);
  // Unit converter.
  QTabBar* Config_TabControl_ConvFamilies = nullptr;
  QListWidget *C_ListBox_ConvTypes = nullptr, *C_ListBox_ConvResults = nullptr;
  QLineEdit* C_Tedit_ConvValue = nullptr;
  QSpinBox *C_UpDown_ConvValueIncDec = nullptr, *C_RzSpinEdit_Precision = nullptr;
  void UT_Conv_Results();
  // Reference.
  QPlainTextEdit* C_Memo_6530 = nullptr;

 private:
  QLineEdit* EditOfBase(int base) const;
  TForm_KAVO& f_;
  QTimer tick_;
  qint64 started_at_ = 0, run_before_ = 0;
  bool running_ = false;
  bool converting_ = false;
};

// The 6530 reference text.
QString Kavo6530Reference();
