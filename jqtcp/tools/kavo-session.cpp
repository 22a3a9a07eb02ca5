// kavo-session: an opener of the TCP/IP session server, for checks.
//
//   kavo-session [--node DIR] [--process $JQT] [--qualifier #S]
//                [--tcpip NAME] [--host H] [--service S] [--mode C|A]
//                [--offset N] [--width N] [--base N]
//                [--def-len N] [--type N] [--version N]
//                [--reads K] [--read-count N] [--send TEXT]... [--raw TEXT]...
//                [--pending K] [--hold MS] [--timeout S] [--nowait D] [--early TEXT]
//   kavo-session ... --sessions N --messages M [--window W] [--min-len A] [--max-len B]
//   kavo-session ... --mode A --sessions N --messages M --echo 1
//   kavo-session [--node DIR] [--process $JQT] --page N [--index I] [--scroll K]
//
// One session: opens the process with the qualifier (FILE_OPEN_, nowait),
// writes the 130-byte definition built from the arguments, posts K READX
// nowait, sends each --send TEXT framed (the length field at the offset,
// "H" before it) and each --raw TEXT as it stands with WRITEX, and prints
// every completion with its file-system error:
//   open E / define E / write E COUNT / read E COUNT TEXT / close
// --early TEXT writes TEXT right after the definition, before its answer
// ("early E"). It waits until every READ is answered (or the time-out: "timeout"), posts
// --pending READs more, waits --hold milliseconds, and closes.
//
// Many sessions: N sessions at once (nowait opens, AWAITIOX on any file),
// each sending M framed messages of mixed lengths with up to W WRITEs and W
// READs outstanding, and checking that every session gets its own messages
// back whole and in order (the requests of a round held and sent together,
// PLAT_IO_BATCH_MESSAGES). Prints one line:
//   sessions N messages M received R bad B errors E seconds T rate X
// and exits 0 only when every message came back as sent. With --echo 1 each
// session (accept mode: each waits for its own client) writes back every
// message it reads, M of them, and prints
//   sessions N messages M echoed R errors E seconds T
//
// --page N reads page N of the process's status pages (the page request's
// index word I, scroll word K: 2 one on, 3 a page on, 4 one back, 5 a page
// back) and prints its title, its index word after the scroll and its lines.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jqtcp/jqtcp.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"

