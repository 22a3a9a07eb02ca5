// The fake server's alarm model: a small in-memory store of alarm
// definitions (alarms, actions, e-mail locations and groups, monitor times),
// the entity catalogue and the active alarms, answering requests 400 to 413
// in the client's layouts: fetch lists one record per block and an end
// block, alters applied and echoed as load or delete blocks, active-alarm
// blocks that add, replace and remove by key on the open 408, the counts of
// 412 and the turn-off of 413.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class TKavoFakeAlarms {
 public:
  struct Alarm {
    QByteArray key;        // 10 characters
    QDateTime start;
    QDateTime off_until;   // null: not turned off
    QByteArray name, type = "01", subtype = "01", info;
    char severity = '1';
  };
  // One definition record of a kind ("AC" 406/407, "AAC" 400/401, "AEL"
  // 402/403, "AMT" 404/405): its bytes from 614 to the end of the record.
  struct Definition {
    QByteArray key;
    QByteArray fields;
  };

  QList<QByteArray> types;     // (type code, name, description) as 314-byte blocks
  QList<QByteArray> subtypes;  // 432-byte blocks
  QMap<QString, QList<Definition>> definitions;
  QList<Alarm> alarms;

  void AddType(const QByteArray& code, const QByteArray& name, const QByteArray& description);
  void AddSubType(const QByteArray& type, const QByteArray& code, const QByteArray& name,
                  const QByteArray& description, const QByteArray& rule);
  // A definition of a kind; fields by their record offsets (614 and on).
  void AddDefinition(const QString& kind, const QByteArray& key, const QMap<int, QByteArray>& fields);

  // The answer blocks (messages without the frame length) to a request of 400 to 413.
  QList<QByteArray> Answer(const QByteArray& request);

  // Changes of the active alarms: the block each sends on the open 408
  // (empty when no 408 is open); the model holds the change either way.
  QByteArray Add(const Alarm& a);      // add or replace by key
  QByteArray Remove(const QByteArray& key);
  QByteArray RemoveAll();
  // A block with an operation the client does not know.
  QByteArray Unknown(const QByteArray& key);
  const Alarm* Find(const QByteArray& key) const;
  // The last open requests 408 and 412 (empty when none).
  QByteArray open_408, open_412;
  // The counts of the model as a 412 block on the open 412 (empty when none).
  QByteArray Counts() const;
  int next_key = 1;
  // Told of each alter request (code, function, name), when set.
  std::function<void(const QString&)> Log;

  static QByteArray Stamp(const QDateTime& t);  // 20 digits, blank when null
  QByteArray AlarmBlock(const Alarm& a, char op) const;

 private:
  QByteArray Block(const QByteArray& request, int length, char stream) const;
};
