// The SQL/MP screens in the window, against reply blocks written through
// the catalog replies' layouts: the request bytes of the catalog screens,
// the Catalog screen's version and its two grids, the listings answered
// once, the Table Detail chain (its order, its refusals, its program usages
// and an error in its middle), a drill-down into it, and the Statement
// screen's request, refresh note and Rated view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_sqlmp_screens.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using Values = std::vector<std::pair<const WIRE_FIELD*, QByteArray>>;

// A reply block of a layout for the request: a row (stream '0') or the end ('2').
QByteArray Block(const QByteArray& req, const WIRE_LAYOUT& l, char stream, bool first, const Values& v = {}) {
  // The values are laid over the block that the fake server makes for the request, so fields a
  // test leaves out keep what ReplyBlock put there. The request has to be the one being answered,
  // which is why callers pass it in again for each block.
  QByteArray r = TKavoFakeServer::ReplyBlock(req, l.length, l.resend, '0', stream);
  r[37] = first ? 'T' : 'F';
  for (const auto& [f, value] : v) {
    // Each value is first cut to its field's width and then padded to exactly that width, so the
    // replace never changes the block's length or moves a later field. In a field 5 wide, "7"
    // becomes "00007" with format 'N' and "7" followed by four blanks with any other format.
    QByteArray x = value.left(f->width);
    x = f->format == 'N' ? x.rightJustified(f->width, '0') : x.leftJustified(f->width, ' ');
    r.replace(f->offset, f->width, x);
  }
  return r;
}
QByteArray ErrorBlock(const QByteArray& req, const WIRE_LAYOUT& l, const QByteArray& text) {
  // An error is an end block (stream '2') that is also marked as the first, with '2' at the error
  // flag and its text in the 80 bytes from 113. The padding does not cut, so a text must stay
  // within 80 characters; a longer one would lengthen the block.
  QByteArray r = Block(req, l, '2', true);
  r[44] = '2';
  r.replace(113, 80, text.leftJustified(80, ' '));
  return r;
}

const WIRE_LAYOUT* LayoutOf(int code) {
  // A code outside this list gives a null pointer. Answer uses the result without a check, so it
  // may only be given requests with one of these ten codes; a screen with a new code needs its
  // layout added here first.
  for (const WIRE_LAYOUT* l : {&L308::LAYOUT, &L309::LAYOUT, &L310::LAYOUT, &L311::LAYOUT, &L312::LAYOUT,
                               &L313::LAYOUT, &L314::LAYOUT, &L315::LAYOUT, &L316::LAYOUT, &L324::LAYOUT})
    if (l->code == code) return l;
  return nullptr;
}
// A message too short to hold a code gives 0, which matches no layout. That is also the result for
// the empty array that Last returns when nothing was sent.
int CodeOf(const QByteArray& m) { return m.mid(12, 6).toInt(); }

class SqlmpScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window must exist before the screens are installed into it, and the file screens before
    // the SQL/MP ones, which are handed the pointer to them.
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    files = KavoFilesScreens_Install(*f);
    sq = KavoSqlmpScreens_Install(*f, files);
    // This sender replaces the network: it keeps every message in sent and reports success. The
    // tests rely on it being called during the click or the reply itself, since they read sent on
    // the very next line.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    f->show();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  void Go(int page) {
    f->Change_Page(page, 1);
    QApplication::processEvents();
  }
  // The block goes straight into the message control, without a socket. Its effects are there when
  // the call returns, including a follow-up request appended to sent.
  void Reply(const QByteArray& b) { Mc().UT_MsgCtrl_Check(b); }
  // A whole answer to a request: its rows, then the end block.
  void Answer(const QByteArray& req, const std::vector<Values>& rows) {
    const WIRE_LAYOUT& l = *LayoutOf(CodeOf(req));
    // Only the very first block of an answer carries the 'T'. Two rows give '0' with T, '0' with F
    // and then '2' with F; with no rows the end block is also the first, so a single '2' with T
    // goes out.
    for (size_t i = 0; i < rows.size(); ++i) Reply(Block(req, l, '0', i == 0, rows[i]));
    Reply(Block(req, l, '2', rows.empty()));
  }
  QByteArray Last() const { return sent.isEmpty() ? QByteArray() : sent.last(); }
  static QString Field(const QByteArray& m, int off, int w) { return QString::fromLatin1(m.mid(off, w)).trimmed(); }
  // The row counts the header rows, so the first record is row 1, and the id is a column's
  // original id, which OrigCol turns into its present position. A missing grid or a row past the
  // end gives an empty string, so a wrong row shows up as a failed comparison and not as a crash.
  static QString Cell(TFrKavoGrid* g, int row, int id) {
    if (!g || row >= g->Grid->RowCount()) return QString();
    return g->Grid->Cells(g->Grid->OrigCol(id), row).trimmed();
  }
  TFrKavoGrid* Frame(const char* kind) { return f->Views().Frame(kind); }
  QString Caption(const QString& code) {
    // The cast result is used unchecked, so the code must belong to a screen that has a push
    // button of this name.
    return qobject_cast<QPushButton*>(f->FindControl(code + "_RzButton_Connect"))->text();
  }

  // Declared before the window, so it is set up earlier and destroyed later than the form.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoFilesScreens* files = nullptr;
  TKavoSqlmpScreens* sq = nullptr;
  QList<QByteArray> sent;
};

