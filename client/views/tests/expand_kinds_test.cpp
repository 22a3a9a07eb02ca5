// The Expand kinds: the group's nineteen rows, the row ids, the colour
// rules, the probe-row and settings lookups and the statistics counters.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <set>

#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Checks the Expand kinds end to end: rows of the kind table are turned into real grids through
// TKavoViews, fed hand-built records and read back cell by cell. Notice and Put lay out the
// fixed-offset records, and Rig owns the widgets and connects the lookup sources that the kinds
// call. Those sources are global, so Rig's destructor resets them and tests must not hold two Rigs
// at once.
void EnsureApp() {
  // QApplication keeps references to argc and argv, so they are static and outlive this call.
  static int argc = 1;
  static char name[] = "kavo_views_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// Overwrites bytes in place without growing the record; the caller must make sure that at +
// v.size() fits.
void Put(QByteArray& r, int at, const QByteArray& v) { memcpy(r.data() + at, v.constData(), size_t(v.size())); }

QByteArray Notice(int code, int size, const QByteArray& item, const QByteArray& name) {
  QByteArray r(size, ' ');
  // Code 343 becomes "000343". The size must be at least 260 to hold the name field, which takes
  // bytes 252 to 259.
  Put(r, 12, QByteArray::number(code).rightJustified(6, '0'));
  r[L343::ACTION.offset] = '0';
  // The item number is ten zero-padded digits, so "7" gives "0000000007". The L343 offsets are
  // used for the other codes too.
  Put(r, L343::ITEM.offset, item.rightJustified(10, '0'));
  Put(r, 252, name.leftJustified(8, ' '));
  return r;
}

struct Rig {
  std::unique_ptr<QWidget> owner;
  std::unique_ptr<TKavoViews> views;
  Rig() {
    EnsureApp();
    owner = std::make_unique<QWidget>();
    KavoViewEnv env;
    env.Owner = owner.get();
    views = std::make_unique<TKavoViews>(env);
    // Lets the kinds reach another kind's frame by name, as the EDMC rows do when they read the
    // EDP grid.
    KavoExpandFrameSource() = [this](const QString& k) { return views->Frame(k); };
  }
  // Runs before the members are destroyed, so no source is left pointing at a dead Rig or at a
  // test's local variables.
  ~Rig() {
    KavoExpandProbeSource() = nullptr;
    KavoExpandHiddenSource() = nullptr;
    KavoExpandFrameSource() = nullptr;
  }
  TKavoGrid* Grid(const QString& kind) {
    TFrKavoGrid* f = views->UT_KavoGrid_Create(kind);
    return f ? f->Grid : nullptr;
  }
};

}  // namespace

TEST(ExpandKinds, TheGroupsNineteenRowsAreSoundAndOwnTheirFrames) {
  Rig r;
  const QStringList& order = KavoExpandKindOrder();
  ASSERT_EQ(order.size(), 19);
  const std::map<QString, int> cols = {{"EDS", 7},      {"EDP", 14},     {"EDP2", 11},    {"EDL", 8},
                                       {"EDL2", 8},     {"EDMC", 11},    {"EPI", 33},     {"EPS", 30},
                                       {"EPT", 101},    {"ELI_TCP", 39}, {"ELI_CSM", 41}, {"ELI_NAM", 31},
                                       {"ELI_ATM", 36}, {"ELS", 52},     {"ELT_TCP", 26}, {"ELT_CSM", 52},
                                       {"ELT_NCSM", 44}, {"ELT_NAM", 53}, {"ELT_ATM", 26}};
  for (const QString& kind : order) {
    const KavoKindRow* k = KavoKindOf(kind);
    ASSERT_TRUE(k) << kind.toStdString();
    EXPECT_TRUE(KavoCheckKindRow(*k).isEmpty()) << kind.toStdString();
    // at() throws for a kind missing from the table above, so a new kind in the order needs its
    // column count added there.
    EXPECT_EQ(k->ColCount, cols.at(kind)) << kind.toStdString();
    TKavoGrid* g = r.Grid(kind);
    ASSERT_TRUE(g);
    // The frame named otherwise ("ELI_KavoGrid_TCP") decodes through its own kind.
    EXPECT_EQ(KavoKindOfFrame(r.views->Frame(kind)->objectName()), k) << kind.toStdString();
    EXPECT_TRUE(bool(g->OnLoadRow)) << kind.toStdString();
  }
}

