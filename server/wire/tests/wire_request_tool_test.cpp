// kavo-request against a small loopback server built on the deblocker and
// dispatch table, and against the fake monitor server when it is built.
#include "wire/tests/wire_test_util.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "client/net/kavo_transport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wiretest;

namespace {

// The handlers run on the loopback server's thread and the tests read the list on their own, so
// both sides take this lock while the server is running.
std::mutex g_seen_mutex;
std::vector<std::string> g_seen;  // requests the loopback server's handlers saw

// 201: a 786-byte block (N 240). A first request asks for a re-send
// (flag_aio '2') and names context 1 in the black box; the re-send is
// answered with flag_aio '0'.
void handler_201(void*, const char* request, int32_t length, char* reply, int16_t* reply_length) {
  {
    std::lock_guard<std::mutex> l(g_seen_mutex);
    // Pointer and length make a copy of the request. The bytes belong to the receive buffer, which
    // is used again for the next frame.
    g_seen.emplace_back(request, length);
  }
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, length, 786, 240, reply + 785);
  // The first reply put "I0001" at byte 66, and a client that re-sends the start of that reply
  // brings it back. This is how the handler tells the two requests apart without keeping any
  // state.
  bool again = request[66] == 'I';
  // These bytes must be set after INIT_HEADER_RESPONSE_STD, which copies the request's black box
  // and puts flag_aio to '0'.
  std::memcpy(reply + 66, "I0001", 5);
  reply[HS_FLAG_AIO] = again ? '0' : '2';
  std::memcpy(reply + 240, again ? "SECOND" : "FIRST", again ? 6 : 5);
}

// 202: two 300-byte blocks packed in one reply, the second leaving out the
// 150 bytes it shares with the first.
void handler_202(void*, const char* request, int32_t length, char* reply, int16_t* reply_length) {
  // The length of one block; the caller gets the length of both at the end.
  int16_t n = 0;
  INIT_HEADER_RESPONSE_STD(reply, &n, request, length, 300, 242, reply + 299);
  std::string a(reply, 300);
  // Bytes 242 to 298 are the block's own data; byte 299 keeps its end mark.
  std::memset(reply + 242, 'A', 57);
  a.assign(reply, 300);
  std::string b = a;
  b.replace(250, 49, std::string(49, 'B'));  // first difference at 250
  // Repeated bytes are counted from byte 44, so the fields in front of it travel in full: 250 - 44
  // = 206 bytes are left out.
  int r = 250 - 44;
  // Set after b was copied, so the first block on the wire carries the 'T', while b's bytes still
  // have the 'F' from the header defaults.
  reply[HS_FLAG_REPETITION_USED] = 'T';
  // The first 44 bytes and then everything from 250 on: 44 + 50 = 94 bytes. The message length is
  // set to these 94, not to 300, because the receiver needs it to find the end of the packed
  // block.
  std::string packed = b.substr(0, 44) + b.substr(44 + static_cast<size_t>(r));
  packed.replace(HS_MSG_LENGTH, 6, digits(300 - r, 6));
  packed.replace(HS_REPETITION_LENGTH, 5, digits(r, 5));
  std::memcpy(reply + 300, packed.data(), packed.size());
  *reply_length = static_cast<int16_t>(300 + packed.size());
}

// A queued request (the logon) is kept and refused, as a server without
// process control refuses it.
int16_t keep_queued(WIRE_ROUTE*, const DISPATCH_ENTRY*, const char* request, int32_t length) {
  std::lock_guard<std::mutex> l(g_seen_mutex);
  g_seen.emplace_back(request, length);
  // 0 says that the request was not queued, so the dispatcher sends the error reply; the handler
  // writes none itself.
  return 0;
}

// A server on a thread of its own that handles one connection at a time. start() opens the port,
// run() accepts, serve() collects bytes and hands them to TCPIP_RECEIVED_BYTES, and answers come
// back through reply(). A second client waits until the first one has closed.
struct LoopServer {
  int listen_fd = -1;
  int port = 0;
  // Must be set before a client connects, since serve() reads it once at the start of a
  // connection.
  bool keep_queued_requests = false;
  std::thread thread;
  // Atomic because the destructor sets it on the test's thread while run() reads it on the
  // server's.
  std::atomic<bool> stop{false};

