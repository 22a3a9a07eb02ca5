// The total under a grid: the sum of the numbers its total column's cells
// show ("1,234", "-12.50", "7 %"), exact to the most decimals a cell has.
#pragma once

#include <QString>

class TKavoColumnTotal {
 public:
  // The number a cell shows, in units of 10^-decimals; false when the cell
  // shows no number (empty, text, a malformed number), which adds nothing.
  static bool Parse(const QString& cell, qint64* units, int* decimals);

  void Clear();
  void Add(const QString& cell);
  // The sum rounded to whole units (half away from zero).
  qint64 Value() const;
  int Decimals() const { return decimals_; }
  // How many cells showed a number: none, and there is no total to show.
  int Numbers() const { return numbers_; }
  // The sum as "#,###,##0" with the cells' most decimals after a ".".
  QString Text() const;

  static constexpr int kMaxDecimals = 6;

 private:
  __int128 units_ = 0;  // of 10^-decimals_
  int decimals_ = 0;
  int numbers_ = 0;
};
