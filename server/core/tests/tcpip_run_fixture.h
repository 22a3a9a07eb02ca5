// The listener tests' fixture: $KAVO of a test node with a listener on a
// free loopback port, its "General stats" page, what a reply block is, and
// connections from a chosen loopback address.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/tcpip_test_client.h"
#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"
#include "testing/proc_fixture.h"

namespace tcpiptest {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

inline std::string error_text(const std::string& block) { return block.size() < 193 ? "" : trimmed(block.substr(113, 80)); }

// What a reply block is: "bare:<text>" for the bare error header, "full:<code>:<text>"
// for the full error reply, else the block's code.
inline std::string outcome(const std::string& b) {
  if (b.size() < 200) return "short:" + b;
  int code = std::atoi(b.substr(12, 6).c_str());
  if (b[44] == '1' && code == 200 && b.substr(45, 20) == std::string(20, ' ')) return "bare:" + error_text(b);
  if (b[44] == '2') return "full:" + std::to_string(code) + ":" + error_text(b);
  return std::to_string(code);
}

inline const std::string kLength = "Element within a message has an invalid length";
inline const std::string kUnknown = "The server did not recognize the request (submsgnbr)";

// A task pauses five seconds of the node's clock after each client before it
// takes the next. Tests of what the server answers, not of when, run the
// node ten times as fast so those pauses do not make up their time.
inline const std::string kFast = "KAVO_CLOCK_SCALE=10";

// A connection from a given loopback address (127.0.0.x); the socket or -1.
inline int connect_from(uint16_t port, uint8_t host) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in me{};
  me.sin_family = AF_INET;
  me.sin_addr.s_addr = htonl(0x7F000000u | host);
  if (bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
    close(s);
    return -2;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = errno;
    close(s);
    errno = e;
    return -1;
  }
  return s;
}

struct TcpipRun : ::testing::Test {
  TestProcNode node;
  std::string home;
  uint16_t port = 0;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
  }
  // Starts $KAVO with a listener on the port and more configuration lines.
  void start(const std::string& conf, const std::string& env = "") {
    node.write_file("vol/DATA/KAVO/CONF", "tcpip-info $ZTC0 " + std::to_string(port) + "\n" + conf);
    std::string cmd = env + " KAVO_HOMETERM='" + home + "' '" + KAVO_RUN_PATH +
                      "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO' KAVO 2>>'" +
                      node.root() + "/stderr.txt'";
    ASSERT_EQ(node.run(cmd), 0);
    for (int i = 0; i < 400 && slurp(home).find("Started - ") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(slurp(home).find("Started - "), std::string::npos) << slurp(home);
  }
  // A connection from 127.0.0.host that has been answered once (request
  // 384), kept open; tried again until served, for up to a minute.
  int connected(uint8_t host = 1) {
    int s = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (s < 0 && std::chrono::steady_clock::now() < until) {
      s = answered_at_once(host, 15000);
      if (s < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GE(s, 0) << "no connection task took the client";
    return s;
  }
  // A connection from 127.0.0.host that sends a frame of length 0 and is
  // closed by the server without an answer: true when it was.
  bool bad_frame(uint8_t host = 1) {
    int s = connect_from(port, host);
    if (s < 0) return false;
    READER r{s, {}};
    std::string body;
    bool cut = send_all(s, "000000" + frame(request(384))) && r.next(&body, 5000) == CLOSED;
    close(s);
    return cut;
  }
  // One try, as a client makes it: a connection from 127.0.0.host answered
  // (request 384) within `ms`, kept open; -1 when it was not.
  int answered_at_once(uint8_t host = 1, int ms = 3000, std::string* body = nullptr) {
    int s = connect_from(port, host);
    if (s < 0) return -1;
    READER r{s, {}};
    std::string b;
    if (send_all(s, frame(request(384, "", "AT-ONCE"))) && r.next(&b, ms) == GOT) {
      if (body != nullptr) *body = b;
      return s;
    }
    close(s);
    return -1;
  }
  // Sends bytes on a fresh answered connection and collects the reply blocks
  // until the connection closes or `quiet_ms` pass without a frame. With
  // after_bad, the client's connection before it ended on a bad frame, and
  // the fresh one must be answered at its first try.
  std::vector<std::string> exchange(const std::string& bytes, bool* closed, int quiet_ms = 1500,
                                    bool after_bad = false) {
    std::vector<std::string> out;
    int s = -1;
    if (after_bad) {
      EXPECT_TRUE(bad_frame()) << "the bad frame was answered";
      s = answered_at_once();
      EXPECT_GE(s, 0) << "the fresh connection after a bad frame was not served at once";
    } else {
      s = connected();
    }
    if (s < 0) return out;
    READER r{s, {}};
    *closed = false;
    EXPECT_TRUE(send_all(s, bytes));
    std::string body;
    for (;;) {
      READ_END e = r.next(&body, quiet_ms);
      if (e == CLOSED) *closed = true;
      if (e != GOT) break;
      for (const std::string& b : blocks_of(body)) out.push_back(b);
    }
    close(s);
    return out;
  }
  std::string page(int16_t number) {
    std::string name = "$KAVO.#VADARU";
    int16_t f = -1;
    if (FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &f) != 0) return "";
    char buf[1600] = {};
    be_put_i16(buf, 0, 9);
    be_put_i16(buf, 2, number);
    be_put_i16(buf, 6, 1);
    int32_t n = 0;
    WRITEREADX(f, buf, 68, 1504, &n);
    FILE_CLOSE_(f);
    return std::string(buf, static_cast<size_t>(n));
  }
  // A number of the "General stats" page: line k, after the label.
  long stat(int k, const std::string& label) {
    std::string p = page(7);
    if (p.size() < 1504) return -1;
    std::string line = p.substr(134 + 76 * static_cast<size_t>(k - 1), 76);
    size_t at = line.find(label);
    if (at == std::string::npos) return -1;
    std::string digits;
    for (size_t i = at + label.size(); i < line.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(line[i]))) digits += line[i];
      else if (line[i] == ',' || line[i] == ' ') {
        if (!digits.empty() && line[i] == ' ') break;
      } else break;
    }
    return digits.empty() ? -1 : std::atol(digits.c_str());
  }
  // The "General stats" page's lines, trimmed, for a failure's message.
  std::string stats_text() {
    std::string p = page(7), out;
    for (size_t at = 134; at + 76 <= p.size(); at += 76) out += trimmed(p.substr(at, 76)) + "\n";
    return out;
  }
  // The numbers of a line of the "General stats" page, left to right.
  std::vector<long> numbers(int k) {
    std::string p = page(7);
    std::vector<long> out;
    if (p.size() < 1504) return out;
    std::string line = p.substr(134 + 76 * static_cast<size_t>(k - 1), 76), d;
    for (char ch : line + " ") {
      if (std::isdigit(static_cast<unsigned char>(ch))) d += ch;
      else if (ch != ',' && !d.empty()) {
        out.push_back(std::atol(d.c_str()));
        d.clear();
      }
    }
    return out;
  }
};

}  // namespace tcpiptest
