// Blocks of the Measure entity answers (320 disks, 321 disk files, 322 disk
// opens, 323 files) for a request, written through the code's reply layout
// (server/wire/layouts): row blocks with named fields, the end block, a
// text-only block, an error block, and blocks cut or lengthened to a size.
#pragma once

#include <QByteArray>
#include <vector>

#include "server/wire/layouts/wire_layouts.h"

namespace kavo_fake {

struct EntityValue {
  const WIRE_FIELD* Field;
  QByteArray Value;  // blank-padded (texts) or zero-padded (numbers) to the field's width
  int Index = 0;     // the repetition of a repeated field (320's cache sections)
};

// The layout of a request code (320 to 323); null for another code.
const WIRE_LAYOUT* EntityLayout(int code);
// A row block: the request's header echoed, [37] 'T' when first, row flag 'T'.
QByteArray EntityRow(const QByteArray& request, const std::vector<EntityValue>& values, bool first);
// The end of an answer: [35] '2', no record.
QByteArray EntityEnd(const QByteArray& request, bool first);
// A block with only a message at [201] (row flag 'F').
QByteArray EntityText(const QByteArray& request, const QByteArray& text, bool first = false);
// An error block: [44] '2' and its text at [113].
QByteArray EntityError(const QByteArray& request, const QByteArray& text);
// The block cut or blank-filled to size bytes, its length field to match.
QByteArray Resized(const QByteArray& block, int size);

}  // namespace kavo_fake
