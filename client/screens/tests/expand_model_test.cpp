// The Expand diagram's model: the colour lists, the default places, the
// connector requests, the path connector rule, the display modes, the
// scaling and the layout keys.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_expand_model.h"

namespace {

// The expected colour of green entry i: its index is carried in the blue part. O does the same for
// orange.
KavoRgb G(int i) { return KavoRgbOf(0, 128, i); }
KavoRgb O(int i) { return KavoRgbOf(255, 128, i); }

// A model with systems of NETA and the given connectors (first, second).
void Systems(TKavoExpandModel& m, std::initializer_list<int> nbrs) {
  // ASSERT_TRUE returns only from this helper, not from the test that called it.
  for (int n : nbrs) ASSERT_TRUE(m.UT_Expand_System_Add(n, "NETA"));
}

// The first index is the network's place in the order of adding, so this reads NETA only where
// NETA was added first. The second index is the system number itself.
const Ctrl_Expand_Sys_def& S(const TKavoExpandModel& m, int nbr) { return m.Sys[0][size_t(nbr)]; }

}  // namespace

TEST(ExpandModel, ColourListsGiveEachConnectionItsOwnEntryAndAFullListEntryZerosColour) {
  TKavoExpandModel m;
  // Fifty different second numbers, 100 to 149, fill the list exactly, entry i going to number i +
  // 100.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(m.UT_Con_Color_Get_Green("NETA", 2, 1, i + 100, 1), G(i));
  // The same connection keeps its entry; a 51st gets entry 0's colour without an entry.
  EXPECT_EQ(m.UT_Con_Color_Get_Green("NETA ", 2, 1, 107, 1), G(7));
  EXPECT_EQ(m.UT_Con_Color_Get_Green("NETA", 2, 1, 200, 1), G(0));
  // Number 200 borrowed the colour only; the entry still belongs to the first connection, number
  // 100.
  EXPECT_EQ(m.ColorEntry(G(0))->Second, 100);
  // Turning orange releases the green entry; back to green takes the first free one.
  EXPECT_EQ(m.UT_Con_Color_Get_Orange("NETA", 2, 1, 107, 1), O(0));
  EXPECT_FALSE(m.Green[7].InUse);
  EXPECT_EQ(m.UT_Con_Color_Get_Orange("NETA", 2, 1, 108, 1), O(1));
  // Entries 7 and 8 are both free now, released by 107 and 108. The search starts at the lowest,
  // so 108 gets 7 and not its old 8.
  EXPECT_EQ(m.UT_Con_Color_Get_Green("NETA", 2, 1, 108, 1), G(7));
  EXPECT_FALSE(m.Orange[1].InUse);
  // Put frees by the colour; unknown colours and blue 50 or more do nothing.
  m.UT_Con_Color_Put(KavoRgbOf(255, 0, 60));
  m.UT_Con_Color_Put(KavoRgbOf(1, 2, 3));
  EXPECT_TRUE(m.Orange[0].InUse);
  m.UT_Con_Color_Put(O(0));
  EXPECT_FALSE(m.Orange[0].InUse);
  // A freed entry forgets its connection, so it cannot be matched again by its old numbers.
  EXPECT_EQ(m.Orange[0].First, -1);
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(KavoRgbOf(255, 0, 9)), KavoRgbOf(255, 0, 0));
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(O(3)), KavoRgbOf(255, 128, 0));
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(G(3)), KavoRgbOf(0, 128, 0));
  // A colour outside the three families maps to none.
  EXPECT_EQ(TKavoExpandModel::UT_Con_Color(KavoRgbOf(0, 0, 0)), kKavoClNone);
}