// ------------------------------------------------------------ catalog

TEST_F(SqlmpScreens, CatalogAsksTheVersionThenTheCatalogsAndSplitsTheSystemCatalogFromTheUserOnes) {
  Go(27);
  TKavoSqlmpScreen* s = sq->Screen("SQC");
  s->RzButton_Connect->click();
  // One click sends both requests at once; the catalog request does not wait for the version's
  // reply.
  ASSERT_EQ(sent.size(), 2);
  const QByteArray info = sent[0], cat = sent[1];
  EXPECT_EQ(CodeOf(info), 314);
  // The request's own part begins at 200. The version request has nothing there but the closing
  // '<', so 201 bytes; the catalog request has 100 blanks before it, so 301.
  EXPECT_EQ(info.size(), 201);
  EXPECT_EQ(info[200], '<');
  EXPECT_EQ(CodeOf(cat), 308);
  EXPECT_EQ(cat.size(), 301);
  EXPECT_EQ(cat.mid(200, 100), QByteArray(100, ' '));
  EXPECT_EQ(cat[300], '<');
  EXPECT_EQ(Caption("SQC"), "Stop");

  Reply(Block(info, L314::LAYOUT, '2', true, {{&L314::VERSION, "00315"}}));
  EXPECT_EQ(s->Panel_Version->text(), "315");
  // An error of the version request leaves the panel as it is.
  Reply(ErrorBlock(info, L314::LAYOUT, "SQL failed"));
  EXPECT_EQ(s->Panel_Version->text(), "315");

  auto row = [](const char* name, const char* cls, const char* err = "") {
    return Values{{&L308::CATALOG, name}, {&L308::SUBSYSTEM, "SQL"}, {&L308::VERSION, "0315"},
                  {&L308::CATALOG_CLASS, cls}, {&L308::VERSIONS_ERROR, err}};
  };
  // The system catalog comes between user catalogs, so the split has to follow the class field and
  // not the position. The three user rows keep the order in which they arrived, which makes the
  // one with the error row 3.
  Answer(cat, {row("$DATA.USERA", "U"), row("$SYSTEM.SQL", "S"), row("$DATA.USERB", "U"),
               row("$DATA.BROKEN", "U", "Error SQL/MP (-1002)")});
  TFrKavoGrid *sys = Frame("SQCS"), *user = Frame("SQCU");
  ASSERT_TRUE(sys && user);
  EXPECT_EQ(sys->Grid->RowCount(), sys->Grid->FixedRows() + 1);
  EXPECT_EQ(Cell(sys, 1, 0), "$SYSTEM.SQL");
  EXPECT_EQ(user->Grid->RowCount(), user->Grid->FixedRows() + 3);
  EXPECT_EQ(Cell(user, 1, 0), "$DATA.USERA");
  EXPECT_EQ(Cell(user, 2, 0), "$DATA.USERB");
  EXPECT_EQ(Cell(user, 3, 4), "Error SQL/MP (-1002)");
  // This call takes the column id first and the row second, the reverse of Cell: status column 4
  // of row 3.
  EXPECT_EQ(user->Grid->GetFontCellOrig(4, 3).color, clRed);
  // The user grid's counts are its own rows: never more shown than it has.
  EXPECT_EQ(user->RzPanel_Display->text().trimmed(), "3");
  EXPECT_EQ(user->RzPanel_Count->text().trimmed(), "3");
  EXPECT_EQ(Caption("SQC"), "Request");
  EXPECT_TRUE(s->Panel_Status->text().startsWith(" data collected "));
  // Answered once: nothing more goes out.
  EXPECT_EQ(sent.size(), 2);
}

