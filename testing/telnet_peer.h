// A small telnet host on 127.0.0.1 for the client's terminal tests: on each
// connection it asks for TTYPE and NAWS, offers ECHO and SGA, sends its
// prompt, and records what the client sends (data, option commands, the
// terminal type, every window size). While the client lets it echo, it
// echoes the client's data back.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TestTcpListener;

class TestTelnetPeer {
 public:
  struct Options {
    std::string Prompt = "KAVO telnet peer\r\nlogin: ";
    bool OfferEcho = true;
  };
  TestTelnetPeer();
  explicit TestTelnetPeer(Options options);
  ~TestTelnetPeer();

  uint16_t port() const;
  int connections() const;
  // Connections that have ended (closed by the client or dropped).
  int closed() const;
  // Bytes to the client on its newest connection (sent as they are: telnet
  // commands included).
  bool Send(const std::string& bytes);
  // Closes the newest connection.
  void Drop();

  // What has been recorded so far (all connections).
  std::string Data() const;                            // the client's data, commands removed
  std::string TerminalType() const;                    // "" until answered
  std::vector<std::pair<int, int>> WindowSizes() const;  // (columns, rows) in order
  std::vector<std::string> Commands() const;           // "DO 1", "WILL 24" ...
  bool Echoing() const;

 private:
  void Serve(int fd);
  void Record(int fd, const std::string& in, size_t& i, int& state, std::string& sb, unsigned char& verb);
  Options opts_;
  mutable std::mutex lock_;
  int fd_ = -1;
  std::string data_, ttype_;
  std::vector<std::pair<int, int>> sizes_;
  std::vector<std::string> commands_;
  bool echoing_ = false, offered_ = false;
  int closed_ = 0;
  std::unique_ptr<TestTcpListener> listener_;
};
