// The fake server's alarm model: a small in-memory store of alarm
// definitions (alarms, actions, e-mail locations and groups, monitor times),
// the entity catalogue and the active alarms, answering requests 400 to 413
// in the client's layouts: fetch lists one record per block and an end
// block, alters applied and echoed as load or delete blocks, active-alarm
// blocks that add, replace and remove by key on the open 408, the counts of
// 412 and the turn-off of 413, and the alarm log of 409: the records from the
// request's start time on, oldest first (newest first when it plays
// backwards), the request kept open for records added later.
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
  // One record of the alarm log.
  struct LogRecord {
    QDateTime made;      // the time the alarm message was made
    int sequence = 0;    // 5 digits
    QDateTime detected;  // the time the alarm was first detected
    QByteArray name, text;
    char appearance = '1';  // '1' screen, '2' yellow, '3' red
  };
  // The log, kept in the order of the client's key (message time to the
  // second, then sequence number).
  QList<LogRecord> log;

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
  // Adds a log record; the block it sends on the open 409 (empty when none
  // is open or the record is older than that request's start).
  QByteArray AddLog(const LogRecord& r);
  // count records, one every spacing seconds up to last, with sequence
  // numbers from 1: names and severities in a fixed cycle (every tenth
  // "PROC-DOWN" in red, else "CPU-BUSY" in yellow or "DISK-QUEUE" on screen).
  void SeedLog(const QDateTime& last, int count, int spacing = 8);
  // The last open requests 408, 409 and 412 (empty when none).
  QByteArray open_408, open_409, open_412;
  // The counts of the model as a 412 block on the open 412 (empty when none).
  QByteArray Counts() const;
  int next_key = 1;
  // Told of each alter request (code, function, name), when set.
  std::function<void(const QString&)> Log;

  static QByteArray Stamp(const QDateTime& t);  // 20 digits, blank when null
  QByteArray AlarmBlock(const Alarm& a, char op) const;
  QByteArray LogBlock(const QByteArray& request, const LogRecord& r) const;

 private:
  QByteArray Block(const QByteArray& request, int length, char stream) const;
};
