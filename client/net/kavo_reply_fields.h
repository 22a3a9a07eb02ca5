// Readers of one named field of a reply block, shared by the client's
// decoders: text trimmed of its blank padding, a number that is blank or
// holds anything but digits as -1, a flag on when it holds "T", a character
// field as it stands (a blank when the block is too short).
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <algorithm>

#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace kavo::reply {

inline QString Txt(const QByteArray& r, const WIRE_FIELD& f, int i = 0) {
  return QString::fromLatin1(kavo::Field(r, f.at(i), f.width)).trimmed();
}
inline long long Num(const QByteArray& r, const WIRE_FIELD& f) { return kavo::NumFieldOr(r, f.offset, f.width, -1); }
inline bool Flag(const QByteArray& r, const WIRE_FIELD& f) { return f.offset < r.size() && r[f.offset] == 'T'; }
inline QChar Char(const QByteArray& r, const WIRE_FIELD& f, int i = 0) {
  return f.at(i) < r.size() ? QChar(r[f.at(i)]) : QChar(' ');
}

// The reply taken into a blank record of the layout's length; *ending when
// its data (after the resend length, its last byte left out) is blank.
inline QByteArray Record(const QByteArray& reply, const WIRE_LAYOUT& l, bool* ending) {
  QByteArray r = UT_LoadLocalBuffer(reply, l.length);
  const QByteArray data = r.mid(l.resend, l.length - 1 - l.resend);
  *ending = std::all_of(data.begin(), data.end(), [](char c) { return c == ' '; });
  return r;
}

}  // namespace kavo::reply
