// The VT100 screen on its own: sequences from the host, keys to the host,
// the bounded scroll-back, and a stream of random bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>

#include <random>

#include "client/platform/kavo_terminal.h"

// Drives TKavoTerminal without a host: Feed passes in the bytes a host would send, and the Send
// signal carries out what the keys produce. The results are read back as screen text, cells and
// scroll-back rows. The file has its own main because the terminal is a widget and needs a
// QApplication before any test runs. The offscreen platform is chosen only if the environment
// names none, and this must happen before the application is built.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// Screen leaves out trailing blanks and empty rows at the bottom, so "ab" and "cd" on a larger
// screen read "ab\ncd".
struct SeqCase {
  const char* Name;
  QByteArray Bytes;
  QString Screen;  // the whole screen text
};

TEST(Terminal, SequencesFromTheHostGiveTheExpectedScreen) {
  // In the scroll region case, rows 2 and 3 scroll alone: the line feed on row 3 pushes r2 out and
  // lifts r3 to row 2, while "top" stays where it was.
  const SeqCase cases[] = {
      {"plain text and CR LF", "ab\r\ncd", "ab\ncd"},
      {"cursor addressing", "\x1b[3;5HX\x1b[1;1HY", "Y\n\n    X"},
      {"cursor movement", "abc\x1b[2DZ\x1b[B\x1b[CQ", "aZc\n   Q"},
      {"erase to end of line", "hello\x1b[1;3H\x1b[K", "he"},
      {"erase the screen", "one\r\ntwo\x1b[2J\x1b[Hx", "x"},
      {"erase to start of line", "abcdef\x1b[1;3H\x1b[1K", "   def"},
      {"scroll region", "\x1b[2;3r\x1b[1;1Htop\x1b[2;1Hr2\x1b[3;1Hr3\n\x1b[4;1Hlow", "top\nr3\n\nlow"},
      {"wrap at the right margin", "\x1b[?7h" + QByteArray(12, 'w') + "z", "wwwwwwwwww\nwwz"},
      {"no wrap", "\x1b[?7l" + QByteArray(12, 'w') + "z", "wwwwwwwwwz"},
      {"insert and delete characters", "abcd\x1b[1;2H\x1b[2P\x1b[1;1H\x1b[@", " ad"},
      {"backspace and tab", "ab\bX\tT", "aX      T"},
  };
  for (const SeqCase& c : cases) {
    // A new terminal for each case, 6 rows by 10 columns. Of 12 w's and a z, wrapping leaves ten
    // w's and "wwz" below; without wrapping the last column is overwritten, leaving nine w's and
    // the z.
    TKavoTerminal t(nullptr, 6, 10);
    t.Feed(c.Bytes);
    EXPECT_EQ(t.ScreenText().toStdString(), c.Screen.toStdString()) << c.Name;
  }
}

TEST(Terminal, AttributesAndColoursReachTheCells) {
  TKavoTerminal t(nullptr, 4, 20);
  // The leading 0 in each sequence resets the attributes before, so each cell shows just one.
  t.Feed("\x1b[1mB\x1b[0;4mU\x1b[0;7mR\x1b[0;31mr\x1b[0;44mb\x1b[0mn");
  EXPECT_TRUE(t.Cell(0, 0).Bold);
  EXPECT_TRUE(t.Cell(0, 1).Underline);
  EXPECT_FALSE(t.Cell(0, 1).Bold);
  EXPECT_TRUE(t.Cell(0, 2).Reverse);
  EXPECT_FALSE(t.Cell(0, 3).DefaultFg);
  // The bounds leave the exact shade of red open.
  EXPECT_GT(t.Cell(0, 3).Fg.red(), 100);
  EXPECT_LT(t.Cell(0, 3).Fg.blue(), 60);
  EXPECT_FALSE(t.Cell(0, 4).DefaultBg);
  EXPECT_GT(t.Cell(0, 4).Bg.blue(), 100);
  const TKavoTermCell n = t.Cell(0, 5);
  EXPECT_TRUE(n.DefaultFg && n.DefaultBg && !n.Bold && !n.Underline && !n.Reverse);
  EXPECT_EQ(t.Cell(0, 5).Text, "n");
}

