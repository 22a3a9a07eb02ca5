// The grid's in-memory row dataset: named text fields of a given size, append
// and post, a current record by number (from 1), record count, and an
// ascending or descending sort on one named field.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class TKavoMemData : public QObject {
 public:
  explicit TKavoMemData(QObject* owner = nullptr) : QObject(owner), layout_(NextLayout()) {}

  struct Field {
    QString field_name;
    QString component_name;
    int size = 0;
  };

  void AddField(const QString& field_name, const QString& component_name, int size);
  const std::vector<Field>& Fields() const { return fields_; }
  int FieldIndex(const QString& field_name) const;  // -1 when none

  bool Active() const { return active_; }
  void SetActive(bool a) { active_ = a; }
  bool ReadOnly() const { return false; }

  // Append a record (fields empty) and make it current; set its fields; post.
  void Append();
  bool SetField(const QString& field_name, const QString& value);  // current record
  // The same for the field at an index of Fields().
  bool SetFieldAt(int field, const QString& value);
  // A number that names this dataset's fields as they stand: a dataset made
  // later, or a field added, gives another. Field indexes looked up once
  // stay good while it is the same.
  quint64 Layout() const { return layout_; }
  // With KeyOrder set, Post moves the posted record to its place in the
  // order of the sorted field (it stays current); otherwise records stay
  // where they were appended until the next sort.
  bool KeyOrder = false;
  void Post();
  // Edit the current record (its fields are set, then posted).
  void Edit() {}
  // The number of the first record whose field equals value exactly; 0 when none.
  int GetRecNoByFieldValue(const QString& field_name, const QString& value) const;
  // Deletes the current record (the next one becomes current); all records.
  bool Delete();
  void DeleteAll();
  int RecordCount() const { return int(records_.size()); }
  int RecNo() const { return rec_no_; }
  bool SetRecNo(int n);  // false outside 1..RecordCount
  // The field of the current record; false when there is no such field or no
  // current record.
  bool FieldByName(const QString& field_name, QString* out) const;
  QString FieldText(int rec_no, int field) const;

  // Records are delivered by record number in the order of the sorted field
  // (texts compared by code; records of equal keys keep their order).
  void SetSortedField(const QString& field_name);
  void SetSortDescending(bool d);
  // Both at once: one sort.
  void SetSort(const QString& field_name, bool descending);
  QString SortedField() const { return sorted_field_; }
  bool SortDescending() const { return descending_; }

 private:
  void ApplySort();
  static quint64 NextLayout();
  quint64 layout_;
  std::vector<Field> fields_;
  std::vector<QStringList> records_;
  int rec_no_ = 0;
  bool active_ = false;
  QString sorted_field_;
  bool descending_ = false;
};