  // A static function, as the route takes a plain function pointer; the socket comes in through
  // route->user. It takes over the message and frees it, also when sending fails halfway.
  static void reply(WIRE_ROUTE* route, char* m) {
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(route->user));
    int32_t n = 0;
    char* at = PCTRL_MSG_SET_FRAME(m, &n);
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a connection
      // closed by the tool into an error result; without it SIGPIPE would end the whole test
      // program.
      ssize_t w = send(fd, at + done, static_cast<size_t>(n) - done, MSG_NOSIGNAL);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    FREE_PCTRL_MSG(m);
  }

  // Returns void because the ASSERT macros leave the function with a plain return.
  void start() {
    listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listen_fd, 8), 0);
    socklen_t len = sizeof a;
    // No port was set, so the system picked a free one at bind. It has to be read back before a
    // test can pass it to the tool.
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // Started last, when the socket is listening and the port is known.
    thread = std::thread([this] { run(); });
  }

  void run() {
    while (!stop) {
      // Waiting at most 100 ms at a time lets the loop look at stop regularly; a blocking accept
      // would keep the destructor's join waiting.
      pollfd p{listen_fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      int fd = accept(listen_fd, nullptr, nullptr);
      if (fd < 0) continue;
      serve(fd);
      close(fd);
    }
  }

  void serve(int fd) {
    WIRE_ROUTE route{};
    route.client_id = 42;
    route.reply = reply;
    // With a null queue function a queued code such as 217 is answered with the general-server
    // error at once.
    route.queue = keep_queued_requests ? keep_queued : nullptr;  // else queued codes get their error reply
    route.user = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
    std::vector<char> buffer(WIRE_FRAME_MAX);
    // Counts the bytes received but not yet used up. TCPIP_RECEIVED_BYTES gets its address and
    // adjusts it, so an incomplete frame stays in the buffer and the next recv goes on behind it.
    int32_t buffered = 0;
    for (;;) {
      ssize_t n = recv(fd, buffer.data() + buffered, static_cast<size_t>(WIRE_FRAME_MAX - buffered), 0);
      if (n <= 0) return;
      buffered += static_cast<int32_t>(n);
      if (TCPIP_RECEIVED_BYTES(&route, buffer.data(), &buffered) < 0) return;  // ends the connection
    }
  }

  // The order matters: signal the thread, wait for it, then close the socket it polls. joinable()
  // is false if start() gave up before creating the thread.
  ~LoopServer() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (listen_fd >= 0) close(listen_fd);
  }
};

// The command goes through a shell, so args may carry a redirection such as "< file", and env must
// end with a blank to stand as an assignment in front of the program. stderr is merged into the
// result, so checks on the output see error messages too.
std::string run_tool(const std::string& args, int* status = nullptr, const std::string& env = "") {
  std::string cmd = env + std::string(KAVO_REQUEST_PATH) + " " + args + " 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // pclose waits until the tool has ended. The status is the tool's exit code, or -1 if it did not
  // end by itself.
  int st = pclose(f);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Counts places where the text occurs, not whole lines, so "frame " also matches at the start of a
// longer line.
int count_of(const std::string& out, const std::string& line) {
  int n = 0;
  for (size_t p = out.find(line); p != std::string::npos; p = out.find(line, p + 1)) ++n;
  return n;
}

class RequestTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers are registered for the whole process, so TearDown takes them out again;
    // otherwise they would still answer in later tests.
    WIRE_SET_DIRECT_HANDLER(201, handler_201);
    WIRE_SET_DIRECT_HANDLER(202, handler_202);
    // Done before the server starts, while no other thread can touch the list, so no lock is
    // taken.
    g_seen.clear();
    server.start();
    // Starts with a blank so that tests can append it directly to their own options.
    port = " --port " + std::to_string(server.port) + " --wait 5000";
  }
  void TearDown() override {
    WIRE_SET_DIRECT_HANDLER(201, nullptr);
    WIRE_SET_DIRECT_HANDLER(202, nullptr);
  }
  LoopServer server;
  std::string port;
};

}  // namespace