TEST(Terminal, KeysBecomeVt100SequencesAndLocalEchoShowsThem) {
  TKavoTerminal t(nullptr, 5, 20);
  QSignalSpy sent(&t, &TKavoTerminal::Send);
  auto key = [&t](int k, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(&t, &e);
  };
  key(Qt::Key_A, "a");
  key(Qt::Key_Return, "\r");
  key(Qt::Key_Up);
  key(Qt::Key_Left);
  // The event's text is \b, yet the terminal must send 0x7f.
  key(Qt::Key_Backspace, "\b");
  key(Qt::Key_C, QString(QChar(3)), Qt::ControlModifier);
  QByteArray all;
  // Joined first, so the test does not depend on how the bytes are split among signals.
  for (const QList<QVariant>& s : sent) all += s.at(0).toByteArray();
  EXPECT_EQ(all, QByteArray("a\r\x1b[A\x1b[D\x7f\x03"));
  EXPECT_EQ(t.ScreenText(), "");  // no echo: the host shows what it gets
  t.SetLocalEcho(true);
  t.TypeText("hi\n");
  t.TypeText("x");
  EXPECT_EQ(t.ScreenText(), "hi\nx");
}

TEST(Terminal, ScrollBackKeepsTheNewestRowsUpToItsLimit) {
  TKavoTerminal t(nullptr, 3, 10);
  t.SetScrollbackRows(5);
  // Each line end moves on a row, so the 3-row screen ends with 18, 19 and an empty row. Rows 0 to
  // 17 scrolled off, and the limit of 5 keeps 13 to 17.
  for (int i = 0; i < 20; ++i) t.Feed(QByteArray::number(i) + "\r\n");
  EXPECT_EQ(t.ScrollbackCount(), 5);
  EXPECT_EQ(t.ScrollbackText(), (QStringList{"13", "14", "15", "16", "17"}));
  EXPECT_EQ(t.ScreenText(), "18\n19");
  // Clearing keeps the screen in the scroll-back when so set.
  t.Clear();
  EXPECT_EQ(t.ScreenText(), "");
  // Clearing adds the three screen rows, and the limit then leaves 16, 17, 18, 19 and the empty
  // row; mid(2) skips the first two.
  EXPECT_EQ(t.ScrollbackText().mid(2), (QStringList{"18", "19", ""}));
}

TEST(Terminal, ResizeReportsTheNewSizeOnceAndKeepsTheText) {
  TKavoTerminal t(nullptr, 25, 80);
  QSignalSpy sized(&t, &TKavoTerminal::SizeChanged);
  t.Feed("top line");
  t.SetSize(43, 132);
  // The same size again must not signal a second time.
  t.SetSize(43, 132);
  ASSERT_EQ(sized.size(), 1);
  EXPECT_EQ(sized[0].at(0).toInt(), 43);
  EXPECT_EQ(sized[0].at(1).toInt(), 132);
  EXPECT_EQ(t.Rows(), 43);
  EXPECT_EQ(t.Cols(), 132);
  EXPECT_TRUE(t.ScreenText().startsWith("top line"));
  // The size as text: "rows x columns"; any other text changes nothing.
  for (const char* bad : {"", "43", "ax80", "43x", "43x132x1"}) t.SetSizeText(bad);
  EXPECT_EQ(sized.size(), 1);
  t.SetSizeText("50x150");
  EXPECT_EQ(t.SizeText(), "50x150");
  EXPECT_EQ(sized.size(), 2);
}

TEST(Terminal, ARandomByteStreamLeavesTheTerminalWorking) {
  TKavoTerminal t(nullptr, 25, 80);
  t.resize(t.sizeHint());
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(74);
  QByteArray chunk(4096, 0);
  for (int round = 0; round < 200; ++round) {
    for (char& c : chunk) c = char(rng() & 0xFF);
    // Some rounds lean on escape sequences.
    if (round % 3 == 0)
      for (int i = 0; i < chunk.size(); i += 7) chunk[i] = '\x1b';
    t.Feed(chunk);
    if (round % 50 == 0) t.grab();  // painting survives too
  }
  EXPECT_LE(t.ScrollbackCount(), 1000);
  // Random bytes can leave odd modes or half a sequence behind, so a reset comes first. The
  // literal is split because "\x1bc" would read the c as a hex digit.
  t.Feed("\x1b" "c");  // reset
  t.Feed("\x1b[0m\x1b[2J\x1b[Hstill here");
  EXPECT_EQ(t.RowText(0), "still here");
}

}  // namespace
