// The Expand summary replies as the client reads them: 340 (nodes), 341
// (path summary), 346 (overview) and 348 (line summary), every field of the
// block through the named reply layout shared with the server. Each block
// carries one item: its action ('0' the item's data, '1' the item was
// removed, '2' the list starts again) and its item number (4294967295 for a
// single record); a block that is not '0' carries no data, and its fields
// read blank. Texts are trimmed of their blank padding, a number that is
// blank or holds anything but digits reads -1, a flag is on when it holds "T".
#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

struct WIRE_LAYOUT;

// The frame every Expand block has.
struct TKavoExpandItem {
  QChar Action;          // '0' data, '1' removed, '2' reset
  long long Item = -1;   // the item number
  bool HasData() const { return Action == QChar('0'); }
  bool Removed() const { return Action == QChar('1'); }
};

// 340: one node of the network.
struct TKavoExpandNode : TKavoExpandItem {
  long long SystemNumber = -1;
  QString SystemName;
  QChar SystemTypeCode;  // '0' unknown, '1' K-Series, '2' S-Series
  QString SystemType;
  bool TypeRead = false;
};
TKavoExpandNode KavoDecode340(const QByteArray& reply);

// 341: one path.
struct TKavoExpandPathSummary : TKavoExpandItem {
  QString PathName;
  long long NextSystem = -1, LocalSystem = -1;
  QChar StateCode;
  QString State;
  long long Lines = -1, LinesDown = -1, LinesConnecting = -1;
};
TKavoExpandPathSummary KavoDecode341(const QByteArray& reply);

// 346: the overview (a single record).
struct TKavoExpandOverview : TKavoExpandItem {
  bool PassOk = false, ZexpRunning = false, NcpRunning = false;
  long long LocalSystem = -1;
  QString LocalName;
  long long Paths = -1, PathsDown = -1, PathsDegraded = -1;
  long long Lines = -1, LinesDown = -1, LinesDegraded = -1;
  QString NetworkName, ErrorText;
};
TKavoExpandOverview KavoDecode346(const QByteArray& reply);

// 348: one line.
struct TKavoExpandLineSummary : TKavoExpandItem {
  QString LineName, PathName;
  QChar StateCode;
  QString State;
};
TKavoExpandLineSummary KavoDecode348(const QByteArray& reply);

// The detail and line information replies (342 to 345, 347, 349, 350 to
// 362): the block is read through the layout of the reply code in [12-17]
// (a line block carries its line kind's code whatever code asked; 362 is
// the NCSM statistics), every field of that layout by its name, each
// repetition in turn. A block whose code names no layout (a line of INFO
// kind 6) has no Layout and no fields.
struct TKavoExpandDetail : TKavoExpandItem {
  int ReplyCode = 0;
  const WIRE_LAYOUT* Layout = nullptr;
  // Field name -> its repetitions, trimmed texts (blank for a block without data).
  QHash<QString, QStringList> Fields;
  QString Text(const char* name, int i = 0) const;
  // A number field: -1 when blank or not a number; a leading '-' is its sign.
  long long Number(const char* name, int i = 0) const;
  bool Flag(const char* name, int i = 0) const { return Text(name, i) == QLatin1String("T"); }
};
// The layout of a detail reply code, nullptr when none.
const WIRE_LAYOUT* KavoExpandDetailLayout(int reply_code);
TKavoExpandDetail KavoDecodeExpandDetail(const QByteArray& reply);