// ------------------------------------------------------------ listing requests

struct ListCase {
  const char* Code;
  int Page;
  const char *Catalog, *Object;
  int Type;  // Usage type item, -1 none
  // The usual length is 395: 200 bytes, two name fields of 47, 100 blanks and the '<'. Usage has
  // one more byte, the type at 247, which moves the object to 248 and makes 396.
  int RequestCode, Length;
  const char *SentCatalog, *SentObject;
  // The digit of the Usage type item as it is sent. It is compared for code 316 alone, so the
  // other cases leave it 0.
  char SentType;
};

TEST_F(SqlmpScreens, ListingRequestsCarryTheNormalisedPatternsCutAtTheirFields) {
  // 66 characters, 19 more than the field holds. What must arrive is "$DATA." followed by 41 of
  // the 60 letters.
  const QString long_name = "$DATA." + QString(60, 'T');
  const ListCase cases[] = {
      {"SQB", 28, "", "", -1, 310, 395, "$*.*", "$*.*.*", 0},
      {"SQT", 29, "*", "$*.*", -1, 309, 395, "$*.*", "$*.*.*", 0},
      {"SQF", 30, "$*", "*", -1, 311, 395, "$*.*", "$*.*.*", 0},
      {"SQP", 31, " $DATA.CAT ", "$DATA.SUB.T1", -1, 312, 395, "$DATA.CAT", "$DATA.SUB.T1", 0},
      {"SQI", 32, "$DATA.CAT", "$*", -1, 313, 395, "$DATA.CAT", "$*.*.*", 0},
      {"SQPG", 34, "$DATA.CAT", "$DATA.P.*", -1, 315, 395, "$DATA.CAT", "$DATA.P.*", 0},
      {"SQU", 35, "$DATA.CAT", "$DATA.P.PROG", 2, 316, 396, "$DATA.CAT", "$DATA.P.PROG", '2'},
      {"SQU", 35, "", "$DATA.P.PROG", 0, 316, 396, "$*.*", "$*.*.*", '0'},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + c.Catalog + " " + c.Object);
    Go(c.Page);
    TKavoSqlmpScreen* s = sq->Screen(c.Code);
    s->Clear_Screen();
    s->RzComboBox_Catalog->setEditText(c.Catalog);
    s->RzComboBox_Object->setEditText(c.Object);
    // The type box is null on screens without one. The item's index is the digit expected in the
    // request, so item 2 sends '2'; item 0 sends '0' and turns "$DATA.P.PROG" into "$*.*.*".
    if (s->RzComboBox_Type) s->RzComboBox_Type->setCurrentIndex(c.Type);  // "All Objects" replaces the object
    sent.clear();
    s->RzButton_Connect->click();
    ASSERT_EQ(sent.size(), 1);
    const QByteArray m = sent[0];
    EXPECT_EQ(CodeOf(m), c.RequestCode);
    ASSERT_EQ(m.size(), c.Length);
    EXPECT_EQ(m[29], 'F');
    EXPECT_EQ(m.mid(45, 20).trimmed(), s->Ctrl().Id.toLatin1().trimmed());
    EXPECT_EQ(Field(m, 200, 47), c.SentCatalog);
    const bool usage = c.RequestCode == 316;
    if (usage) {
      EXPECT_EQ(m[247], c.SentType);
    }
    EXPECT_EQ(Field(m, usage ? 248 : 247, 47), c.SentObject);
    EXPECT_EQ(m.mid(usage ? 295 : 294, 100), QByteArray(100, ' '));
    EXPECT_EQ(m[m.size() - 1], '<');
    // The normalised pattern is written back into the boxes too, so the user sees what was really
    // asked: an empty catalog reads "$*.*" after the click.
    EXPECT_EQ(s->RzComboBox_Catalog->currentText().trimmed(), c.SentCatalog);
    EXPECT_EQ(s->RzComboBox_Object->currentText().trimmed(), c.SentObject);
    // The request was never answered, so the screen is reset before the next case. The Usage
    // screen comes twice in the list and must not start from a pending request.
    s->Clear_Screen();
  }
  // A pattern longer than its field is cut, and the status line says so.
  Go(28);
  TKavoSqlmpScreen* b = sq->Screen("SQB");
  b->RzComboBox_Catalog->setEditText("$DATA.CAT");
  b->RzComboBox_Object->setEditText(long_name);
  sent.clear();
  b->RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(Field(sent[0], 247, 47), long_name.left(47));
  // 294 is the first byte after the object field (247 + 47), so a blank there shows that the cut
  // name did not run into the next field.
  EXPECT_EQ(sent[0][294], ' ');
  EXPECT_TRUE(b->Panel_Status->text().contains("longer than 47 characters")) << b->Panel_Status->text().toStdString();
  // The end of an answer writes the status line again. The note about the cut has to survive that,
  // so it is checked both before and after an empty answer.
  Answer(sent[0], {});
  EXPECT_TRUE(b->Panel_Status->text().contains("longer than 47 characters")) << b->Panel_Status->text().toStdString();
}

