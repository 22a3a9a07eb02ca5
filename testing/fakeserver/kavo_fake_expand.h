// Expand item notices as the Expand provider's replies carry them (340 to
// 362), written through the named reply layouts: the block of the reply
// code at its layout's length, the action at [241], the item number at
// [242..251] and, for action '0', the name at [252..259]; and the blocks the
// real server does not send on demand: an error block, an end-of-phase
// block and a block under a code the request does not expect.
#pragma once

#include <QByteArray>

namespace kavo_fake {

// The layout length of an Expand reply code (0 when it has none).
int ExpandLength(int code);
// One notice: action '0' (data, name set), '1' (removed) or '2' (all removed).
QByteArray ExpandNotice(int code, char action, long long item, const QByteArray& name = QByteArray());
// A field of a notice by offset (blank-padded or cut to width).
void ExpandPut(QByteArray& block, int offset, int width, const QByteArray& text);
// An error block ([44] '2', the text at [113]) and an end-of-phase block ([35] '1').
QByteArray ExpandError(int code, const QByteArray& text);
QByteArray ExpandEndOfPhase(int code);

}  // namespace kavo_fake