namespace {

struct OPTIONS {
  std::string process = "$JQT", qualifier = "#S";
  std::string tcpip, host = "127.0.0.1", service;
  char mode = 'C';
  int offset = 0, width = 4, base = 10;
  int def_len = JQ_DEFINITION_LEN, type = 100, version = 1;
  int reads = 0, read_count = 32000, pending = 0, hold_ms = 0, timeout_s = 20;
  std::vector<std::pair<bool, std::string>> sends;  // framed?, text
  int sessions = 0, messages = 0, window = 4, min_len = 8, max_len = 2000;
  int nowait = 15;
  std::string early;  // a WRITE sent while the definition is still being carried out
  bool echo = false;
  int page = 0, index = 1, scroll = 1;
};

int usage() {
  std::fprintf(stderr,
               "usage: kavo-session [--node DIR] [--process $JQT] [--qualifier #S] [--tcpip NAME] [--host H]\n"
               "                    [--service S] [--mode C|A] [--offset N] [--width N] [--base N] [--def-len N]\n"
               "                    [--type N] [--version N] [--reads K] [--read-count N] [--send TEXT]...\n"
               "                    [--raw TEXT]... [--pending K] [--hold MS] [--timeout S]\n"
               "                    [--sessions N --messages M [--window W] [--min-len A] [--max-len B]]\n");
  return 2;
}

void put_text(char* rec, size_t len_at, size_t text_at, const std::string& s) {
  be_put_i16(rec, len_at, static_cast<int16_t>(s.size()));
  std::memcpy(rec + text_at, s.data(), std::min<size_t>(s.size(), JQ_FIELD));
}

std::vector<char> definition(const OPTIONS& o) {
  std::vector<char> rec(static_cast<size_t>(std::max(o.def_len, JQ_DEFINITION_LEN)), 0);
  be_put_i16(rec.data(), 0, static_cast<int16_t>(o.type));
  be_put_i16(rec.data(), 2, static_cast<int16_t>(o.version));
  put_text(rec.data(), 4, 6, o.tcpip);
  put_text(rec.data(), 26, 28, o.host);
  put_text(rec.data(), 48, 50, o.service);
  rec[70] = o.mode;
  be_put_i16(rec.data(), 72, static_cast<int16_t>(o.offset));
  be_put_i16(rec.data(), 74, static_cast<int16_t>(o.width));
  be_put_i16(rec.data(), 76, static_cast<int16_t>(o.base));
  rec.resize(static_cast<size_t>(o.def_len));
  return rec;
}

// A framed message: "H" up to the offset, the length field, then the text.
std::string framed(const OPTIONS& o, const std::string& text) {
  std::string m(static_cast<size_t>(o.offset + o.width), 'H');
  m += text;
  if (!JQ_PUT_LENGTH_FIELD(m.data(), static_cast<int16_t>(o.offset), static_cast<int16_t>(o.width),
                           static_cast<int16_t>(o.base), static_cast<int32_t>(m.size())))
    std::fprintf(stderr, "kavo-session: %zu bytes do not fit the length field\n", m.size());
  return m;
}

std::string printable(const char* p, int32_t n) {
  std::string s(p, static_cast<size_t>(n));
  for (char& c : s)
    if (c < 32 || c > 126) c = '.';
  return s;
}

int16_t error_of(int16_t f) {
  int16_t e = 0;
  FILE_GETINFO_(f, &e);
  return e;
}

// ---- one session ----

int one_session(const OPTIONS& o) {
  std::string name = o.process + "." + o.qualifier;
  int16_t f = -1;
  int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f, 0, 0, static_cast<int16_t>(o.nowait));
  std::printf("open %d\n", e);
  if (e != 0) return 1;
  std::vector<char> def = definition(o);
  int32_t n = 0;
  int16_t cc = WRITEX(f, def.data(), static_cast<int32_t>(def.size()), nullptr, 1);
  int answers = 1;
  if (!o.early.empty() && WRITEX(f, o.early.data(), static_cast<int32_t>(o.early.size()), nullptr, 99) == PLAT_CCE)
    ++answers;
  for (int k = 0; k < answers; ++k) {
    int16_t want = f;
    int32_t tag = 0;
    cc = AWAITIOX(&want, nullptr, &n, &tag, o.timeout_s * 100);
    int16_t err = cc == PLAT_CCE ? int16_t{0} : error_of(f);
    if (err == 40) {
      std::printf("timeout\n");
      break;
    }
    std::printf("%s %d\n", tag == 99 ? "early" : "define", err);
  }
  std::fflush(stdout);

  std::vector<std::vector<char>> bufs(static_cast<size_t>(o.reads + o.pending), std::vector<char>(static_cast<size_t>(o.read_count)));
  int outstanding_reads = 0;
  for (int i = 0; i < o.reads; ++i)
    if (READX(f, bufs[static_cast<size_t>(i)].data(), o.read_count, nullptr, 100 + i) == PLAT_CCE) ++outstanding_reads;
    else std::printf("read %d 0\n", error_of(f));

