// The grid's in-memory row dataset: named text fields of a given size, append
// and post, a current record by number (from 1), record count, and an ascending
// or descending sort on one named field.
#include "client/grid/kavo_memdata.h"

#include <algorithm>

// Holds records as lists of texts, one per field in field order, with the current record kept as a
// position from 1, or 0 for none. A record is appended, its fields are set, and Post then moves it
// by its key if KeyOrder is on, so the key must be set before. Sorting and posting move records,
// so a number does not stay with its record. Layout numbers come from one counter shared by all
// datasets, so no two layouts have the same one.
quint64 TKavoMemData::NextLayout() {
  static quint64 last = 0;
  return ++last;
}

void TKavoMemData::AddField(const QString& field_name, const QString& component_name, int size) {
  fields_.push_back({field_name, component_name, size});
  layout_ = NextLayout();
  // Existing records get an empty text too, since other methods index a record by field without
  // checking its length.
  for (auto& r : records_) r.append(QString());
}

int TKavoMemData::FieldIndex(const QString& field_name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].field_name.compare(field_name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

void TKavoMemData::Append() {
  QStringList r;
  r.reserve(qsizetype(fields_.size()));
  for (size_t i = 0; i < fields_.size(); ++i) r.append(QString());
  records_.push_back(std::move(r));
  rec_no_ = int(records_.size());
}

bool TKavoMemData::SetField(const QString& field_name, const QString& value) {
  // An unknown name gives -1, which SetFieldAt refuses.
  return SetFieldAt(FieldIndex(field_name), value);
}

bool TKavoMemData::SetFieldAt(int f, const QString& value) {
  if (f < 0 || f >= int(fields_.size()) || rec_no_ < 1 || rec_no_ > RecordCount()) return false;
  // A text field holds at most its size.
  int size = fields_[size_t(f)].size;
  // A size of 0 or less means no limit; size 3 keeps "abc" of "abcd".
  records_[size_t(rec_no_ - 1)][f] = size > 0 ? value.left(size) : value;
  return true;
}

bool TKavoMemData::SetRecNo(int n) {
  if (n < 1 || n > RecordCount()) return false;
  rec_no_ = n;
  return true;
}

bool TKavoMemData::FieldByName(const QString& field_name, QString* out) const {
  int f = FieldIndex(field_name);
  if (f < 0 || rec_no_ < 1 || rec_no_ > RecordCount()) return false;
  *out = records_[size_t(rec_no_ - 1)][f];
  return true;
}

QString TKavoMemData::FieldText(int rec_no, int field) const {
  // The empty result also stands for a field that is empty, so callers who must tell them apart
  // check the range first.
  if (rec_no < 1 || rec_no > RecordCount() || field < 0 || field >= int(fields_.size())) return QString();
  return records_[size_t(rec_no - 1)][field];
}

void TKavoMemData::SetSortedField(const QString& field_name) {
  sorted_field_ = field_name;
  ApplySort();
}

void TKavoMemData::SetSortDescending(bool d) {
  descending_ = d;
  ApplySort();
}

void TKavoMemData::SetSort(const QString& field_name, bool descending) {
  sorted_field_ = field_name;
  descending_ = descending;
  ApplySort();
}

void TKavoMemData::ApplySort() {
  int f = FieldIndex(sorted_field_);
  // Without a known sort field the records keep their order.
  if (f < 0) return;
  // Descending swaps the operands instead of reversing the result, which keeps equal keys in their
  // earlier order.
  if (descending_)
    std::stable_sort(records_.begin(), records_.end(),
                     [f](const QStringList& a, const QStringList& b) { return b[f] < a[f]; });
  else
    std::stable_sort(records_.begin(), records_.end(),
                     [f](const QStringList& a, const QStringList& b) { return a[f] < b[f]; });
}

void TKavoMemData::Post() {
  if (!KeyOrder || rec_no_ < 1 || rec_no_ > RecordCount() || FieldIndex(sorted_field_) < 0) return;
  // The posted record moves to its place in key order; the others keep theirs.
  const int f = FieldIndex(sorted_field_);
  QStringList r = records_[size_t(rec_no_ - 1)];
  records_.erase(records_.begin() + (rec_no_ - 1));
  auto at = descending_ ? std::upper_bound(records_.begin(), records_.end(), r,
                                           [f](const QStringList& a, const QStringList& b) { return b[f] < a[f]; })
                        : std::upper_bound(records_.begin(), records_.end(), r,
                                           [f](const QStringList& a, const QStringList& b) { return a[f] < b[f]; });
  // The search lands behind equal keys: posting C among A, C, E gives position 2, so record number
  // 3. The number is taken before the insert, which can invalidate the iterator. The other records
  // must already be in key order.
  rec_no_ = int(at - records_.begin()) + 1;
  records_.insert(at, std::move(r));
}

int TKavoMemData::GetRecNoByFieldValue(const QString& field_name, const QString& value) const {
  const int f = FieldIndex(field_name);
  if (f < 0) return 0;
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i][f] == value) return int(i) + 1;
  return 0;
}

bool TKavoMemData::Delete() {
  if (rec_no_ < 1 || rec_no_ > RecordCount()) return false;
  records_.erase(records_.begin() + (rec_no_ - 1));
  // Deleting record 3 of 3 makes 2 current; deleting the only one leaves 0.
  if (rec_no_ > RecordCount()) rec_no_ = RecordCount();
  return true;
}

// Fields, layout number and sort settings stay.
void TKavoMemData::DeleteAll() {
  records_.clear();
  rec_no_ = 0;
}
