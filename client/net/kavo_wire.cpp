// Fixed fields of the messages between the client and the monitor server: the
// 200-byte standard header, numbers as zero-padded decimal text.
#include "client/net/kavo_wire.h"

namespace kavo {

bool NumField(const QByteArray& m, int off, int w, long long* value) {
  if (off < 0 || w <= 0 || off + w > m.size()) return false;
  long long v = 0;
  for (int i = 0; i < w; ++i) {
    char c = m[off + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (value) *value = v;
  return true;
}

long long NumFieldOr(const QByteArray& m, int off, int w, long long def) {
  long long v;
  return NumField(m, off, w, &v) ? v : def;
}

void PutNum(QByteArray& m, int off, int w, long long value) {
  if (value < 0) value = 0;
  for (int i = w - 1; i >= 0; --i) {
    if (off + i < m.size()) m[off + i] = char('0' + value % 10);
    value /= 10;
  }
}

void PutText(QByteArray& m, int off, int w, const QByteArray& text) {
  for (int i = 0; i < w && off + i < m.size(); ++i) m[off + i] = i < text.size() ? text[i] : ' ';
}

QByteArray Field(const QByteArray& m, int off, int w) {
  if (off >= m.size()) return QByteArray();
  return m.mid(off, w);
}

}  // namespace kavo