TEST(ExpandKinds, EveryPathStatisticsCounterIsShownInExactlyOneColumn) {
  const KavoKindRow* k = KavoKindOf("EPT");
  ASSERT_TRUE(k);
  // A multiset keeps duplicates: a count of 0 means that a counter is not shown, 2 that it is
  // shown twice.
  std::multiset<int> offsets;
  for (const KavoColumnRow& c : k->Columns)
    if (c.Width == 10) offsets.insert(c.Offset);
  // The two ranges hold 45 and 49 ten-byte counters. Bytes 750 to 763 between them are not
  // checked.
  for (int off = 300; off < 750; off += 10) EXPECT_EQ(offsets.count(off), 1u) << off;
  for (int off = 764; off < 1254; off += 10) EXPECT_EQ(offsets.count(off), 1u) << off;
}

TEST(ExpandKinds, ListRowsTakeTheItemNumberAsIdAndColourTheirStates) {
  Rig r;
  // Code1 is the state character written at CodeAt, and Expect is the font colour it must give
  // column TextCol.
  struct Case {
    const char* Kind;
    int Size, Code, TextCol, CodeAt;
    char Code1;
    TColor Expect;
  };
  // Each rule is tried from both sides. In column 4 of ELS the letter case matters: 'e' keeps the
  // normal colour while 'E' turns red.
  const Case cases[] = {
      {"EPS", 518, 343, 1, 260, '3', clWindowText}, {"EPS", 518, 343, 1, 260, ' ', clRed},
      {"EPS", 518, 343, 1, 260, '2', clRed},        {"ELS", 802, 347, 2, 260, '3', clWindowText},
      {"ELS", 802, 347, 2, 260, '1', clRed},        {"ELS", 802, 347, 4, 453, '7', clWindowText},
      {"ELS", 802, 347, 4, 453, 'e', clWindowText}, {"ELS", 802, 347, 4, 453, 'E', clRed},
  };
  for (const Case& c : cases) {
    TKavoGrid* g = r.Grid(c.Kind);
    // Kinds repeat in the table and their grids are reused, so old rows must go for the new one to
    // land in row 1.
    g->ClearData();
    QByteArray rec = Notice(c.Code, c.Size, "7", "$LINE1");
    rec[c.CodeAt] = c.Code1;
    // The row id is cut from the record's item field at 242, which makes it "0000000007" for item
    // "7".
    ASSERT_TRUE(g->IdRowUpdateCreate(QString::fromLatin1(rec.mid(242, 10)), rec, int(rec.size())));
    EXPECT_EQ(g->IdRowGetRow("0000000007"), 1);
    EXPECT_EQ(g->Cells(0, 1).trimmed(), QString("$LINE1"));
    EXPECT_EQ(g->GetFontCellOrig(c.TextCol, 1).color, c.Expect) << c.Kind << " " << c.Code1;
  }
}

TEST(ExpandKinds, DetailInformationEndsAtItsFirstZeroByte) {
  Rig r;
  TKavoGrid* g = r.Grid("ELS");
  QByteArray rec = Notice(347, 802, "1", "$L");
  Put(rec, 598, QByteArray(80, 'x'));
  // The length is given explicitly, since otherwise the literal would end at its zero byte and
  // "cd" would never reach the record.
  Put(rec, 678, QByteArray("ab\0cd", 5));
  g->IdRowUpdateCreate("0000000001", rec, 802);
  // 81 is one more than the 80 bytes put in; the next line likewise expects a blank ahead of "ab".
  EXPECT_EQ(g->GetCellSetOne(46, 1).size(), 81);
  EXPECT_EQ(g->GetCellSetOne(47, 1), " ab");
}