// ------------------------------------------------------------ listing answers

TEST_F(SqlmpScreens, EachListingShowsItsRowsOnceAndTheIndexScreenLeavesOutKeyTagZero) {
  struct Case {
    const char* Code;
    int Page;
    std::vector<Values> Rows;
    // The id of the column whose cells identify a row. It differs by screen, for example the index
    // name in column 2 for Indexes and the using object in column 4 for Usages.
    int KeyCol;
    QStringList Keys;  // the key column of the rows shown
  };
  // The Indexes case sends a row with key tag "00000" and one with "1", and only the second may be
  // shown. The Usages case expects its program and its view alike, unlike the usage grid of Table
  // Detail, which keeps programs only.
  const std::vector<Case> cases = {
      {"SQB", 28, {{{&L310::CATALOG, "$D.C"}, {&L310::TABLE_NAME, "$D.S.T1"}, {&L310::ROW_COUNT, "7"}}}, 1, {"$D.S.T1"}},
      {"SQT", 29, {{{&L309::TABLE_NAME, "$D.S.T1"}}, {{&L309::TABLE_NAME, "$D.S.V1"}, {&L309::TABLE_TYPE, "VI"}}}, 1,
       {"$D.S.T1", "$D.S.V1"}},
      {"SQF", 30, {{{&L311::FILE_NAME, "$D.S.T1"}, {&L311::EOF_NOW, "4096"}}}, 2, {"$D.S.T1"}},
      {"SQP", 31, {{{&L312::FILE_NAME, "$D.S.T1"}, {&L312::PARTITION_NAME, "$E.S.T1"}}}, 1, {"$D.S.T1"}},
      {"SQI",
       32,
       {{{&L313::TABLE_NAME, "$D.S.T1"}, {&L313::INDEX_NAME, "$D.S.T1"}, {&L313::KEY_TAG, "00000"}},
        {{&L313::TABLE_NAME, "$D.S.T1"}, {&L313::INDEX_NAME, "$D.S.I1"}, {&L313::KEY_TAG, "1"}}},
       2,
       {"$D.S.I1"}},
      {"SQPG", 34, {{{&L315::PROGRAM_NAME, "$D.P.PROG1"}}}, 1, {"$D.P.PROG1"}},
      {"SQU",
       35,
       {{{&L316::USED_NAME, "$D.S.T1"}, {&L316::USING_NAME, "$D.P.PROG1"}, {&L316::USING_TYPE, "PG"}},
        {{&L316::USED_NAME, "$D.S.T1"}, {&L316::USING_NAME, "$D.S.V1"}, {&L316::USING_TYPE, "VI"}}},
       4,
       {"$D.P.PROG1", "$D.S.V1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    Go(c.Page);
    TKavoSqlmpScreen* s = sq->Screen(c.Code);
    sent.clear();
    s->RzButton_Connect->click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Caption(c.Code), "Stop");
    Answer(sent[0], c.Rows);
    TFrKavoGrid* g = s->Grid();
    ASSERT_TRUE(g);
    QStringList shown;
    for (int r = g->Grid->FixedRows(); r < g->Grid->RowCount(); ++r)
      if (!Cell(g, r, c.KeyCol).isEmpty()) shown << Cell(g, r, c.KeyCol);  // the Usage page's rows below its records are empty
    EXPECT_EQ(shown, c.Keys);
    // The count panels say how many rows are shown, of how many: no
    // "Collecting" left once the answer is in.
    EXPECT_EQ(g->RzPanel_Display->text().trimmed(), QString::number(c.Keys.size()));
    EXPECT_EQ(g->RzPanel_Count->text().trimmed(), QString::number(c.Keys.size()));
    EXPECT_EQ(Caption(c.Code), "Request");
    EXPECT_TRUE(s->Panel_Status->text().startsWith(" data collected "));
    // No repetition: the slot asks nothing more, and the answer stays.
    EXPECT_EQ(sent.size(), 1);
    // An empty answer: "None Found", the state idle.
    s->RzButton_Connect->click();
    // The second click has sent a new request, so the reply is built from the last message and not
    // from sent[0]. With no rows it is a single end block that must also replace the rows of the
    // answer before.
    Answer(Last(), {});
    EXPECT_TRUE(g->RzPanel_NotFound->isVisibleTo(g)) << c.Code;
    EXPECT_EQ(Caption(c.Code), "Request");
  }
}

// ------------------------------------------------------------ table detail

TEST_F(SqlmpScreens, TableDetailRefusesPatternsThatListEverythingWithNothingSent) {
  Go(33);
  TKavoSqlTableDetail* d = sq->SQTD;
  // Each pair has one acceptable name and one that is empty or matches everything, so either box
  // alone must be enough to refuse the request.
  const std::pair<const char*, const char*> refused[] = {
      {"", "$D.S.T1"}, {"*", "$D.S.T1"}, {"$*", "$D.S.T1"}, {"$*.*", "$D.S.T1"},
      {"$D.C", ""}, {"$D.C", "*"}, {"$D.C", "$*.*"}, {"$D.C", "$*.*.*"},
  };
  for (const auto& [c, t] : refused) {
    SCOPED_TRACE(std::string(c) + " " + t);
    d->SQTD_RzComboBox_Catalog->setEditText(c);
    d->SQTD_RzComboBox_Table->setEditText(t);
    sent.clear();
    d->SQTD_RzButton_Connect->click();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(d->SQTD_Panel_Status->text(), "");
    EXPECT_EQ(Caption("SQTD"), "Request");
  }
}

TEST_F(SqlmpScreens, TableDetailChainsItsFiveRequestsEachAfterTheEndOfTheOneBefore) {
  Go(33);
  TKavoSqlTableDetail* d = sq->SQTD;
  d->SQTD_RzComboBox_Catalog->setEditText(" $DATA.CAT ");
  d->SQTD_RzComboBox_Table->setEditText("$DATA.SUB.T1");
  d->SQTD_RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(Caption("SQTD"), "Stop");
  struct Step {
    int Code;
    std::vector<Values> Rows;
  };
  // The rows hold entries that must be filtered out: the index with key tag 0, and a view placed
  // between two programs, so that a filter which stops at the first mismatch would lose PROG2.
  const std::vector<Step> steps = {
      {310, {{{&L310::CATALOG, "$DATA.CAT"}, {&L310::TABLE_NAME, "$DATA.SUB.T1"}, {&L310::ROW_COUNT, "12"}}}},
      {309, {{{&L309::TABLE_NAME, "$DATA.SUB.T1"}, {&L309::TABLE_TYPE, "TA"}}}},
      {312,
       {{{&L312::FILE_NAME, "$DATA.SUB.T1"}, {&L312::PARTITION_NAME, "$DATA.SUB.T1"}},
        {{&L312::FILE_NAME, "$DATA.SUB.T1"}, {&L312::PARTITION_NAME, "$DATA2.SUB.T1"}}}},
      {313,
       {{{&L313::INDEX_NAME, "$DATA.SUB.T1"}, {&L313::KEY_TAG, "0"}},
        {{&L313::INDEX_NAME, "$DATA.SUB.I1"}, {&L313::KEY_TAG, "1"}}}},
      {316,
       {{{&L316::USING_NAME, "$DATA.P.PROG1"}, {&L316::USING_TYPE, "PG"}},
        {{&L316::USING_NAME, "$DATA.SUB.V1"}, {&L316::USING_TYPE, "VI"}},
        {{&L316::USING_NAME, "$DATA.P.PROG2"}, {&L316::USING_TYPE, "PG"}}}},
  };
  bool done = false;
  QObject::connect(d, &TKavoSqlTableDetail::ChainDone, [&done] { done = true; });
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].Code);
    // Each pass expects exactly one more request than the last: the one sent by the previous
    // step's end block, or by the click when i is 0.
    ASSERT_EQ(sent.size(), int(i) + 1);
    const QByteArray req = sent.last();
    EXPECT_EQ(CodeOf(req), steps[i].Code);
    EXPECT_EQ(Field(req, 200, 47), "$DATA.CAT");
    EXPECT_EQ(Field(req, steps[i].Code == 316 ? 248 : 247, 47), "$DATA.SUB.T1");
    if (steps[i].Code == 316) {
      EXPECT_EQ(req[247], '1');
    }
    const WIRE_LAYOUT& l = *LayoutOf(steps[i].Code);
    // The rows go out here without Answer, so that the count of sent requests can be checked
    // between the last row and the end block.
    for (size_t r = 0; r < steps[i].Rows.size(); ++r) Reply(Block(req, l, '0', r == 0, steps[i].Rows[r]));
    // Nothing of the next step before this answer's end block.
    EXPECT_EQ(sent.size(), int(i) + 1);
    // The caption is back to "Request" while four requests are still to come, so it does not tell
    // whether the chain has finished; ChainDone does.
    if (i == 0) {
      EXPECT_EQ(Caption("SQTD"), "Request");  // state 0 from the first block on
    }
    Reply(Block(req, l, '2', false));
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(d->Chain, QStringList({"310", "309", "312", "313", "316"}));
  EXPECT_EQ(sent.size(), 5);
  EXPECT_EQ(Cell(Frame("SQTDB"), 1, 1), "$DATA.SUB.T1");
  EXPECT_EQ(Cell(Frame("SQTDB"), 1, 6), "12");
  EXPECT_EQ(Cell(Frame("SQTDT"), 1, 2), "TA");
  TFrKavoGrid* p = Frame("SQTDP");
  EXPECT_EQ(p->Grid->RowCount(), p->Grid->FixedRows() + 2);
  EXPECT_EQ(Cell(p, 2, 3), "$DATA2.SUB.T1");
  TFrKavoGrid* ix = Frame("SQTDI");
  EXPECT_EQ(ix->Grid->RowCount(), ix->Grid->FixedRows() + 1);
  EXPECT_EQ(Cell(ix, 1, 2), "$DATA.SUB.I1");
  // Only the program usages.
  const QStringList usages = KavoGridDump(Frame("SQTDU"));
  // The dump starts with a header line, so three lines mean two usages.
  ASSERT_EQ(usages.size(), 3);
  EXPECT_TRUE(usages[1].contains("$DATA.P.PROG1"));
  EXPECT_TRUE(usages[2].contains("$DATA.P.PROG2"));
  EXPECT_TRUE(d->SQTD_Panel_Status->text().startsWith(" data collected "));
}

