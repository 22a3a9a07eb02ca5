// What the FTP client component's files share: the block size of a
// transfer, how much a data connection queues, and two small text helpers.
#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

namespace kavo_ftp_parts {

constexpr int kBlock = 32767;
constexpr qint64 kSendWindow = 256 * 1024;  // bytes queued on the data connection at most

inline QChar First(const QString& s) { return s.isEmpty() ? QChar() : s[0]; }

inline QString Num(double v) { return QString::number(v, 'g', 15); }

}  // namespace kavo_ftp_parts
