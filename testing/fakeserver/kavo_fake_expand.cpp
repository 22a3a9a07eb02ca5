// Expand item notices as the Expand provider's replies carry them (340 to 362),
// written through the named reply layouts.
#include "testing/fakeserver/kavo_fake_expand.h"

#include <cstring>

#include "server/wire/layouts/wire_layouts.h"

namespace kavo_fake {

namespace {
// Builds fixed-length reply blocks from a reply code, an action and an item number. ExpandLength
// finds a code's size in the layout table, ExpandNotice fills a blank block of that size through
// ExpandPut, and the error and end-of-phase blocks are such notices with a few bytes overwritten.
const WIRE_LAYOUT* LayoutOf(int code) {
  static const WIRE_LAYOUT* const all[] = {&L340::LAYOUT, &L341::LAYOUT, &L342::LAYOUT, &L343::LAYOUT, &L344::LAYOUT,
                                           &L345::LAYOUT, &L346::LAYOUT, &L347::LAYOUT, &L348::LAYOUT, &L349::LAYOUT,
                                           &L350::LAYOUT, &L351::LAYOUT, &L352::LAYOUT, &L353::LAYOUT, &L354::LAYOUT,
                                           &L356::LAYOUT, &L357::LAYOUT, &L358::LAYOUT, &L359::LAYOUT, &L360::LAYOUT,
                                           &L361::LAYOUT, &L362::LAYOUT};
  // L362 is passed over here even if its code field matches, so it answers only to 362 below. A
  // code missing from the table, such as 355, gives null.
  for (const WIRE_LAYOUT* l : all)
    if (l->code == code && l != &L362::LAYOUT) return l;
  // 362 (the NCSM statistics) is laid out under its own code.
  return code == 362 ? &L362::LAYOUT : nullptr;
}
}  // namespace

int ExpandLength(int code) {
  const WIRE_LAYOUT* l = LayoutOf(code);
  return l ? l->length : 0;
}

void ExpandPut(QByteArray& block, int offset, int width, const QByteArray& text) {
  // A field that would run past the end is dropped silently, so the block keeps its length.
  if (offset < 0 || offset + width > block.size()) return;
  const QByteArray t = text.left(width).leftJustified(width, ' ');
  memcpy(block.data() + offset, t.constData(), size_t(width));
}

QByteArray ExpandNotice(int code, char action, long long item, const QByteArray& name) {
  // A code without a layout still gets a block, of 1472 bytes.
  const int length = ExpandLength(code) > 0 ? ExpandLength(code) : 1472;
  QByteArray b(length, ' ');
  ExpandPut(b, 0, 6, QByteArray::number(length).rightJustified(6, '0'));
  ExpandPut(b, 6, 6, "000044");
  ExpandPut(b, 12, 6, QByteArray::number(code).rightJustified(6, '0'));
  ExpandPut(b, 18, 6, "000200");
  b[L343::ACTION.offset] = action;
  // The offsets of L343 place action, item and name for every code, not just 343.
  ExpandPut(b, L343::ITEM.offset, L343::ITEM.width, QByteArray::number(item).rightJustified(L343::ITEM.width, '0'));
  if (action == '0') ExpandPut(b, L343::PATH_NAME.offset, L343::PATH_NAME.width, name);
  return b;
}

QByteArray ExpandError(int code, const QByteArray& text) {
  QByteArray b = ExpandNotice(code, '2', 0);
  b[44] = '2';
  ExpandPut(b, 113, 80, text);
  return b;
}

QByteArray ExpandEndOfPhase(int code) {
  QByteArray b = ExpandNotice(code, '2', 0);
  b[35] = '1';
  return b;
}

}  // namespace kavo_fake