TEST_F(SqlmpScreens, TableDetailStopsAtAnErrorInItsMiddleWithTheTextInRedAndTheGridsKept) {
  Go(33);
  TKavoSqlTableDetail* d = sq->SQTD;
  d->SQTD_RzComboBox_Catalog->setEditText("$DATA.CAT");
  d->SQTD_RzComboBox_Table->setEditText("$DATA.SUB.T1");
  d->SQTD_RzButton_Connect->click();
  // The end block in each Answer makes the panel send its next request. The second call's
  // sent.last() is therefore already the 309 request, and after it the 312.
  Answer(sent.last(), {{{&L310::TABLE_NAME, "$DATA.SUB.T1"}}});
  Answer(sent.last(), {{{&L309::TABLE_NAME, "$DATA.SUB.T1"}}});
  ASSERT_EQ(CodeOf(sent.last()), 312);
  Reply(ErrorBlock(sent.last(), L312::LAYOUT, "SQL/MP error (-4082) the table does not exist"));
  QApplication::processEvents();
  EXPECT_EQ(sent.size(), 3);  // no 313, no 316
  EXPECT_TRUE(d->SQTD_Panel_Status->text().contains("-4082")) << d->SQTD_Panel_Status->text().toStdString();
  EXPECT_EQ(d->SQTD_Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
  // The two steps answered before the error keep their rows; the error ends the chain without
  // clearing what was collected.
  EXPECT_EQ(Cell(Frame("SQTDB"), 1, 1), "$DATA.SUB.T1");
  EXPECT_EQ(Cell(Frame("SQTDT"), 1, 1), "$DATA.SUB.T1");
  // A table that is not found ends the chain after 309.
  d->SQTD_RzComboBox_Catalog->setEditText("$DATA.CAT");
  d->SQTD_RzComboBox_Table->setEditText("$DATA.SUB.NONE");
  sent.clear();
  d->SQTD_RzButton_Connect->click();
  // An empty 310 answer only writes the note, and the chain still goes on to 309. It is the empty
  // 309 answer that ends it, so two requests are sent in all.
  Answer(sent.last(), {});
  EXPECT_EQ(d->SQTD_Panel_Status->text(), " Base Table Not Found");
  Answer(sent.last(), {});
  EXPECT_EQ(sent.size(), 2);
  EXPECT_TRUE(Frame("SQTDT")->RzPanel_NotFound->isVisibleTo(Frame("SQTDT")));
}

TEST_F(SqlmpScreens, ABaseTableRowOpensTableDetailOnThatTableAndItsMenuNamesTheRow) {
  Go(28);
  TKavoSqlmpScreen* b = sq->Screen("SQB");
  b->RzButton_Connect->click();
  Answer(sent.last(), {{{&L310::CATALOG, "$DATA.CAT"}, {&L310::TABLE_NAME, "$DATA.SUB.T1"}}});
  TFrKavoGrid* g = b->Grid();
  TKavoGrid* grid = g->Grid;
  // The model's rows do not count the header, so the first record is row 0 here but row 1 for
  // Cell. The cell has to be scrolled into view before its rectangle is taken, or the click
  // position could lie outside the viewport.
  const QModelIndex cell = grid->model()->index(0, grid->OrigCol(1));
  grid->scrollTo(cell);
  const QPoint at = grid->visualRect(cell).center();
  // The right button: the menu's captions name the row's table.
  QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
  EXPECT_EQ(b->PopupMenu->actions()[0]->text(), "$DATA.SUB.T1 - View Table Detail");
  EXPECT_EQ(b->PopupMenu->defaultAction(), b->PopupMenu->actions()[0]);
  b->PopupMenu->hide();
  sent.clear();
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
  // The left click both switches the page and starts the chain. Just the 310 request is out,
  // because the next one waits for its end block.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(f->UT_GetPageNbr(), 33);
  EXPECT_EQ(CodeOf(sent[0]), 310);
  EXPECT_EQ(Field(sent[0], 200, 47), "$DATA.CAT");
  EXPECT_EQ(Field(sent[0], 247, 47), "$DATA.SUB.T1");
  EXPECT_EQ(sq->SQTD->SQTD_RzComboBox_Table->currentText().trimmed(), "$DATA.SUB.T1");
}

// ------------------------------------------------------------ statement

TEST_F(SqlmpScreens, StatementAsksForTheProcessListAndSaysItKeepsRefreshingAfterEachMeasurement) {
  Go(36);
  TKavoListScreen* s = sq->SQS;
  s->RzComboBox_Name->setEditText("   ");
  s->RzButton_Connect->click();
  EXPECT_TRUE(sent.isEmpty());  // an empty list does nothing
  s->RzComboBox_Name->setEditText(" $KAVO +  $ZTC0  -   $X ");
  s->RzCheckBox_AllRecs->setChecked(true);
  s->RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray m = sent[0];
  EXPECT_EQ(CodeOf(m), 324);
  ASSERT_EQ(m.size(), 644);
  EXPECT_EQ(m[200], ' ');
  EXPECT_EQ(m[201], '0');
  EXPECT_EQ(m[202], 'T');
  // Two blanks after each sign are dropped and those before it are kept: "+  $ZTC0" becomes
  // "+$ZTC0", and "-   $X" with three blanks becomes "- $X".
  EXPECT_EQ(Field(m, 203, 400), "$KAVO +$ZTC0  - $X");
  EXPECT_EQ(m[643], '<');
  EXPECT_EQ(Caption("SQS"), "Stop");

  // Every row carries both a rate and a count with clearly different values, 2.50 and 25 for
  // $KAVO, so the Rated check below can tell which of the two a cell shows.
  auto row = [](const char* proc, const char* calls_rate, const char* calls) {
    return Values{{&L324::PROCESS_NAME, proc}, {&L324::CALLS_RATE, calls_rate}, {&L324::CALLS, calls},
                  {&L324::BUSY_TIME_PCT, "12.50"}, {&L324::BUSY_TIME, "250000"}};
  };
  Answer(m, {row("$KAVO", "00000002.50", "25"), row("$ZTC0", "00000001.00", "10")});
  TFrKavoGrid* g = s->Grid();
  ASSERT_TRUE(g);
  EXPECT_EQ(Cell(g, 1, 0), "$KAVO");
  EXPECT_EQ(Caption("SQS"), "Request");
  EXPECT_TRUE(s->Panel_Status->text().contains("refreshing every")) << s->Panel_Status->text().toStdString();
  // The server's text-only block between measurements keeps the note.
  QByteArray text = Block(m, L324::LAYOUT, '2', false);
  text[281] = 'F';
  // The text has 31 characters and is cut to 30. Without the cut the replace would lengthen the
  // block by one byte and shift everything behind it.
  text.replace(201, 30, QByteArray("Data Time 00:06:01 - Next 00:07").leftJustified(30, ' ').left(30));
  Reply(text);
  EXPECT_TRUE(s->Panel_Status->text().startsWith(" Data Time")) << s->Panel_Status->text().toStdString();
  EXPECT_TRUE(s->Panel_Status->text().contains("refreshing every")) << s->Panel_Status->text().toStdString();
  // The slot goes on: its interval is the refresh rate.
  const int slot = Mc().SlotIndex(s->Ctrl().Id);
  ASSERT_NE(slot, -1);
  // Rated off: the per-period counts at once, nothing sent.
  const QString rated = g->Grid->GetCellSetPri(3, 1);
  sent.clear();
  s->CheckBox_Rated->setChecked(false);
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(g->Grid->Cells(g->Grid->OrigCol(3), 1).trimmed().remove(','), "25");
  s->CheckBox_Rated->setChecked(true);
  EXPECT_EQ(g->Grid->GetCellSetPri(3, 1), rated);
  // Clear stops it and keeps the Rated box.
  s->CheckBox_Rated->setChecked(false);
  // The box was switched off just before, so a Clear that put it back on would be noticed. With
  // the slot gone, the screen no longer refreshes.
  s->Button_Clear->click();
  EXPECT_EQ(Mc().SlotIndex(s->Ctrl().Id), -1);
  EXPECT_FALSE(s->CheckBox_Rated->isChecked());
  EXPECT_EQ(s->Panel_Status->text(), "");
}

}  // namespace