TEST(ExpandModel, NewBoxesTakeFreeSlotsAndOutOfRangeInputIsIgnored) {
  TKavoExpandModel m;
  // The numbers are out of order on purpose: slots follow the order of adding. 0 and 254 are the
  // lowest and highest valid numbers.
  Systems(m, {200, 3, 77, 1, 9, 0, 254, 5});
  // Seven to a row with room between them, every other one half a row lower.
  const int lefts[] = {10, 310, 610, 910, 1210, 1510, 1810, 10};
  // The eighth box starts the second row, 240 below the first: 10 + 240 = 250.
  const int tops[] = {10, 110, 10, 110, 10, 110, 10, 250};
  const int nbrs[] = {200, 3, 77, 1, 9, 0, 254, 5};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(S(m, nbrs[i]).Left, lefts[i]) << i;
    EXPECT_EQ(S(m, nbrs[i]).Top, tops[i]) << i;
  }
  EXPECT_FALSE(m.UT_Expand_System_Add(255, "NETA"));
  EXPECT_FALSE(m.UT_Expand_System_Add(-1, "NETA"));
  EXPECT_FALSE(m.UT_Expand_System_Add(3, "NETA"));  // already there
  // Nine more networks beside NETA make ten, the limit.
  for (int n = 1; n < 10; ++n) EXPECT_TRUE(m.UT_Expand_System_Add(1, "NET" + QString::number(n)));
  EXPECT_FALSE(m.UT_Expand_System_Add(1, "NET10"));  // an 11th network
  EXPECT_EQ(m.Networks.size(), 10);
  // A connector for a network that has no place is ignored as well.
  m.UT_Expand_Connect_Add("NET11", 1, 2);
  EXPECT_TRUE(m.Con.empty());
  EXPECT_EQ(S(m, 3).BoxName, "ED_Sys_3_NETA");
  EXPECT_EQ(S(m, 3).BoxCaption, "Sys #3");
}

TEST(ExpandModel, ARequestWithSecondNumber999AltersTheFirstConnectorWithThatSystemAtEitherEnd) {
  TKavoExpandModel m;
  m.UT_Expand_Connect_Add("NETA", 1, 4);
  m.UT_Expand_Connect_Add("NETB", 2, 4);
  m.UT_Expand_Connect_Add("NETA", 2, 4);
  m.UT_Expand_Connect_Add("NETA", 2, 4);  // not twice
  ASSERT_EQ(m.Con.size(), 3u);
  EXPECT_EQ(m.Con[0].Name, "ED_Con_001_004_NETA");
  // Marked unused first, so that the Hint shows which connector the request reached.
  for (auto& c : m.Con) c.Hint = "NOT_inuse";
  Connect_Alter_def r;
  r.Net = "NETA";
  // System 4 is the second end of Con[0], which is still found. Con[2] fits too but comes later,
  // and Con[1] is of another network.
  r.First = 4;
  r.Second = 999;
  r.States = " UP ";
  r.Mode = "S";
  r.New = KavoRgbOf(0, 128, 3);
  r.Current = 0;
  r.Width = 5;
  r.Style = 2;
  m.UT_Expand_Connect_Alter(r);
  EXPECT_EQ(m.Con[0].Hint, "inuse");
  // Mode "S" shows the states text, with its outer blanks cut.
  EXPECT_EQ(m.Con[0].Caption, "UP");
  EXPECT_EQ(m.Con[0].Color, KavoRgbOf(0, 128, 3));
  EXPECT_EQ(m.Con[0].Tag, 5);
  // The arrow size is ten times the width: 5 gives 50.
  EXPECT_EQ(m.Con[0].ArrowSize, 50);
  EXPECT_EQ(m.Con[0].Style, 2);
  EXPECT_EQ(m.Con[2].Hint, "NOT_inuse");
  EXPECT_EQ(m.Con[1].Hint, "NOT_inuse");
  // Empty labels keep; "-" empties the caption; clNone or the current colour keeps.
  r = Connect_Alter_def{"NETA", -1, 2, -1, 4, "", "", "", "-", 0, kKavoClNone, 0, 7};
  m.Con[2].Caption = "x";
  m.UT_Expand_Connect_Alter(r);
  EXPECT_EQ(m.Con[2].Caption, "");
  // This connector never got a colour, so keeping it shows as 0.
  EXPECT_EQ(m.Con[2].Color, 0u);
  EXPECT_EQ(m.Con[2].Style, 1);
}