  // Prints completions until the one with the tag has come (tag -1: until
  // no READ is outstanding); false at the time-out.
  auto collect = [&](int32_t until) {
    for (;;) {
      if (until < 0 && outstanding_reads == 0) return true;
      int16_t w = f;
      char* addr = nullptr;
      int32_t count = 0, tag = 0;
      int16_t c = AWAITIOX(&w, &addr, &count, &tag, o.timeout_s * 100);
      int16_t err = c == PLAT_CCE ? int16_t{0} : error_of(f);
      if (err == 26) return true;  // nothing outstanding
      if (err == 40) {
        std::printf("timeout\n");
        return false;
      }
      if (tag >= 100) {
        --outstanding_reads;
        std::printf("read %d %d %s\n", err, count,
                    printable(bufs[static_cast<size_t>(tag - 100)].data(), std::min(count, o.read_count)).c_str());
      } else {
        std::printf("write %d %d\n", err, count);
      }
      std::fflush(stdout);
      if (tag == until) return true;
    }
  };
  int32_t wtag = 1;
  for (const auto& [frame, text] : o.sends) {
    std::string m = frame ? framed(o, text) : text;
    ++wtag;
    if (WRITEX(f, m.data(), static_cast<int32_t>(m.size()), nullptr, wtag) != PLAT_CCE) {
      std::printf("write %d 0\n", error_of(f));
      continue;
    }
    if (!collect(wtag)) break;
  }
  collect(-1);
  for (int i = 0; i < o.pending; ++i)
    READX(f, bufs[static_cast<size_t>(o.reads + i)].data(), o.read_count, nullptr, 100 + o.reads + i);
  if (o.hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.hold_ms));
  FILE_CLOSE_(f);
  std::printf("close\n");
  return 0;
}

// ---- many sessions ----

// The k-th message of session i: mixed lengths, text that names both
// ("i:k:", then letters that run on from 'a' + i + k at its position). Made
// in place in m, whose room is kept from one message to the next.
void load_message(const OPTIONS& o, int i, int k, std::string& m) {
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(k) * 40503u;
  h ^= h >> 13;
  int head = o.offset + o.width;
  int span = std::max(1, o.max_len - o.min_len + 1);
  int len = std::max(head + 12, o.min_len + static_cast<int>(h % static_cast<uint32_t>(span)));
  m.resize(static_cast<size_t>(len));
  char* p = m.data();
  std::memset(p, 'H', static_cast<size_t>(head));
  char id[32];
  char* e = std::to_chars(id, id + 12, i).ptr;
  *e++ = ':';
  e = std::to_chars(e, e + 12, k).ptr;
  *e++ = ':';
  int n = static_cast<int>(e - id);
  int text = len - head;
  int at = std::min(n, text);
  std::memcpy(p + head, id, static_cast<size_t>(at));
  // The letters from a run of the alphabet, made longer when a message needs it.
  static std::string letters;
  if (letters.size() < static_cast<size_t>(text) + 26) {
    size_t was = letters.size();
    letters.resize(static_cast<size_t>(text) + 26);
    for (size_t x = was; x < letters.size(); ++x) letters[x] = static_cast<char>('a' + x % 26);
  }
  if (at < text) std::memcpy(p + head + at, letters.data() + (i + k + at) % 26, static_cast<size_t>(text - at));
  if (!JQ_PUT_LENGTH_FIELD(p, static_cast<int16_t>(o.offset), static_cast<int16_t>(o.width), static_cast<int16_t>(o.base),
                           len))
    std::fprintf(stderr, "kavo-session: %d bytes do not fit the length field\n", len);
}

struct LOAD_SESSION {
  int16_t file = -1;
  int phase = 0;  // 0 opening, 1 defining, 2 running, 3 done
  int next_send = 0, received = 0, reads_out = 0, writes_out = 0;
  std::vector<std::string> wbuf;
  std::vector<std::vector<char>> rbuf;
  std::vector<int> wfree, rfree;
};

// ---- accept-mode echo sessions ----

