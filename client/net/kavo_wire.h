// Fixed fields of the messages between the client and the monitor server:
// the 200-byte standard header, numbers as zero-padded decimal text.
#pragma once

#include <QByteArray>
#include <QString>

namespace kavo {

// Header offsets and widths.
constexpr int kHdrMsgLength = 0;        // 6
constexpr int kHdrMsgNbr = 6;           // 6, always 44
constexpr int kHdrSubMsgNbr = 12;       // 6, request code
constexpr int kHdrHeaderLength = 18;    // 6
constexpr int kHdrSingleResponse = 29;  // 1
constexpr int kHdrMaxResponses = 30;    // 4
constexpr int kHdrFlagAio = 34;         // 1
constexpr int kHdrFlagStream = 35;      // 1
constexpr int kHdrDirected = 36;        // 1
constexpr int kHdrFirstResponse = 37;   // 1
constexpr int kHdrRepetitionUsed = 38;  // 1
constexpr int kHdrRepetitionLen = 39;   // 5
constexpr int kHdrErrorIndicator = 44;  // 1
constexpr int kHdrRequestContext = 45;  // 20
constexpr int kHdrBlackBox = 65;        // 42
constexpr int kHdrResendLength = 107;   // 6
constexpr int kHdrErrorText = 113;      // 80
constexpr int kHeaderSize = 200;

// Request codes used by this layer.
constexpr int const_kavo_unknown_request2_v16 = 100;
constexpr int const_kavo_unknown_request = 200;
constexpr int const_kavo_system_info = 201;
constexpr int const_kavo_system_info_dyn = 207;
constexpr int const_kavo_logon = 240;

// The client's own connection errors.
constexpr int kErrHeaderLength = 22222;
constexpr int kErrBufferLength = 22223;
constexpr int kErrNotKavo = 22224;
constexpr int kErrRepetition = 22225;
constexpr int kErrIncompatible = 22226;

// A field of width w at offset off read as an unsigned decimal number: digits
// only (leading zeros allowed). False when not numeric or outside the data.
bool NumField(const QByteArray& m, int off, int w, long long* value);
// The field as a number, or def when not numeric.
long long NumFieldOr(const QByteArray& m, int off, int w, long long def);
// Writes value as w zero-padded digits at off (the last w digits).
void PutNum(QByteArray& m, int off, int w, long long value);
// Writes text at off, blank-padded or cut to w characters.
void PutText(QByteArray& m, int off, int w, const QByteArray& text);
// Bytes [off, off+w) as text (shorter when the data ends first).
QByteArray Field(const QByteArray& m, int off, int w);

}  // namespace kavo