TEST_F(RequestTool, PrintsTheReplyAndContinuesThroughTheBlackBox) {
  int status = -1;
  std::string out = run_tool("--code 201 --context MY-CONTEXT --ascii PARAMS --continue 1" + port, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(count_of(out, "frame "), 2) << out;
  EXPECT_NE(out.find("sub_msg_nbr 000201\n"), std::string::npos) << out;
  EXPECT_NE(out.find("msg_length 000786\n"), std::string::npos);
  EXPECT_NE(out.find("resend_length 000240\n"), std::string::npos);
  // The context is shown at its full width of 20: ten characters and ten blanks.
  EXPECT_NE(out.find("request_context MY-CONTEXT          \n"), std::string::npos);
  EXPECT_NE(out.find("flag_aio 2\n"), std::string::npos);
  EXPECT_NE(out.find("flag_aio 0\n"), std::string::npos);
  EXPECT_NE(out.find("data PARAMS<"), std::string::npos);
  EXPECT_NE(out.find("SECOND"), std::string::npos);
  // The continuation is the first 240 bytes of the reply, msg_length 240.
  std::lock_guard<std::mutex> l(g_seen_mutex);
  ASSERT_EQ(g_seen.size(), 2u);
  // 200 bytes of header, the six of PARAMS and the end mark.
  EXPECT_EQ(g_seen[0].size(), 207u);
  EXPECT_EQ(g_seen[1].size(), 240u);
  EXPECT_EQ(g_seen[1].substr(0, 6), "000240");
  EXPECT_EQ(g_seen[1].substr(66, 5), "I0001");
  // The reply took over the 7 data bytes that the first request had and blanked the rest up to
  // 240. Sending those bytes back therefore gives 7 + 33 = 40 bytes behind the header.
  EXPECT_EQ(g_seen[1].substr(200, 40), g_seen[0].substr(200, 7) + std::string(33, ' '));
}

TEST_F(RequestTool, RebuildsPackedBlocksThatLeaveOutRepeatedBytes) {
  std::string out = run_tool("--code 202" + port);
  EXPECT_EQ(count_of(out, "block "), 2) << out;
  // Both blocks show 300 although the second travelled with a length of 94: the tool prints the
  // length after rebuilding.
  EXPECT_EQ(count_of(out, "msg_length 000300\n"), 2) << out;
  EXPECT_NE(out.find("flag_repetition_used T\n"), std::string::npos);
  EXPECT_NE(out.find("repetition_length 00206\n"), std::string::npos);
  // The second block from byte 200 on: the end mark of the empty request, 41 blanks, the 'A's at
  // 242 to 249 that were left out on the wire, 49 'B's and the end mark, 100 bytes in all.
  std::string data_b = "<" + std::string(41, ' ') + std::string(8, 'A') + std::string(49, 'B') + "<";
  EXPECT_NE(out.find("data " + data_b + "\n"), std::string::npos) << out;
}

TEST_F(RequestTool, ErrorRepliesAndBrokenFrames) {
  // A code that is not served: the full error reply.
  std::string out = run_tool("--code 384" + port);
  EXPECT_NE(out.find("error_indicator 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("error_text The server did not recognize the request (submsgnbr)\n"), std::string::npos);
  EXPECT_NE(out.find("request_context KAVO-REQUEST"), std::string::npos);
  // A queued code with no process control: never silence.
  out = run_tool("--code 217" + port);
  EXPECT_NE(out.find("error_text KAVO tried to start a general server failed\n"), std::string::npos) << out;
  // msg_nbr 45: the bare error header, code 13.
  out = run_tool("--code 201 --type 45" + port);
  // The bare header has 200 where the request code usually stands, so this line does not show the
  // 201 that was asked for.
  EXPECT_NE(out.find("sub_msg_nbr 000200\n"), std::string::npos) << out;
  EXPECT_NE(out.find("error_indicator 1\n"), std::string::npos);
  EXPECT_NE(out.find("(msgnbr)"), std::string::npos);
  // Header length 300 in a message of 250: code 12.
  std::string m = "000250000044000201000300" + std::string(226, ' ');
  auto hex = [](const std::string& bytes) {
    std::string h;
    // unsigned char keeps bytes above 0x7f from being sign-extended, which would print more than
    // two hex digits.
    for (unsigned char c : bytes) {
      char t[3];
      std::snprintf(t, sizeof t, "%02x", c);
      h += t;
    }
    return h;
  };
  out = run_tool("--raw-hex " + hex(frame(m)) + port);
  EXPECT_NE(out.find("error_text Element within a message has an invalid length\n"), std::string::npos) << out;
  // A header of 180 bytes reaches the handler with data at 200.
  out = run_tool("--code 201 --header-length 180 --ascii XYZ" + port);
  EXPECT_NE(out.find("sub_msg_nbr 000201\n"), std::string::npos) << out;
  // Frame length 0 ends the connection without an answer.
  int status = 0;
  out = run_tool("--raw-hex 303030303030414243" + port, &status);
  EXPECT_NE(out.find("closed"), std::string::npos) << out;
  // Exit status 1 is the tool's answer to a connection that closed without a reply.
  EXPECT_EQ(status, 1);
  // An empty frame followed by a request: one answer, the request's.
  out = run_tool("--raw-hex " + hex("000006" + frame(request(202))) + port);
  EXPECT_EQ(count_of(out, "frame "), 1) << out;
  EXPECT_NE(out.find("sub_msg_nbr 000202\n"), std::string::npos) << out;
}

TEST_F(RequestTool, ResendsTheStandingRequestAfterThePauseWithItsContext) {
  int status = -1;
  // One request and two re-sends give three frames. The second re-send goes out although the first
  // was already answered with flag_aio '0', so the count comes from the option and not from the
  // flag.
  std::string out = run_tool("--code 201 --resend 2 --pause 50" + port, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(count_of(out, "frame "), 3) << out;
  EXPECT_EQ(count_of(out, "resend "), 2) << out;
  std::lock_guard<std::mutex> l(g_seen_mutex);
  ASSERT_EQ(g_seen.size(), 3u);
  // Starts at 1 because request 0 is the original one; the re-sends are the first 240 bytes of a
  // reply, as its resend_length says.
  for (size_t k = 1; k < 3; ++k) {
    EXPECT_EQ(g_seen[k].size(), 240u);
    EXPECT_EQ(g_seen[k].substr(0, 6), "000240");
    EXPECT_EQ(g_seen[k].substr(66, 5), "I0001");  // the context reference the reply carried
  }
}

TEST_F(RequestTool, ARefusedLogonGivesTheServersTextAndStatusFourWithoutThePassword) {
  // No process control here: the logon is answered with the server's error.
  int status = -1;
  std::string out = run_tool("--code 201 --logon ops.guest" + port, &status);
  EXPECT_EQ(status, 4) << out;
  EXPECT_NE(out.find("logon refused: KAVO tried to start a general server failed\n"), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "frame "), 0) << "the request is not sent after a refused logon";
  // The process id in the name keeps test programs that run at the same time apart.
  std::string file = ::testing::TempDir() + "kavo-request-password-" + std::to_string(getpid());
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("Secret-Word-9\n", f);
  std::fclose(f);
  out = run_tool("--code 201 --logon ops.guest --password-stdin" + port + " < " + file, &status);
  // Removed before the checks, so the file is gone whatever they find.
  std::remove(file.c_str());
  EXPECT_EQ(status, 4) << out;
  EXPECT_EQ(out.find("Secret-Word-9"), std::string::npos) << out;
  std::lock_guard<std::mutex> l(g_seen_mutex);
  // Neither a logon nor the 201 request reached a handler: the logon was refused by the
  // dispatcher, and the tool stopped there.
  EXPECT_TRUE(g_seen.empty());
}

TEST(RequestToolLogon, TheLogonRequestIsTheClientsWithUserAndPasswordInTransportForm) {
  g_seen.clear();
  LoopServer server;
  // This test has its own server and not the fixture's, because the flag has to be set before the
  // connection and the fixture's server works without a queue function.
  server.keep_queued_requests = true;
  server.start();
  int status = -1;
  std::string out = run_tool("--code 201 --logon ops.guest --port " + std::to_string(server.port) + " --wait 5000",
                             &status, "KAVO_PASSWORD=Right-Pass-1 ");
  EXPECT_EQ(status, 4) << out;  // refused here
  EXPECT_EQ(out.find("Right-Pass-1"), std::string::npos) << out;
  std::lock_guard<std::mutex> l(g_seen_mutex);
  ASSERT_EQ(g_seen.size(), 1u);
  const std::string& q = g_seen[0];
  // The header of 200 bytes is followed by fields of 80: the user at 200, a blank one at 280 and
  // the password at 360. The end mark at 560 is the last byte.
  ASSERT_EQ(q.size(), 561u);
  // Message length 561, message number 44, code 240 and header length 200, six digits for each.
  EXPECT_EQ(q.substr(0, 24), "000561000044000240000200");
  EXPECT_EQ(q[560], '<');
  std::string user, password;
  // Both fields are decoded and compared as plain text, so the test does not depend on the bytes
  // of the encoded form.
  ASSERT_TRUE(LB_Decrypt(q.data() + 200, 80, &user));
  ASSERT_TRUE(LB_Decrypt(q.data() + 360, 80, &password));
  EXPECT_EQ(user, "ops.guest");
  EXPECT_EQ(password, "Right-Pass-1");
  EXPECT_EQ(q.substr(280, 80), std::string(80, ' '));
}

// No server is running here. Status 2 with the usage text is what wrong or missing options give:
// no port in the first call, a character that is no hex digit in the second.
TEST(RequestToolUsage, BadOptionsAreRefused) {
  int status = 0;
  std::string out = run_tool("--code 201", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("usage"), std::string::npos);
  out = run_tool("--port 1 --hex 0g --code 1", &status);
  EXPECT_EQ(status, 2);
  // The password never comes from the command line: there is no option for it.
  out = run_tool("--port 1 --code 201 --logon u --password secret", &status);
  EXPECT_EQ(status, 2);
  // Reading a password makes no sense without --logon, so the pair is required.
  out = run_tool("--port 1 --code 201 --password-stdin", &status);
  EXPECT_EQ(status, 2);
}

#ifdef KAVO_FAKESERVER_PATH
// The fake monitor server speaks the same framing.
TEST(RequestToolFakeServer, AnswersTheHandshake) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The child's standard output goes into the pipe, because the server reports the port it chose
    // there.
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    // Lets a Qt program start on a machine without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(KAVO_FAKESERVER_PATH, KAVO_FAKESERVER_PATH, "--port", "0", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit ends the child at once, without running the test
    // program's exit handlers or the rest of the tests a second time.
    _exit(127);
  }
  // The parent's copy of the write end must be closed, or read would not see the end of the pipe
  // if the child stops early.
  close(pipefd[1]);
  std::string line;
  char c;
  pollfd p{pipefd[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(pipefd[0], &c, 1) == 1) line += c;
  // The port is what follows the last colon of the line; stoi stops at the line end behind it.
  size_t colon = line.rfind(':');
  ASSERT_NE(colon, std::string::npos) << line;
  int port = std::stoi(line.substr(colon + 1));
  std::string out = run_tool("--code 201 --port " + std::to_string(port) + " --wait 5000");
  // The server is stopped and waited for before the checks, so a failed check leaves no process
  // behind.
  kill(pid, SIGTERM);
  int st = 0;
  waitpid(pid, &st, 0);
  close(pipefd[0]);
  EXPECT_NE(out.find("frame 1 length"), std::string::npos) << out;
  EXPECT_NE(out.find("sub_msg_nbr 000201\n"), std::string::npos) << out;
  EXPECT_NE(out.find("error_indicator 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("request_context KAVO-REQUEST"), std::string::npos) << out;
}
#endif