TEST(ExpandKinds, ConnectionRowsReadTheProbeRowTheSettingsAndThePathsGrid) {
  Rig r;
  // Returns the same probe for any argument. The network name is padded to eight characters, and
  // the settings key below keeps that padding.
  KavoExpandProbeSource() = [](int) { return KavoExpandProbe{"NETA    ", "\\SYS1", 12}; };
  QStringList asked;
  KavoExpandHiddenSource() = [&asked](const QString& s) {
    asked << s;
    return s == "ExpSys-5-NETA    ";
  };
  TKavoGrid* eds = r.Grid("EDS");
  QByteArray rec = Notice(340, 314, "3", "");
  Put(rec, 252, "0000000005");
  rec[309] = 'T';
  eds->IdRowUpdateCreate("NETA_0000000003", rec, 314);
  EXPECT_EQ(eds->GetCellSetOne(3, 1), "YES");
  EXPECT_EQ(eds->GetFontCellOrig(3, 1).color, clWindowText);
  EXPECT_EQ(eds->GetCellSetOne(5, 1), "YES");
  EXPECT_EQ(eds->GetCellSetOne(6, 1), "NETA_0000000003");
  Put(rec, 252, "xxxxxxxxxx");
  rec[309] = 'F';
  // The same row id as before, so row 1 is updated instead of a second row being added.
  eds->IdRowUpdateCreate("NETA_0000000003", rec, 314);
  EXPECT_EQ(eds->GetCellSetOne(3, 1), "NO");
  EXPECT_EQ(eds->GetFontCellOrig(3, 1).color, clRed);
  // A system number that is not numeric is looked up as -1, hence the double dash in the key.
  EXPECT_EQ(asked.last(), "ExpSys--1-NETA    ");
  EXPECT_EQ(eds->GetCellSetOne(5, 1), "NO");

  // EDMC: the destination from the first matching EDP row, else -1.
  TKavoGrid* edp = r.Grid("EDP");
  auto path = [&](const QString& key, const QString& dest) {
    // Fourteen texts, one for each column of EDP; dest appears twice.
    const QStringList t = {"0", key, "NETA", "\\SYS1", "$P1", "12", dest, "12", dest, "up", "0", "1", "0", "0"};
    edp->IdRowUpdateCreate(key, KavoExpandMergedRecord(t), 0);
  };
  path("NETA_12_$P1", "44");
  // Both paths carry $P1 and differ in destination, so the 44 expected below shows that the first
  // match wins.
  path("NETA_12_$P1b", "55");
  EXPECT_EQ(edp->GetCellSetOne(1, 1), "$P1");
  EXPECT_EQ(edp->GetCellSetOne(5, 1), "44");
  TKavoGrid* mc = r.Grid("EDMC");
  QByteArray line = Notice(361, 454, "9", "$L1");
  Put(line, 260, "$P1     ");
  mc->IdRowUpdateCreate("k1", line, 454);
  EXPECT_EQ(mc->GetCellSetOne(6, 1), "44");
  EXPECT_EQ(mc->GetCellSetOne(4, 1), "12");
  // The id joins the unpadded network name, the number 12 and the ten-digit item.
  EXPECT_EQ(mc->GetCellSetOne(0, 1), "NETA_12_0000000009");
  Put(line, 260, "$NONE   ");
  Put(line, 242, "0000000010");
  mc->IdRowUpdateCreate("k2", line, 454);
  // A new id adds row 2, and no path is named $NONE, so the destination falls back to -1.
  EXPECT_EQ(mc->GetCellSetOne(6, 2), "-1");
}
