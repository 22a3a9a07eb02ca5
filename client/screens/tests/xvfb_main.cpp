// GoogleTest entry of the window tests that draw with OpenGL: each run starts
// its own X server (Xvfb, on a display number it picks itself) and draws
// through Mesa's software OpenGL, so that the 3D charts draw as on a
// desktop; the server ends with the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_xvfb = -1;

void StopXvfb() {
  if (g_xvfb <= 0) return;
  kill(g_xvfb, SIGTERM);
  waitpid(g_xvfb, nullptr, 0);
  g_xvfb = -1;
}

// Starts Xvfb and answers its display (":n"), or "" when it did not start.
std::string StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  g_xvfb = fork();
  if (g_xvfb < 0) return {};
  if (g_xvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c = 0;
  // Xvfb writes the display number and a line break once it accepts clients.
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    StopXvfb();
    return {};
  }
  return ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  if (listing) {
    // Listing the tests at build time needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else {
    const std::string display = StartXvfb();
    if (display.empty()) {
      std::fprintf(stderr, "Xvfb did not start (package xvfb)\n");
      return 1;
    }
    std::atexit(StopXvfb);
    qputenv("DISPLAY", display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
  }
  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  StopXvfb();
  return rc;
}
