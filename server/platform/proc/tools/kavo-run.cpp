// kavo-run: starts a process from a program file of the node, as an
// operator would, and writes its startup sequence.
//   kavo-run [--node DIR] [--name $NAME] [--cpu N] [--priority P]
//            [--param NAME=VALUE]... [--assign LOGICAL=FILE]...
//            [--volume $VOL.SUBVOL] [--in FILE] [--out FILE] [--wait]
//            PROGRAM-FILE [STARTUP TEXT...]
// Prints the new process's descriptor. With --wait it stays until the process
// ends and exits with its status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "platform/proc/tools/tool_common.h"

// Parses options up to the program file, creates the process, then builds the startup, ASSIGN and
// PARAM messages and sends them to the new process by its descriptor. The handle from the create
// serves to stop the process when a later step fails and, with --wait, to recognise its deletion
// message on $RECEIVE. Bad usage exits with 2, a failed create or startup sequence with 1.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!tool_node(args)) return 2;
  std::string name, volume = "$DATA.KAVO", in, out;
  int cpu = -1, priority = -1;
  bool wait = false;
  // pnames pairs with pvalues, and alog with afile, by index: each --param or --assign pushes to
  // both lists of its pair.
  std::vector<std::string> pnames, pvalues, alog, afile;
  size_t i = 0;
  auto usage = [] {
    std::fprintf(stderr,
                 "usage: kavo-run [--node DIR] [--name $NAME] [--cpu N] [--priority P] [--param NAME=VALUE]...\n"
                 "                [--assign LOGICAL=FILE]... [--volume $VOL.SUBVOL] [--in F] [--out F] [--wait]\n"
                 "                PROGRAM-FILE [STARTUP TEXT...]\n");
    return 2;
  };
  // Stops at the first argument without a leading "--", the program file. Whatever follows it is
  // startup text, even if it starts with "--".
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& o = args[i];
    if (o == "--wait") {
      wait = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const std::string& v = args[++i];
    if (o == "--name") name = v;
    else if (o == "--cpu") cpu = std::atoi(v.c_str());
    else if (o == "--priority") priority = std::atoi(v.c_str());
    else if (o == "--volume") volume = v;
    else if (o == "--in") in = v;
    else if (o == "--out") out = v;
    else if (o == "--param" || o == "--assign") {
      // Splits at the first '=', so A=B=C gives the name A and the value B=C. An empty value is
      // accepted, an empty name is not.
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return usage();
      (o == "--param" ? pnames : alog).push_back(v.substr(0, eq));
      (o == "--param" ? pvalues : afile).push_back(v.substr(eq + 1));
    } else {
      return usage();
    }
  }
  if (i >= args.size()) return usage();
  std::string program = args[i++];
  std::string text;
  for (; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
  // The launcher runs where it is listed: in the CPU of its own mask, else
  // the one the node gives it.
  PLAT_PROC_BIND_TO_OWN_CPU();
  if (in.empty()) in = PLAT_HOMETERM_NAME();
  if (out.empty()) out = PLAT_HOMETERM_NAME();

  int16_t rcv = -1;
  // Opened before the create, so that $RECEIVE is already open if the new process ends at once.
  if (wait) FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 1);
  int16_t handle[10], detail = 0, dlen = 0;
  char desc[64];
  int16_t err = PROCESS_CREATE_(program.data(), static_cast<int16_t>(program.size()), nullptr, 0, nullptr, 0,
                                nullptr, 0, static_cast<int16_t>(priority), static_cast<int16_t>(cpu), handle,
                                &detail, name.empty() ? 0 : 1, name.data(), static_cast<int16_t>(name.size()), desc,
                                sizeof desc, &dlen);
  if (err != 0) {
    std::fprintf(stderr, "kavo-run: cannot create %s: error %d, detail %d\n", program.c_str(), err, detail);
    return 1;
  }
  char startup[594];
  int sl = PLAT_BUILD_STARTUP_MSG(startup, volume.c_str(), in.c_str(), out.c_str(), text.c_str());
  std::vector<std::vector<char>> assigns;
  std::vector<const char*> aptr;
  std::vector<int> alen;
  for (size_t k = 0; k < alog.size(); ++k) {
    assigns.emplace_back(108);
    alen.push_back(PLAT_BUILD_ASSIGN_MSG(assigns.back().data(), alog[k].c_str(), afile[k].c_str()));
  }
  // aptr and alen stay parallel to assigns; the pointers borrow its buffers, which must live until
  // the send.
  for (auto& a : assigns) aptr.push_back(a.data());
  char param[1028];
  int pl = 0;
  if (!pnames.empty()) {
    std::vector<const char*> n, v;
    for (size_t k = 0; k < pnames.size(); ++k) {
      n.push_back(pnames[k].c_str());
      v.push_back(pvalues[k].c_str());
    }
    pl = PLAT_BUILD_PARAM_MSG(param, static_cast<int>(n.size()), n.data(), v.data());
    if (pl < 0) {
      std::fprintf(stderr, "kavo-run: the PARAMs do not fit in one message\n");
      // From here on the process exists, so a failure stops it rather than leaving it without its
      // startup sequence.
      PROCESS_STOP_(handle);
      return 1;
    }
  }
  err = PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, startup, sl, aptr.data(), alen.data(), static_cast<int>(aptr.size()),
                                   pl > 0 ? param : nullptr, pl);
  if (err != 0) {
    std::fprintf(stderr, "kavo-run: startup sequence: error %d\n", err);
    PROCESS_STOP_(handle);
    return 1;
  }
  std::printf("%.*s\n", dlen, desc);
  // Flushed before the wait, or a reader on a pipe might not see the descriptor until the process
  // has ended.
  std::fflush(stdout);
  if (!wait) return 0;
  char buf[256];
  for (;;) {
    int32_t n = 0;
    READX(rcv, buf, sizeof buf, &n);
    // 28 bytes cover the fields read below: the ten handle words at 2 to 21 and the 32-bit status
    // at 24 to 27.
    if (n >= 28 && be_get_i16(buf, 0) == PLAT_MSG_DELETION) {
      int16_t h[10];
      for (int w = 0; w < 10; ++w) h[w] = be_get_i16(buf, 2 + 2 * static_cast<size_t>(w));
      // Other processes' deletion messages are passed over. The exit status keeps the low eight
      // bits: 0x102 gives 2.
      if (PROCESSHANDLE_COMPARE_(h, handle) == 2) return be_get_i32(buf, 24) & 0xff;
    }
  }
}
