// The desktop routines that ask the system, without a screen.
#include <gtest/gtest.h>

#include "client/platform/kavo_desktop.h"

namespace {

// Checks the colour depth texts, the system version and the special folder paths in a program that
// creates no QApplication, where screen queries must give empty results.
TEST(Desktop, SystemQueriesWithoutAScreen) {
  struct {
    int bits;
    const char* text;
  } depth[] = {{4, "4-bit Color (16 colors)"},
               {8, "8-bit Color (256 colors)"},
               {16, "16-bit High Color (65535 colors)"},
               {24, "24-bit True Color (16 million+ colors)"},
               {32, "32-bit True Color (4 billion+ colors)"},
               {15, "15-bit Color (Unknown number of colors)"}};
  for (auto c : depth) EXPECT_EQ(LB_ColorDepthText(c.bits), c.text);
  EXPECT_EQ(LB_GetWindowsColors(), "");  // no GUI application here
  // Size 10 is measurable with an application running, so the 0 comes from its absence.
  EXPECT_EQ(LB_TextWidth("DejaVu Sans", 10, false, "abc"), 0);
  QString v = LB_GetWindowsVersion();
  EXPECT_TRUE(v.contains(" - Linux ")) << v.toStdString();
  EXPECT_FALSE(LB_GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY).isEmpty());
  EXPECT_FALSE(LB_GetSpecialFolderPath(CSIDL_APPDATA).isEmpty());
  // An unknown folder number gives an empty path.
  EXPECT_EQ(LB_GetSpecialFolderPath(0x7777), "");
}

}  // namespace
