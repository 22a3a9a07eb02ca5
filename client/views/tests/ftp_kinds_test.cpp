// The FTP list kinds: listing texts (the FTP service's own lines and
// hand-written edge cases) parsed by the FTP component, saved as the
// kinds' records and decoded into their rows, every cell checked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <memory>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/net/kavo_ftpclient.h"
#include "client/views/kavo_ftp_kinds.h"
#include "client/views/kavo_views.h"
#include "platform/ftp/ftp.h"

namespace {

// Builds a TKavoViews on an unshown owner widget, with a Sheet callback that notes each requested
// sheet name and answers with that one widget. The callback captures this, so an Engine must stay
// where it was built. views is declared after owner and is therefore destroyed before it.
struct Engine {
  Engine() {
    static int argc = 1;
    static char name[] = "kavo_views_ftp_tests";
    static char* argv[] = {name, nullptr};
    // A process can hold one QApplication, so later tests reuse the first. Qt keeps references to
    // argc and argv, which is why both are static.
    if (!QApplication::instance()) new QApplication(argc, argv);
    owner = std::make_unique<QWidget>();
    KavoViewEnv env;
    env.Owner = owner.get();
    env.Sheet = [this](const QString& s) {
      sheets << s;
      return owner.get();
    };
    views = std::make_unique<TKavoViews>(env);
  }
  // Every stored record of the kind decoded into rows 1...
  TKavoGrid* Show(const QString& kind) {
    TFrKavoGrid* f = views->Frame(kind);
    TKavoGrid* g = f->Grid;
    // Row 0 holds the headers, so record i goes to row i + 1 and the grid needs one row more than
    // there are records. The kind's frame must have been created before.
    g->SetRowCount(views->Rec_Count(kind) + 1);
    for (int i = 0; i < views->Rec_Count(kind); ++i) EXPECT_TRUE(g->OnLoadRow(g, i + 1, views->Rec(kind, i), 0));
    return g;
  }
  std::unique_ptr<QWidget> owner;
  std::unique_ptr<TKavoViews> views;
  QStringList sheets;
};

QStringList Row(TKavoGrid* g, int row) {
  QStringList t;
  for (int c = 0; c < g->ColCount(); ++c) t << g->Cells(c, row);
  return t;
}

TEST(FtpKinds, TheThreeKindsAreSoundRowsWithTheirColumns) {
  for (const char* code : {"FTPNS", "FTPOS", "FTPPC"}) {
    const KavoKindRow* k = KavoKindOf(code);
    ASSERT_NE(k, nullptr) << code;
    EXPECT_TRUE(KavoCheckKindRow(*k).isEmpty()) << code << ": " << KavoCheckKindRow(*k).join("; ").toStdString();
    EXPECT_NE(KavoLoadRowHandlerOf(code), nullptr) << code;
  }
  Engine e;
  TFrKavoGrid* ns = e.views->UT_KavoGrid_Create("FTPNS");
  TFrKavoGrid* os = e.views->UT_KavoGrid_Create("FTPOS");
  TFrKavoGrid* pc = e.views->UT_KavoGrid_Create("FTPPC");
  // The sheets are noted in the order of the three create calls, one request per kind.
  EXPECT_EQ(e.sheets, (QStringList{"FTP_RzPanel_NSK", "FTP_RzPanel_OSS", "FTP_RzPanel_PC"}));
  EXPECT_EQ(ns->objectName(), "FTPNS_KavoGrid");
  EXPECT_EQ(ns->GridName, "FTP:Tandem");
  EXPECT_EQ(os->GridName, "FTP:OSS");
  EXPECT_EQ(pc->GridName, "FTP:PC");
  EXPECT_EQ(Row(ns->Grid, 0), (QStringList{" X ", "FileName", "Code", "Size", "Date", "Time", "", "Owner", "RWEP"}));
  EXPECT_EQ(Row(os->Grid, 0),
            (QStringList{" X ", "dir", "FileName", "Size", "Date", "Time", "Owner", "Group", "Attribute"}));
  EXPECT_EQ(Row(pc->Grid, 0), (QStringList{" X ", "FileName", "Size", "Modified"}));
  EXPECT_EQ(ns->Grid->FixedCols(), 2);
  EXPECT_EQ(os->Grid->FixedCols(), 3);
  EXPECT_TRUE(ns->Grid->HasXColumn);
  EXPECT_FALSE(os->Grid->HasXColumn);
  EXPECT_TRUE(pc->Grid->HasXColumn);
}

TEST(FtpKinds, GuardianListingsFillTheFtpnsRows) {
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FTPNS");
  TKavoFTPClient ftp;
  // The last argument packs four three-bit digits: 4, 6, 4, 6 make 2048 + 384 + 32 + 6 = 2470. The
  // row below shows them as NUNU, 4 giving N and 6 giving U.
  const std::string line = FTP_GLIST_LINE("ABC", 101, 1234, 1700000000, 100, 2, (4 << 9) | (6 << 6) | (4 << 3) | 6);
  ftp.PutIntoListFilesNSK(QString(FTP_GLIST_HEADING) + "\r\n" + QString::fromStdString(line) + "\r\n" +
                          "LONGNAME 0 0 1Jan24 10:00 255, 8 \"OOOO\"\r\n\r\n");
  for (int i = 0; i <= ftp.ListFilesNSKHigh + 1; ++i) {
    // A successful load puts the entry into CurrentNSK, so it has to come before the fields are
    // read. An index that does not load is skipped, which lets the loop run one past the high
    // index.
    if (!ftp.LoadNSKFileName(i)) continue;
    const NSK_Dir_def& n = ftp.CurrentNSK;
    // Seven fields fill nine columns in this order; the X column and the untitled column 6 get
    // none and stay empty. Eof lands under Size.
    UT_KavoGrid_FTPNS_SaveRecord(*e.views, f, {{n.FileName, n.FileCode, n.Eof, n.ModDate, n.ModTime, n.Owner, n.Security}});
  }
  ASSERT_EQ(e.views->Rec_Count("FTPNS"), 3);
  EXPECT_EQ(f->CountVal, 3);
  TKavoGrid* g = e.Show("FTPNS");
  // Date and time are taken from the generated line itself, as words 3 and 4, so the test needs no
  // rendering of 1700000000 of its own.
  const QStringList w = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
  // The size with thousands separators (format 4).
  EXPECT_EQ(Row(g, 1), (QStringList{"", "ABC", "101", "1,234", w[3], w[4], "", "100,2", "NUNU"}));
  EXPECT_EQ(Row(g, 2), (QStringList{"", "LONGNAME", "0", "0", "1Jan24", "10:00", "", "255, 8", "OOOO"}));
  // The empty last line of the listing: an entry of empty fields.
  EXPECT_EQ(Row(g, 3), QStringList(9, ""));
}

TEST(FtpKinds, OssListingsShowDirectoriesAndFiles) {
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FTPOS");
  TKavoFTPClient ftp;
  // The total line gives no record: the three counted below are src, notes.txt and bare.
  const QString text = "total 8\r\n" +
                       QString::fromStdString(FTP_OSS_LINE("src", S_IFDIR | 0755, 2, 0, 0, 512, 1700000000,
                                                           1700000100)) +
                       "\r\n-rw-r--r-- 1 user grp 9 Dec 14 2003 notes.txt\r\n";
  ftp.PutIntoListFilesOSS(text);
  for (int i = 0; i <= ftp.ListFilesOSSHigh + 1; ++i) {
    if (!ftp.LoadOSSFileName(i)) continue;
    const OSS_Dir_def& o = ftp.CurrentOSS;
    UT_KavoGrid_FTPOS_SaveRecord(*e.views, f, {{o.FileName, o.Size, o.ModDate, o.ModTime, o.Owner, o.Group, o.Attributes}});
  }
  // An entry with empty attributes is a file.
  UT_KavoGrid_FTPOS_SaveRecord(*e.views, f, {{"bare", "1", "Jan 1", "00:00", "u", "g", ""}});
  ASSERT_EQ(e.views->Rec_Count("FTPOS"), 3);
  TKavoGrid* g = e.Show("FTPOS");
  const OSS_Dir_def& src = ftp.ListFilesOSS[0];
  // The dir mark is not among the saved fields. It goes with the leading d of the attributes, and
  // such a name is also shown with a blank in front.
  EXPECT_EQ(Row(g, 1), (QStringList{"", "dir", " src", "512", src.ModDate, src.ModTime, src.Owner, src.Group,
                                    "drwxr-xr-x"}));
  // This entry's date carries a year in place of a time, so the Time cell stays empty.
  EXPECT_EQ(Row(g, 2),
            (QStringList{"", "", "notes.txt", "9", "Dec 14 2003", "", "user", "grp", "-rw-r--r--"}));
  EXPECT_EQ(Row(g, 3), (QStringList{"", "", "bare", "1", "Jan 1", "00:00", "u", "g", ""}));
}

TEST(FtpKinds, PcFilesAndLongOrOddStrings) {
  Engine e;
  TFrKavoGrid* f = e.views->UT_KavoGrid_Create("FTPPC");
  UT_KavoGrid_FTPPC_SaveRecord(*e.views, f, {{"report.txt", "1234567", "20240131235959"}});
  // Separator bytes inside a name and a name longer than a record.
  const QString odd = QString("a") + QChar(0x1f) + "b" + QChar(0x1e) + "c";
  // U+00E9 takes two bytes in UTF-8, so a cut made by bytes could fall inside a character. The
  // damaged end would then no longer match the start of the name.
  const QString longName = QString(3000, QChar(0xE9));
  UT_KavoGrid_FTPPC_SaveRecord(*e.views, f, {{odd, "0", ""}});
  UT_KavoGrid_FTPPC_SaveRecord(*e.views, f, {{longName, "1", "20000101000000"}});
  TKavoGrid* g = e.Show("FTPPC");
  // Format 8 shows the 14 digits as date and time, format 4 the size with separators.
  EXPECT_EQ(Row(g, 1), (QStringList{"", "report.txt", "1,234,567", "2024/01/31 23:59:59"}));
  // Both separator bytes come back as blanks, so they cannot shift the fields after the name. The
  // empty stamp gives an empty cell.
  EXPECT_EQ(Row(g, 2), (QStringList{"", "a b c", "0", ""}));
  // Cut to fit, on a character boundary; the later fields are lost with it.
  EXPECT_TRUE(longName.startsWith(g->Cells(1, 3)));
  // An empty cell would pass the startsWith check too, so the length is checked as well.
  EXPECT_GT(g->Cells(1, 3).size(), 1000);
}

}  // namespace
