// Blocks of the Measure entity answers (320 disks, 321 disk files, 322 disk
// opens, 323 files) for a request, written through the code's reply layout
// (server/wire/layouts).
#include "testing/fakeserver/kavo_fake_entity.h"

#include <cstring>

#include "client/net/kavo_wire.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace kavo_fake {

const WIRE_LAYOUT* EntityLayout(int code) {
  for (const WIRE_LAYOUT* l : {&L320::LAYOUT, &L321::LAYOUT, &L322::LAYOUT, &L323::LAYOUT})
    if (l->code == code) return l;
  return nullptr;
}

namespace {
// An unknown code falls back to L320 just as the default number does, so there is a layout for
// every request.
const WIRE_LAYOUT& LayoutOf(const QByteArray& request) {
  const WIRE_LAYOUT* l = EntityLayout(int(kavo::NumFieldOr(request, 12, 6, 320)));
  return l ? *l : L320::LAYOUT;
}
QByteArray Block(const QByteArray& request, char stream, bool first) {
  const WIRE_LAYOUT& l = LayoutOf(request);
  QByteArray r = TKavoFakeServer::ReplyBlock(request, l.length, l.resend, '0', stream);
  r[37] = first ? 'T' : 'F';
  // The offset from L320 is used for all four layouts, so ROW_FLAG has to lie at the same byte in
  // each.
  r[L320::ROW_FLAG.offset] = 'T';
  return r;
}
// Writes exactly w bytes, so off + w must lie within r. With pad '0' the value 42 at width 6
// becomes 000042; otherwise blanks fill the right. Longer values keep their left part.
void Put(QByteArray& r, int off, int w, const QByteArray& v, char pad) {
  QByteArray f = v.left(w);
  if (pad == '0')
    f = f.rightJustified(w, '0');
  else
    f = f.leftJustified(w, ' ');
  memcpy(r.data() + off, f.constData(), size_t(w));
}
}  // namespace

QByteArray EntityRow(const QByteArray& request, const std::vector<EntityValue>& values, bool first) {
  QByteArray r = Block(request, '0', first);
  for (const EntityValue& v : values) {
    const WIRE_FIELD& f = *v.Field;
    const int off = f.offset + v.Index * f.stride;
    // The last byte of the block is kept free, so a field or array entry that would reach it is
    // left out.
    if (off + f.width > r.size() - 1) continue;
    Put(r, off, f.width, v.Value, f.format == 'T' || f.format == 'F' || f.format == 'C' ? ' ' : '0');
  }
  return r;
}

QByteArray EntityEnd(const QByteArray& request, bool first) { return Block(request, '2', first); }

QByteArray EntityText(const QByteArray& request, const QByteArray& text, bool first) {
  QByteArray r = Block(request, '2', first);
  r[L320::ROW_FLAG.offset] = 'F';
  Put(r, L320::STATUS.offset, L320::STATUS.width, text, ' ');
  return r;
}

QByteArray EntityError(const QByteArray& request, const QByteArray& text) {
  QByteArray r = Block(request, '2', true);
  r[44] = '2';
  Put(r, 113, 80, text, ' ');
  return r;
}

// Only the length field at the front follows the new size, 250 becoming 000250; the other bytes
// stay as they were, so a shortened block loses its tail. size must be at least 6.
QByteArray Resized(const QByteArray& block, int size) {
  QByteArray r = block.left(size);
  if (r.size() < size) r.append(QByteArray(size - r.size(), ' '));
  Put(r, 0, 6, QByteArray::number(size), '0');
  return r;
}

}  // namespace kavo_fake