// The path connector rule, written from the rule: side A are the rows whose
// origin is the lower end of the row, side B those whose origin is the higher.
TEST(ExpandModel, ThePathConnectorRuleTable) {
  struct Case {
    const char* what;
    std::vector<KavoExpandPathRow> rows;
    int list, style, width;
    const char* label;
  };
  // Builds a row from system 3 of the pair 3 and 8, which is side A; b does the same from 8. In
  // the flag 0 is up, 1 down, 2 degraded and 3 connecting.
  auto a = [](int flag, int lines, int down = 0, int notc = 0) {
    return KavoExpandPathRow{"N", 3, 3, 8, flag, lines, down, notc};
  };
  auto b = [](int flag, int lines, int down = 0, int notc = 0) {
    return KavoExpandPathRow{"N", 8, 3, 8, flag, lines, down, notc};
  };
  // List 0 is green, 1 orange, 2 red. "A degraded" has 2 + 3 = 5 lines with one down, so 4/5; a
  // degraded path still counts as up, so 2/2; the width is 5 + 1 = 6. "Connecting" takes off both
  // counts: 4 - 1 - 2 = 1. An all-down connection has width 4 whatever its lines.
  const Case cases[] = {
      {"A two up, B none", {a(0, 3), a(0, 1)}, 0, 1, 5, "UP All Paths(2) and Lines(4) are UP"},
      {"B alone up", {b(0, 2)}, 0, 1, 3, "UP All Paths(1) and Lines(2) are UP"},
      {"both up, equal: B's", {a(0, 1), b(0, 6)}, 0, 1, 7, "UP All Paths(1) and Lines(6) are UP"},
      {"both up, B fewer: A's", {a(0, 1), a(0, 1), b(0, 6)}, 0, 1, 3, "UP All Paths(2) and Lines(2) are UP"},
      {"A down although B up", {a(1, 2), b(0, 1)}, 2, 2, 4, "DOWN All Paths(1) and Lines(2) are DOWN"},
      {"B all down", {a(0, 2), b(1, 3), b(1, 4)}, 2, 2, 4, "DOWN All Paths(2) and Lines(7) are DOWN"},
      {"A degraded", {a(0, 2), a(2, 3, 1)}, 1, 1, 6, "DEGRADED Paths up=2/2 Lines up=4/5"},
      {"B degraded: A's lines give the width", {b(0, 2), b(2, 3, 1)}, 1, 1, 2, "DEGRADED Paths up=2/2 Lines up=4/5"},
      {"connecting counts as degraded", {a(3, 4, 1, 2)}, 1, 1, 5, "DEGRADED Paths up=1/1 Lines up=1/4"},
      {"A one down one up", {a(0, 2), a(1, 2)}, 1, 1, 5, "DEGRADED Paths up=1/2 Lines up=2/4"},
      {"both degraded, B fewer up: A's", {a(2, 2, 1), a(0, 1), b(2, 2, 1)}, 1, 1, 4, "DEGRADED Paths up=2/2 Lines up=2/3"},
      {"both degraded, equal: B's", {a(2, 2, 1), b(2, 5, 0, 1)}, 1, 1, 3, "DEGRADED Paths up=1/1 Lines up=4/5"},
      {"other pairs and odd origins ignored",
       {a(0, 1), KavoExpandPathRow{"N", 3, 3, 9, 1, 4, 0, 0}, KavoExpandPathRow{"N", 5, 3, 8, 1, 4, 0, 0}},
       0, 1, 2, "UP All Paths(1) and Lines(1) are UP"},
      {"a row of the pair written high to low", {KavoExpandPathRow{"N", 8, 8, 3, 0, 2, 0, 0}}, 0, 1, 3,
       "UP All Paths(1) and Lines(2) are UP"},
  };
  for (const Case& c : cases) {
    // The lower number is passed first, as the rule's sides depend on it; the last case shows that
    // the rows themselves may have it either way round.
    const KavoExpandPathLook k = KavoExpandPathRule(c.rows, 3, 8);
    EXPECT_EQ(k.List, c.list) << c.what;
    EXPECT_EQ(k.Style, c.style) << c.what;
    EXPECT_EQ(k.Width, c.width) << c.what;
    EXPECT_EQ(k.States, c.label) << c.what;
  }
}

