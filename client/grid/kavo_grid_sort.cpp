// Sorting, filter state and the filter pass, and dataset mode.
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "client/grid/kavo_grid.h"

bool TKavoGrid::IsChangingStep(int& steps) {
  if (*is_changing_) return true;
  if (++steps >= 1000) {
    steps = 0;
    if (StepHook) StepHook();
    if (*is_changing_) return true;
  }
  return false;
}

namespace {
// Quicksort of idx[lo..hi] with the first element of each range as pivot,
// elements below the pivot swapped forward one by one; the ranges are kept on
// an explicit stack instead of recursion. A range that is already in order is
// left as it is: the partition would leave it unchanged at every level.
// A text's sort key: its first eight UTF-16 units packed, high unit first
// (a text that ends sooner is padded with 0), then the whole text. Two keys
// order as their texts do by code: where the packed units differ, they
// differ at the first unit where the texts differ, or where the shorter
// text ends before a unit that is not 0; where they are equal, the texts
// themselves are compared.
struct TextKey {
  TextKey() = default;
  explicit TextKey(const QString& t) : text(&t) {
    const char16_t* u = reinterpret_cast<const char16_t*>(t.constData());
    const qsizetype len = t.size();
    for (qsizetype i = 0; i < 8; ++i) {
      const std::uint64_t v = i < len ? std::uint64_t(u[i]) : 0;
      (i < 4 ? high : low) |= v << (16 * (3 - (i & 3)));
    }
  }
  bool operator<(const TextKey& o) const {
    if (high != o.high) return high < o.high;
    if (low != o.low) return low < o.low;
    return *text < *o.text;
  }
  std::uint64_t high = 0, low = 0;
  const QString* text = nullptr;
};

template <class Less>
void QuickSortIndex(std::vector<int>& idx, int lo0, int hi0, Less less) {
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(lo0, hi0);
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    if (lo >= hi) continue;
    int k = lo;
    while (k < hi && !less(idx[size_t(k) + 1], idx[size_t(k)])) ++k;
    if (k == hi) continue;
    // Strictly falling keys: each pair of levels puts the largest last and
    // the smallest first and leaves the middle falling, so the range ends
    // up reversed.
    if (k == lo) {
      int d = lo;
      while (d < hi && less(idx[size_t(d) + 1], idx[size_t(d)])) ++d;
      if (d == hi) {
        std::reverse(idx.begin() + lo, idx.begin() + hi + 1);
        continue;
      }
    }
    int pivot = idx[size_t(lo)];
    int j = lo;
    for (int i = lo + 1; i <= hi; ++i)
      if (less(idx[size_t(i)], pivot)) {
        ++j;
        std::swap(idx[size_t(i)], idx[size_t(j)]);
      }
    std::swap(idx[size_t(lo)], idx[size_t(j)]);
    stack.emplace_back(j + 1, hi);
    stack.emplace_back(lo, j - 1);
  }
}
}  // namespace