int echo_sessions(const OPTIONS& o) {
  std::string name = o.process + "." + o.qualifier;
  const int w = std::max(1, std::min(o.window, 7));
  struct ECHO {
    int16_t file = -1;
    int phase = 0;  // 0 opening, 1 defining, 2 running, 3 done
    int echoed = 0, reads_posted = 0;
    std::vector<std::vector<char>> buf;
  };
  std::vector<ECHO> ss(static_cast<size_t>(o.sessions));
  std::vector<int> by_file;
  std::vector<char> def = definition(o);
  long echoed = 0, errors = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < o.sessions; ++i) {
    ECHO& s = ss[static_cast<size_t>(i)];
    s.buf.assign(static_cast<size_t>(w), std::vector<char>(static_cast<size_t>(o.read_count)));
    int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &s.file, 0, 0, 15, 0, PLAT_OPEN_NOWAIT);
    if (e != 0) {
      std::fprintf(stderr, "kavo-session: open of session %d: error %d\n", i, e);
      return 1;
    }
    if (static_cast<int>(by_file.size()) <= s.file) by_file.resize(static_cast<size_t>(s.file) + 1, -1);
    by_file[static_cast<size_t>(s.file)] = i;
  }
  auto post_read = [&](ECHO& s, int slot) {
    if (s.reads_posted >= o.messages) return;
    ++s.reads_posted;
    READX(s.file, s.buf[static_cast<size_t>(slot)].data(), o.read_count, nullptr, 100 + slot);
  };
  int done = 0;
  while (done < o.sessions) {
    int16_t f = -1;
    int32_t count = 0, tag = 0;
    int16_t c = AWAITIOX(&f, nullptr, &count, &tag, o.timeout_s * 100);
    if (f < 0 || f >= static_cast<int16_t>(by_file.size()) || by_file[static_cast<size_t>(f)] < 0) {
      std::fprintf(stderr, "kavo-session: no completion within %d s\n", o.timeout_s);
      break;
    }
    int i = by_file[static_cast<size_t>(f)];
    ECHO& s = ss[static_cast<size_t>(i)];
    int16_t err = c == PLAT_CCE ? int16_t{0} : error_of(f);
    if (err != 0 && errors++ < 5) std::fprintf(stderr, "kavo-session: session %d tag %d: error %d\n", i, tag, err);
    if (err != 0 && s.phase != 3) {
      s.phase = 3;
      ++done;
      continue;
    }
    if (s.phase == 0) {
      s.phase = 1;
      WRITEX(s.file, def.data(), static_cast<int32_t>(def.size()), nullptr, 1);
    } else if (s.phase == 1) {
      s.phase = 2;
      for (int k = 0; k < w; ++k) post_read(s, k);
    } else if (tag >= 100) {
      // Written back from the same buffer; its slot reads again once sent.
      int slot = tag - 100;
      WRITEX(s.file, s.buf[static_cast<size_t>(slot)].data(), count, nullptr, 10 + slot);
    } else if (tag >= 10) {
      ++s.echoed;
      ++echoed;
      if (s.echoed >= o.messages) {
        s.phase = 3;
        ++done;
      } else {
        post_read(s, tag - 10);
      }
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (ECHO& s : ss) FILE_CLOSE_(s.file);
  std::printf("sessions %d messages %d echoed %ld errors %ld seconds %.3f\n", o.sessions, o.messages, echoed, errors,
              secs);
  return echoed == static_cast<long>(o.sessions) * o.messages && errors == 0 ? 0 : 1;
}

// ---- a status page ----

int show_page(const OPTIONS& o) {
  std::string name = o.process + ".#VADARU";
  int16_t f = -1;
  int16_t err = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f);
  if (err != 0) {
    std::fprintf(stderr, "kavo-session: open %s: error %d\n", name.c_str(), err);
    return 1;
  }
  char buf[1600] = {};
  be_put_i16(buf, 0, 9);
  be_put_i16(buf, 2, static_cast<int16_t>(o.page));
  be_put_i16(buf, 4, static_cast<int16_t>(o.index));
  be_put_i16(buf, 6, static_cast<int16_t>(o.scroll));
  int32_t n = 0;
  WRITEREADX(f, buf, 68, 1504, &n);
  FILE_GETINFO_(f, &err);
  FILE_CLOSE_(f);
  if (err != 0 || n < 1504) {
    std::fprintf(stderr, "kavo-session: page error %d, %d bytes\n", err, n);
    return 1;
  }
  std::printf("%.30s\nindex %d\n", buf + 68, be_get_i16(buf, 4));
  for (int k = 0; k < 18; ++k) std::printf("%.76s\n", buf + 134 + 76 * k);
  return 0;
}