TEST(ExpandModel, RateLabelsSumBothDirectionsLeftSystemFirst) {
  // Bytes stand before frames. The texts are summed as numbers with their separators: 1,200 + 34 =
  // 1,234 from 3 to 8. The rows of network M and of the pair 3 and 9 are left out, and "x" and the
  // empty text add nothing.
  const std::vector<KavoExpandRateRow> rows = {
      {"N", 3, 8, "1,200", "10"}, {"N", 3, 8, "34", "2"}, {"N", 8, 3, "5", "1,000,000"},
      {"M", 3, 8, "999", "999"},  {"N", 3, 9, "7", "7"},  {"N", 8, 3, "x", ""}};
  QString bytes, frames;
  // The first number is the left system: with 8 on the left its 5 bytes lead, and the second call
  // turns this round.
  KavoExpandRateLabels(rows, "N", 8, 3, &bytes, &frames);
  EXPECT_EQ(bytes, ">> 5 byte/sec 1,234 <<");
  EXPECT_EQ(frames, ">> 1,000,000 frame/sec 12 <<");
  KavoExpandRateLabels(rows, "N", 3, 8, &bytes, &frames);
  EXPECT_EQ(bytes, ">> 1,234 byte/sec 5 <<");
}

TEST(ExpandModel, DisplayModesScalingAndSnap) {
  TKavoExpandModel m;
  Systems(m, {1, 2, 3, 4});
  // The connectors form a chain 1-2-3-4, so each rule below cuts it at a place that can be
  // foretold.
  m.UT_Expand_Connect_Add("NETA", 1, 2);
  m.UT_Expand_Connect_Add("NETA", 2, 3);
  m.UT_Expand_Connect_Add("NETA", 3, 4);
  m.UT_Expand_Display_Diagram();
  for (int n : {1, 2, 3, 4}) EXPECT_TRUE(S(m, n).Visible);
  for (auto& c : m.Con) EXPECT_TRUE(c.Visible);
  // A hidden system hides its box and its connectors; "NOT_inuse" ones stay hidden.
  m.Sys[0][3].Hidden = true;
  // Both ends of this one stay visible, so only the Hint can hide it.
  m.Con[0].Hint = "NOT_inuse";
  m.UT_Expand_Display_Diagram();
  EXPECT_FALSE(S(m, 3).Visible);
  EXPECT_FALSE(m.Con[0].Visible);
  EXPECT_FALSE(m.Con[1].Visible);
  EXPECT_FALSE(m.Con[2].Visible);
  m.Sys[0][3].Hidden = false;
  m.Con[0].Hint = "inuse";
  // Connected only: the monitored system 2 and its neighbours.
  m.ConnectedOnly = true;
  m.CurNet = "NETA";
  m.CurNbr = 2;
  m.UT_Expand_Display_Diagram();
  EXPECT_TRUE(S(m, 1).Visible && S(m, 2).Visible && S(m, 3).Visible);
  EXPECT_FALSE(S(m, 4).Visible);
  // Box 3 shows as a neighbour of 2, but box 4 does not, so the connector between them is hidden.
  EXPECT_FALSE(m.Con[2].Visible);
  // Not even an unconnected monitored system shows itself in this mode.
  m.CurNbr = 9;  // no connector: nothing shows
  m.UT_Expand_Display_Diagram();
  for (int n : {1, 2, 3, 4}) EXPECT_FALSE(S(m, n).Visible) << n;
  // Scaling: truncations, bold only at 10, the picture's top at least 7.
  m.UT_Expand_Diagram_Resize(3, true);
  const Ctrl_Expand_Sys_def& s = S(m, 2);
  EXPECT_EQ(s.W, 30);
  EXPECT_EQ(s.H, 33);
  EXPECT_EQ(s.X, 310 * 3 / 10);
  EXPECT_EQ(s.FontSize, 2);
  EXPECT_FALSE(s.Bold);
  EXPECT_EQ(s.PY, 7);
  EXPECT_EQ(s.PH, s.PicHeight * 3 / 10 - 7);
  // Scaling starts from the unscaled sizes each time, so going down to 3 and back loses nothing:
  // the width is 100 again, not 30 enlarged.
  m.UT_Expand_Diagram_Resize(10, true);
  EXPECT_TRUE(S(m, 2).Bold);
  EXPECT_EQ(S(m, 2).W, 100);
  int left = 123, top = 7;
  // Each value goes to the nearest ten, so 123 falls to 120 and 7 rises to 10.
  TKavoExpandModel::Snap(&left, &top, 100, 110);
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 10);
  left = 2895, top = 2895;
  // The box must stay inside an area of 3000 with a margin of 10: the top ends at 2880 for a
  // height of 110, the left at 2890 for a width of 100.
  TKavoExpandModel::Snap(&left, &top, 100, 110);
  EXPECT_EQ(top, 3000 - 110 - 10);
  EXPECT_EQ(left, 2890);
}

