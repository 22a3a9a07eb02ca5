#include "client/grid/kavo_memdata.h"

#include <algorithm>

void TKavoMemData::AddField(const QString& field_name, const QString& component_name, int size) {
  fields_.push_back({field_name, component_name, size});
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
  int f = FieldIndex(field_name);
  if (f < 0 || rec_no_ < 1) return false;
  // A text field holds at most its size.
  int size = fields_[size_t(f)].size;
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

void TKavoMemData::ApplySort() {
  int f = FieldIndex(sorted_field_);
  if (f < 0) return;
  if (descending_)
    std::stable_sort(records_.begin(), records_.end(),
                     [f](const QStringList& a, const QStringList& b) { return b[f] < a[f]; });
  else
    std::stable_sort(records_.begin(), records_.end(),
                     [f](const QStringList& a, const QStringList& b) { return a[f] < b[f]; });
}
