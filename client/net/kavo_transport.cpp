// The transport form of the logon request's user name and password, and the
// substitution table that the client's encoder and the server's decode share.
#include "client/net/kavo_transport.h"

#include <cstring>
#include <random>

namespace {

struct Table {
  unsigned char t[257];
  Table() {
    for (int c = 0; c < 257; ++c) t[c] = static_cast<unsigned char>(c & 0xFF);
    // A fixed permutation of the printable characters "!" to "~"; the blank
    // and everything outside that range travel as they are.
    for (int c = 33; c <= 126; ++c) t[c] = static_cast<unsigned char>(33 + ((c - 33) * 37 + 11) % 94);
    t[256] = 0;
  }
};

}  // namespace

const unsigned char* KAVO_TRANSPORT_TABLE() {
  static const Table table;
  return table.t;
}

void LB_SecureZero(void* p, size_t n) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

std::string LB_Encrypt(const char* text, int length) {
  if (length < 0 || length > 39) return std::string();
  const unsigned char* t = KAVO_TRANSPORT_TABLE();
  std::string out(80, ' ');
  std::random_device rd;
  std::mt19937 gen(rd());
  std::uniform_int_distribution<int> dist(32, 126);
  for (char& c : out) c = char(dist(gen));
  auto put = [&](int pos, unsigned char c) {
    unsigned char m = t[c];
    out[pos] = char(m == ' ' ? c : m);
  };
  put(0, static_cast<unsigned char>('0' + length / 10));
  put(1, static_cast<unsigned char>('0' + length % 10));
  for (int i = 0; i < length; ++i) put(2 + 2 * i, static_cast<unsigned char>(text[i]));
  return out;
}

bool LB_Decrypt(const char* field, int length, std::string* plain) {
  plain->clear();
  if (length < 1) return true;
  const unsigned char* t = KAVO_TRANSPORT_TABLE();
  std::string work(size_t(length), '\0');
  for (int i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(field[i]);
    int pos = -1;
    for (int c = 0; c < 257; ++c)
      if (t[c] == b) {
        pos = c;
        break;
      }
    work[size_t(i)] = pos >= 0 ? char(pos) : char(b);
  }
  bool ok = false;
  if (length >= 2 && work[0] >= '0' && work[0] <= '9' && work[1] >= '0' && work[1] <= '9') {
    int n = (work[0] - '0') * 10 + (work[1] - '0');
    if (2 * n < length || n == 0) {
      for (int i = 0; i < n; ++i) plain->push_back(work[size_t(2 + 2 * i)]);
      ok = true;
    }
  }
  LB_SecureZero(work.data(), work.size());
  return ok;
}