TEST(ExpandModel, SaveWritesTheLayoutKeysAndANewModelPutsBoxesBack) {
  QTemporaryDir dir;
  TKavoIni ini(dir.filePath("KAVO.ini"));
  {
    TKavoExpandModel m;
    m.Ini = &ini;
    Systems(m, {1, 2});
    // A second network, so this box is at Sys[1][7]. The bracket cannot stand in a section name.
    ASSERT_TRUE(m.UT_Expand_System_Add(7, "BAD]NET"));
    m.Sys[0][1].Left = 400;
    m.Sys[0][1].Top = 500;
    m.Sys[0][1].Border = KavoRgbOf(255, 0, 0);
    m.Sys[0][1].PicWanted = 3;
    m.Sys[0][2].Hidden = true;
    m.TrackPos = 7;
    // The unusable network is named in the result, while the other boxes are still written.
    const QString status = m.Save();
    EXPECT_TRUE(status.contains("BAD]NET")) << status.toStdString();
    EXPECT_EQ(ini.ReadInteger("ExpSys", "Ratio", 0), 7);
    EXPECT_EQ(ini.ReadInteger("ExpSys-1-NETA", "LocLeft", 0), 400);
    // Red is the low byte of the stored number, so pure red is 0x0000FF.
    EXPECT_EQ(ini.ReadInteger("ExpSys-1-NETA", "Color", 0), 0x0000FF);
    EXPECT_EQ(ini.ReadInteger("ExpSys-1-NETA", "Picture", 0), 3);
    EXPECT_TRUE(ini.ReadBool("ExpSys-2-NETA", "Hidden", false));
    for (const QString& sec : ini.Sections()) EXPECT_FALSE(sec.contains("BAD")) << sec.toStdString();
    // Connected only: only the visible boxes, under the system's own sections.
    m.ConnectedOnly = true;
    m.SystemName = "\\SYS_A";
    m.Sys[0][2].Visible = false;
    m.Sys[0][1].Visible = true;
    m.Sys[1][7].Visible = false;
    // The box of the unusable network is invisible now and is passed over, so there is nothing to
    // report.
    EXPECT_EQ(m.Save(), "");
    // The "_" in the system name becomes "-" in the section name.
    EXPECT_EQ(ini.ReadInteger("ExpSystem-\\SYS-A", "Ratio", 0), 7);
    EXPECT_TRUE(ini.SectionExists("ExpSystem-\\SYS-A-1-NETA"));
    EXPECT_FALSE(ini.SectionExists("ExpSystem-\\SYS-A-2-NETA"));
    m.SystemName = "X=Y";
    // Here the system name itself cannot be part of a section, so the save reports it and writes
    // no section for it.
    EXPECT_FALSE(m.Save().isEmpty());
    EXPECT_FALSE(ini.SectionExists("ExpSystem-X=Y"));
  }
  TKavoExpandModel m;
  // Set before the system is added: the stored place is read at that moment. Otherwise box 1 would
  // get the default slot at 10, 10.
  m.Ini = &ini;
  Systems(m, {1});
  EXPECT_EQ(S(m, 1).Left, 400);
  EXPECT_EQ(S(m, 1).Top, 500);
  EXPECT_EQ(S(m, 1).Border, KavoRgbOf(255, 0, 0));
  EXPECT_EQ(S(m, 1).PicWanted, 3);
}