void TKavoGrid::SortColumn(int col, bool ascending, bool numeric) {
  const int n = RowCount();
  int steps = 0;
  // The read-out takes the texts column by column, one step per cell; the
  // change flag can end it at any cell, and every cell taken until then is
  // left cleared. The texts stay where they are while they are sorted: the
  // rows are moved whole afterwards.
  int stopCol = col_count_, stopRow = 1;
  const bool keyed = col >= 0 && col < col_count_;
  std::vector<std::int64_t> nums(numeric && keyed ? size_t(n) : 0, 0);
  for (int c = 0; c < col_count_ && stopCol == col_count_; ++c)
    for (int r = 1; r < n; ++r) {
      if (IsChangingStep(steps)) {
        stopCol = c;
        stopRow = r;
        break;
      }
      if (numeric && c == col) nums[size_t(r)] = UT_StrToInt64(cells_[size_t(r)][size_t(c)]);
    }
  const bool abandoned = stopCol != col_count_;
  if (abandoned || !keyed) {
    // The cells read out before the pass ended (all of them when there is
    // no such column to sort by) come back cleared.
    for (int c = 0; c < col_count_; ++c)
      for (int r = 1; r < n; ++r) {
        if (c > stopCol || (c == stopCol && r >= stopRow)) break;
        cells_[size_t(r)][size_t(c)] = QString();
      }
  } else {
    std::vector<int> index(static_cast<size_t>(n));
    std::vector<int> kept(row_heights_);
    for (int r = 0; r < n; ++r) index[size_t(r)] = r;
    last_sort_numeric_ = numeric;
    if (numeric) {
      QuickSortIndex(index, 1, n - 1, [&](int a, int b) { return nums[size_t(a)] < nums[size_t(b)]; });
    } else {
      std::vector<TextKey> keys(static_cast<size_t>(n));
      for (int r = 1; r < n; ++r) keys[size_t(r)] = TextKey(cells_[size_t(r)][size_t(col)]);
      QuickSortIndex(index, 1, n - 1, [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }
    SetSortDirection(col, ascending ? 1 : 2);
    // The copied stores; each entry is handed back exactly once.
    PropList oldRows = std::move(row_props_);
    oldRows.resize(size_t(n));
    row_props_.clear();
    row_props_.resize(size_t(n));
    std::vector<PropList> oldCells = std::move(cell_props_);
    cell_props_.clear();
    cell_props_.resize(oldCells.size());
    for (auto& l : oldCells) l.resize(size_t(n));
    for (size_t c = 0; c < oldCells.size(); ++c) cell_props_[c].resize(size_t(n));
    row_props_[0] = std::move(oldRows[0]);
    for (size_t c = 0; c < oldCells.size(); ++c) cell_props_[c][0] = std::move(oldCells[c][0]);
    std::vector<std::vector<QString>> oldTexts = std::move(cells_);
    cells_.clear();
    cells_.resize(size_t(n));
    cells_[0] = std::move(oldTexts[0]);
    bool texts = true;
    for (int r = 1; r < n; ++r) {
      if (texts && IsChangingStep(steps)) texts = false;  // the remaining rows keep cleared texts
      int s = ascending ? index[size_t(r)] : index[size_t(n - r)];
      row_props_[size_t(r)] = std::move(oldRows[size_t(s)]);
      row_heights_[size_t(r)] = kept[size_t(s)];
      for (size_t c = 0; c < oldCells.size(); ++c) cell_props_[c][size_t(r)] = std::move(oldCells[c][size_t(s)]);
      if (texts) cells_[size_t(r)] = std::move(oldTexts[size_t(s)]);
      else cells_[size_t(r)].resize(size_t(col_count_));
    }
  }
  for (int r = 1; r < n; ++r) ViewRowChanged(r);
  // The rows' heights from their texts (AdjustRowHeights). The rows now lie
  // in memory in no order, so the rows a few places ahead are fetched early:
  // their cell lists first, then their texts.
  constexpr int kAhead = 8;
  for (int r = n - 1; r >= 0; --r) {
    if (r >= 2 * kAhead) __builtin_prefetch(cells_[size_t(r - 2 * kAhead)].data());
    if (r >= kAhead)
      for (const QString& t : cells_[size_t(r - kAhead)]) __builtin_prefetch(t.constData());
    AdjustRowHeight(r);
  }
  sort_col_ = col;
  Repaint();
}

void TKavoGrid::SetSortDirection(int col, unsigned char dir) {
  sort_dir_ = dir;
  for (auto& e : col_props_)
    if (e && (e->SortDirection == 1 || e->SortDirection == 2)) e->SortDirection = 3;
  auto& e = GetObjectCol(col);
  if (e.SortDirection == 0 || e.SortDirection == 3) e.SortDirection = dir;
  Repaint();
}

unsigned char TKavoGrid::GetSortDirection(int col) const {
  auto* e = ColEntry(col);
  return e ? e->SortDirection : 0;
}

void TKavoGrid::UpdateSortFilter() {
  bool ran = false;
  if (sort_col_ != -1) {
    ran = true;
    // The notice is painted at once (no nested event loop), then the grid
    // stops drawing until the sort is done.
    auto* notice = new QLabel("Sorting Data", this);
    notice->setObjectName("SortingNotice");
    notice->setGeometry(0, 0, 190, 40);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet("QLabel { border: 5px outset #FF7D7D; color: red; font: bold 12pt; background: palette(button); }");
    notice->show();
    notice->raise();
    notice->repaint();
    sorting_notice_ = notice;
    setUpdatesEnabled(false);
    if (DatasetMode) {
      SetSortDirection(sort_col_, sort_dir_);
      if (sort_dir_ == 1 || sort_dir_ == 2) {
        mdata_->SetSort(DatasetFieldName(sort_col_), sort_dir_ == 2);
      }
    } else {
      unsigned char t = GetSortFilterType(sort_col_) & 0x7F;
      bool numeric = t == 2 || t == 6;
      if (sort_dir_ == 1) SortColumn(sort_col_, true, numeric);
      else if (sort_dir_ == 2) SortColumn(sort_col_, false, numeric);
    }
    setUpdatesEnabled(true);
    sorting_notice_ = nullptr;
    delete notice;
  }
  if (FilterActive && OnRowFilter) {
    ran = true;
    OnRowFilter(this);
  }
  if (OnCountsChanged) {
    ran = true;
    OnCountsChanged(this);
  }
  if (ran) Repaint();
}

void TKavoGrid::ResetGrid() {
  if (sort_col_ != -1) SetSortDirection(sort_col_, 0);
  sort_col_ = -1;
  ClearData();
  ClearmDataBase();
  horizontalScrollBar()->setValue(0);
}

// ---- filter fields

#define KAVO_FILTER_FIELD(Name, Type, Default)                                  \
  void TKavoGrid::SetFilter##Name(int c, Type v) { GetObjectCol(c).Filter##Name = v; } \
  Type TKavoGrid::GetFilter##Name(int c) const {                               \
    auto* e = ColEntry(c);                                                      \
    return e ? e->Filter##Name : Default;                                       \
  }
KAVO_FILTER_FIELD(InUse, bool, false)
KAVO_FILTER_FIELD(Include, bool, true)
KAVO_FILTER_FIELD(Min, double, 0)
KAVO_FILTER_FIELD(Max, double, 2147483647.0)
KAVO_FILTER_FIELD(StartCheck, bool, false)
KAVO_FILTER_FIELD(StartDate, double, 9999.0)
KAVO_FILTER_FIELD(StartTime, double, 0.9999)
KAVO_FILTER_FIELD(StopCheck, bool, false)
KAVO_FILTER_FIELD(StopDate, double, 9999.0)
KAVO_FILTER_FIELD(StopTime, double, 0.9999)
KAVO_FILTER_FIELD(OverCheck, bool, false)
KAVO_FILTER_FIELD(UnderCheck, bool, false)
KAVO_FILTER_FIELD(OUValue, int, 0)
KAVO_FILTER_FIELD(OUType, int, 2)
#undef KAVO_FILTER_FIELD

void TKavoGrid::SetFilterString(int c, const QString& v) { GetObjectCol(c).FilterString = v; }
QString TKavoGrid::GetFilterString(int c) const {
  auto* e = ColEntry(c);
  return e ? e->FilterString : QString();
}

void TKavoGrid::ClearFilter(int c) {
  auto& e = GetObjectCol(c);
  e.FilterInUse = false;
  e.FilterInclude = true;
  e.FilterString.clear();
  e.FilterMin = 0;
  e.FilterMax = 2147483647.0;
  e.FilterStartCheck = e.FilterStopCheck = false;
  e.FilterStartDate = e.FilterStopDate = 9999.0;
  e.FilterStartTime = e.FilterStopTime = 0.9999;
  e.FilterOverCheck = e.FilterUnderCheck = false;
  e.FilterOUValue = 0;
  e.FilterOUType = 2;
  e.HintFilter.clear();
}

// ---- filter checks

namespace {
// Day numbers and day fractions as the client's date-time values count them.
QDateTime FromDays(double d) {
  static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  double day = std::floor(d);
  qint64 ms = qint64(std::llround((d - day) * 86400000.0));
  return base.addDays(qint64(day)).addMSecs(ms);
}
QDateTime ParseCellTime(const QString& text, const QDateTime& now) {
  QString t = text.trimmed();
  for (const char* f : {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd H:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd"}) {
    QDateTime d = QDateTime::fromString(t, f);
    if (d.isValid()) return d;
  }
  QTime tm = QTime::fromString(t, "HH:mm:ss");
  if (tm.isValid()) return QDateTime(now.date(), tm);
  return now;
}
bool StringPass(const QString& value, const QString& filter, bool include) {
  QString v = value.trimmed().toUpper(), s = filter.trimmed().toUpper();
  bool match = s.isEmpty() ? v.isEmpty() : v.contains(s);
  return include ? match : !match;
}
}  // namespace

bool TKavoGrid::TimeFilterPass(int col, const QDateTime& t) const {
  // Each column is checked against its own stored filter.
  QDateTime now = FilterNow ? FilterNow() : QDateTime::currentDateTime();
  int unit = GetFilterOUType(col);
  static const int secs[] = {86400, 3600, 60, 1};
  if (unit < 0 || unit > 3) return true;
  qint64 a = qint64(GetFilterOUValue(col)) * secs[unit];
  QDateTime limit = now.addSecs(-a);
  double sd = GetFilterStartDate(col), st = GetFilterStartTime(col);
  double ed = GetFilterStopDate(col), et = GetFilterStopTime(col);
  QDateTime start = FromDays(std::floor(sd) + (st - std::floor(st)));
  QDateTime stop = FromDays(std::floor(ed) + (et - std::floor(et)));
  if (GetFilterOverCheck(col) && t > limit) return false;
  if (GetFilterUnderCheck(col) && t < limit) return false;
  if (GetFilterStartCheck(col) && t < start) return false;
  if (GetFilterStopCheck(col) && t > stop) return false;
  return true;
}

bool TKavoGrid::FilterPassCell(int col, const QString& text) const {
  if (!GetFilterInUse(col)) return true;
  switch (GetSortFilterType(col) & 0x7F) {
    case 1: return StringPass(text, GetFilterString(col), GetFilterInclude(col));
    case 2: {
      double x = UT_StrToDouble(text);
      return GetFilterMin(col) <= x && x <= GetFilterMax(col);
    }
    case 3: {
      bool marked = !text.trimmed().isEmpty();
      return GetFilterInclude(col) ? marked : !marked;
    }
    case 4: {
      QDateTime now = FilterNow ? FilterNow() : QDateTime::currentDateTime();
      return TimeFilterPass(col, ParseCellTime(text, now));
    }
    default: return true;
  }
}

QString TKavoGrid::DatasetFieldName(int col) const {
  QString name = "Col_" + QString::number(IdColGet(col));
  if (GetColMultiCell(col)) name += CellSetInUse == 1 ? "_P" : "_S";
  return name;
}

bool TKavoGrid::FilterPassRecord(int col, int recNo) const {
  if (!GetFilterInUse(col)) return true;
  int f = mdata_->FieldIndex(DatasetFieldName(col));
  if (f < 0 || recNo < 1 || recNo > mdata_->RecordCount()) return false;
  QString v = mdata_->FieldText(recNo, f).trimmed();
  switch (GetSortFilterType(col) & 0x7F) {
    case 1: return StringPass(v, GetFilterString(col), GetFilterInclude(col));
    case 2: {
      double x = UT_StrToDouble(v);
      return GetFilterMin(col) <= x && x <= GetFilterMax(col);
    }
    case 3: {
      bool marked = v == "T" || v == "Y";
      return GetFilterInclude(col) ? marked : !marked;
    }
    case 4: {
      QString s = v.left(14);
      QDateTime t = QDateTime::fromString(s, "yyyyMMddHHmmss");
      if (s.size() < 14 || !t.isValid()) return false;
      return TimeFilterPass(col, t);
    }
    default: return true;
  }
}

bool TKavoGrid::ApplyFilters(int passHeight) {
  if (passHeight < 0) passHeight = default_row_height_;
  FilterActive = false;
  for (int c = 0; c < col_count_; ++c) {
    bool inUse = GetFilterInUse(c);
    if (inUse) FilterActive = true;
    GetBrushCell(c, 0).color = inUse ? clBtnHighlight : clBtnFace;
  }
  int steps = 0;
  if (DatasetMode) {
    int n = mdata_->RecordCount();
    if (int(show_rec_list_.size()) < n + 1) show_rec_list_.resize(size_t(n) + 1, 1);
    for (int i = 1; i <= n; ++i) {
      if (FilterActive && IsChangingStep(steps)) return false;
      bool shown = true;
      if (FilterActive)
        for (int c = 0; c < col_count_; ++c) {
          unsigned char t = GetSortFilterType(c) & 0x7F;
          if (t >= 1 && t <= 4 && !FilterPassRecord(c, i)) {
            shown = false;
            break;
          }
        }
      show_rec_list_[size_t(i)] = shown ? 1 : 0;
    }
  } else {
    setUpdatesEnabled(false);
    for (int r = 1; r < RowCount(); ++r) {
      if (FilterActive && IsChangingStep(steps)) {
        setUpdatesEnabled(true);
        return false;
      }
      if (!FilterActive) {
        SetRowHeights(r, passHeight);
        continue;
      }
      for (int c = 0; c < col_count_; ++c) {
        unsigned char t = GetSortFilterType(c) & 0x7F;
        if (t == 0) {
          SetRowHeights(r, passHeight);
        } else if (t <= 4) {
          if (FilterPassCell(c, Cells(c, r))) {
            SetRowHeights(r, passHeight);
          } else {
            SetRowHeights(r, -1);
            break;
          }
        }
      }
      if (HasXColumn && RowIsHidden(r)) cells_[size_t(r)][0].clear();
    }
    AdjustRowHeights();
    setUpdatesEnabled(true);
  }
  if (OnCountsChanged) OnCountsChanged(this);
  Repaint();
  return true;
}

std::vector<int> TKavoGrid::ShownRecordList() const {
  std::vector<int> l{0};
  for (int i = 1; i <= mdata_->RecordCount(); ++i)
    if (GetShowRec(i)) l.push_back(i);
  return l;
}

// ---- dataset mode

void TKavoGrid::ClearmDataBase() {
  mdata_->SetActive(false);
  delete mdata_;
  mdata_ = new TKavoMemData(this);
  mdata_->setObjectName("mData");
  for (size_t n = 0; n < field_size_list_.size(); ++n) SetMdataField(int(n), field_size_list_[n]);
  show_rec_list_.assign(1, 0);
  mdata_->SetActive(true);
}

void TKavoGrid::SetMdataField(int n, int size) {
  QString id = QString::number(n);
  if (GetColMultiCell(OrigCol(n))) {
    mdata_->AddField("Col_" + id + "_P", "Name_" + id + "_P", size);
    mdata_->AddField("Col_" + id + "_S", "Name_" + id + "_S", size);
  } else {
    mdata_->AddField("Col_" + id, "Name_" + id, size);
  }
}

void TKavoGrid::AddNewRec() { show_rec_list_.push_back(1); }

bool TKavoGrid::GetShowRec(int recNo) const {
  return recNo >= 1 && recNo < int(show_rec_list_.size()) && show_rec_list_[size_t(recNo)] == 1;
}

void TKavoGrid::SetShowRec(int recNo, bool shown) {
  if (recNo >= 1 && recNo < int(show_rec_list_.size())) show_rec_list_[size_t(recNo)] = shown ? 1 : 0;
}

bool TKavoGrid::LoadDatasetRow(int row, int recNo) {
  if (row < 1 || row >= RowCount() || recNo < 1 || recNo > mdata_->RecordCount() || !GetShowRec(recNo)) return false;
  mdata_->SetRecNo(recNo);
  const auto& fields = mdata_->Fields();
  for (size_t f = 0; f < fields.size(); ++f) {
    QString name = fields[f].field_name.mid(4);  // behind "Col_"
    QString v = mdata_->FieldText(recNo, int(f));
    if (name.endsWith("_P")) SetCellSetPri(name.chopped(2).toInt(), row, v);
    else if (name.endsWith("_S")) SetCellSetSec(name.chopped(2).toInt(), row, v);
    else if (CellSetInUse == 0) SetCellSetOne(name.toInt(), row, v);
    else SetCellSetAll(name.toInt(), row, v);  // a one-valued column of a two-valued grid
  }
  return true;
}