int many_sessions(const OPTIONS& o) {
  // Every wait here is AWAITIOX: the requests of one round go together.
  PLAT_IO_BATCH_MESSAGES(true);
  std::string name = o.process + "." + o.qualifier;
  const int w = std::max(1, std::min(o.window, 7));
  std::vector<LOAD_SESSION> ss(static_cast<size_t>(o.sessions));
  std::vector<int> by_file;
  std::vector<char> def = definition(o);
  long bad = 0, errors = 0, received = 0;
  std::string want;  // the message a READ should bring
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < o.sessions; ++i) {
    LOAD_SESSION& s = ss[static_cast<size_t>(i)];
    s.wbuf.resize(static_cast<size_t>(w));
    s.rbuf.assign(static_cast<size_t>(w), std::vector<char>(static_cast<size_t>(o.read_count)));
    for (int k = 0; k < w; ++k) s.wfree.push_back(k), s.rfree.push_back(k);
    int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &s.file, 0, 0, 15, 0, PLAT_OPEN_NOWAIT);
    if (e != 0) {
      std::fprintf(stderr, "kavo-session: open of session %d: error %d\n", i, e);
      return 1;
    }
    if (static_cast<int>(by_file.size()) <= s.file) by_file.resize(static_cast<size_t>(s.file) + 1, -1);
    by_file[static_cast<size_t>(s.file)] = i;
  }
  auto pump = [&](int i) {
    LOAD_SESSION& s = ss[static_cast<size_t>(i)];
    while (s.received + s.reads_out < o.messages && !s.rfree.empty() && s.reads_out < s.next_send + w) {
      int slot = s.rfree.back();
      s.rfree.pop_back();
      READX(s.file, s.rbuf[static_cast<size_t>(slot)].data(), o.read_count, nullptr, 100 + slot);
      ++s.reads_out;
    }
    while (s.next_send < o.messages && !s.wfree.empty()) {
      int slot = s.wfree.back();
      s.wfree.pop_back();
      load_message(o, i, s.next_send++, s.wbuf[static_cast<size_t>(slot)]);
      const std::string& m = s.wbuf[static_cast<size_t>(slot)];
      WRITEX(s.file, m.data(), static_cast<int32_t>(m.size()), nullptr, 10 + slot);
      ++s.writes_out;
    }
  };
  int done = 0;
  while (done < o.sessions) {
    int16_t f = -1;
    int32_t count = 0, tag = 0;
    int16_t c = AWAITIOX(&f, nullptr, &count, &tag, o.timeout_s * 100);
    if (f < 0 || f >= static_cast<int16_t>(by_file.size()) || by_file[static_cast<size_t>(f)] < 0) {
      std::fprintf(stderr, "kavo-session: no completion within %d s\n", o.timeout_s);
      break;
    }
    int i = by_file[static_cast<size_t>(f)];
    LOAD_SESSION& s = ss[static_cast<size_t>(i)];
    int16_t err = c == PLAT_CCE ? int16_t{0} : error_of(f);
    if (err != 0) {
      if (errors++ < 5) std::fprintf(stderr, "kavo-session: session %d tag %d: error %d\n", i, tag, err);
    }
    if (s.phase == 0) {
      s.phase = 1;
      if (err == 0) WRITEX(s.file, def.data(), static_cast<int32_t>(def.size()), nullptr, 1);
      else s.phase = 3, ++done;
      continue;
    }
    if (s.phase == 1) {
      if (err != 0) {
        s.phase = 3, ++done;
        continue;
      }
      s.phase = 2;
      pump(i);
      continue;
    }
    if (tag >= 100) {
      --s.reads_out;
      s.rfree.push_back(tag - 100);
      if (err == 0) {
        load_message(o, i, s.received, want);
        if (count != static_cast<int32_t>(want.size()) ||
            std::memcmp(s.rbuf[static_cast<size_t>(tag - 100)].data(), want.data(), want.size()) != 0) {
          if (bad++ < 5) std::fprintf(stderr, "kavo-session: session %d message %d differs\n", i, s.received);
        }
        ++s.received;
        ++received;
      }
    } else if (tag >= 10) {
      --s.writes_out;
      s.wfree.push_back(tag - 10);
    }
    if (err != 0 || (s.received >= o.messages && s.writes_out == 0)) {
      if (s.phase != 3) {
        s.phase = 3;
        ++done;
      }
      continue;
    }
    pump(i);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (LOAD_SESSION& s : ss) FILE_CLOSE_(s.file);
  std::printf("sessions %d messages %d received %ld bad %ld errors %ld seconds %.3f rate %.0f\n", o.sessions,
              o.messages, received, bad, errors, secs, secs > 0 ? static_cast<double>(received) / secs : 0.0);
  return received == static_cast<long>(o.sessions) * o.messages && bad == 0 && errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  OPTIONS o;
  std::vector<std::string> a(argv + 1, argv + argc);
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& k = a[i];
    if (i + 1 >= a.size()) return usage();
    const std::string& v = a[++i];
    auto num = [&] { return std::atoi(v.c_str()); };
    if (k == "--node") {
      std::string err;
      if (NODE_SET_CURRENT(v, &err) != 0) {
        std::fprintf(stderr, "kavo-session: %s\n", err.c_str());
        return 2;
      }
      setenv("KAVO_NODE", v.c_str(), 1);
    } else if (k == "--process") o.process = v;
    else if (k == "--qualifier") o.qualifier = v;
    else if (k == "--tcpip") o.tcpip = v;
    else if (k == "--host") o.host = v;
    else if (k == "--service") o.service = v;
    else if (k == "--mode") o.mode = v.empty() ? ' ' : v[0];
    else if (k == "--offset") o.offset = num();
    else if (k == "--width") o.width = num();
    else if (k == "--base") o.base = num();
    else if (k == "--def-len") o.def_len = num();
    else if (k == "--type") o.type = num();
    else if (k == "--version") o.version = num();
    else if (k == "--reads") o.reads = num();
    else if (k == "--read-count") o.read_count = std::max(1, num());
    else if (k == "--send") o.sends.emplace_back(true, v);
    else if (k == "--raw") o.sends.emplace_back(false, v);
    else if (k == "--pending") o.pending = num();
    else if (k == "--hold") o.hold_ms = num();
    else if (k == "--timeout") o.timeout_s = std::max(1, num());
    else if (k == "--sessions") o.sessions = num();
    else if (k == "--messages") o.messages = num();
    else if (k == "--window") o.window = num();
    else if (k == "--min-len") o.min_len = num();
    else if (k == "--max-len") o.max_len = num();
    else if (k == "--nowait") o.nowait = num();
    else if (k == "--early") o.early = v;
    else if (k == "--echo") o.echo = num() != 0;
    else if (k == "--page") o.page = num();
    else if (k == "--index") o.index = num();
    else if (k == "--scroll") o.scroll = num();
    else return usage();
  }
  if (o.def_len < 0 || o.def_len > 4000 || o.reads < 0 || o.pending < 0 || o.reads + o.pending > 13 || o.nowait < 1 || o.nowait > 15)
    return usage();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (o.page > 0) return show_page(o);
  if (o.sessions > 0) return o.echo ? echo_sessions(o) : many_sessions(o);
  return one_session(o);
}
