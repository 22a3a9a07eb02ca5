// The View File, File Opener and Cache screens in the window, against reply
// blocks written here: the lines of EDIT and other files, the count while
// loading, a length field longer than its block, the server's refusal,
// search and its steps, font limits, copy, export, print to PDF and mail;
// the opener request and pop-up; the cache grid, its detail panel and the
// jump to the files of one block size.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/platform/kavo_mail.h"
#include "client/screens/kavo_file_detail.h"
#include "client/screens/kavo_file_lists.h"
#include "client/screens/kavo_file_openers.h"
#include "client/screens/kavo_file_view.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_text_viewer.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// Drives the screens without a server: a click makes the form build a request, the sender set in
// SetUp stores it in sent, and the test forms reply blocks from that same request and hands them
// back through Reply. A test therefore has to take the request first and answer it second, and
// sees the screen change as the blocks go in.
class FileView : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    ASSERT_TRUE(f->Started());
    KavoFilesScreens_Install(*f);
    // The list screens have to be installed before the detail screen, which is given a reference
    // to them.
    fl = KavoFileListScreens_Install(*f);
    KavoFileDetailScreen_Install(*f, *fl);
    fo = KavoFileOpenerScreens_Install(*f);
    fv = KavoFileViewScreen_Install(*f);
    // The sender stands in for the connection: it keeps each message and reports success, so
    // nothing comes back until a test calls Reply.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(1000, 700);
    // Qt reports a child widget as visible only while its window is shown, so the isVisible checks
    // in the tests need this call.
    f->show();
    KavoMailRecord(true);
  }
  // Mail recording is switched by a free function and not held in the fixture, so it is turned off
  // here rather than ending with the form.
  void TearDown() override { KavoMailRecord(false); }
  TKavoTextViewer& V() { return *fv->Viewer; }
  void Reply(const QByteArray& b) { f->Session().MsgCtrl().UT_MsgCtrl_Check(b); }
  // Clears sent after the page change, so the message returned belongs to this click. Returns an
  // empty array when the click sent nothing, which a caller can notice by the size.
  QByteArray View(const QString& name) {
    f->Change_Page(25, 1);
    sent.clear();
    fv->FVF_RzComboBox_FileName->setEditText(name);
    fv->FVF_RzButton_Connect->click();
    return sent.isEmpty() ? QByteArray() : sent.last();
  }
  // A 306 block of one line: EDIT flag, length field, the line's bytes.
  static QByteArray Line(const QByteArray& req, const QByteArray& bytes, bool edit, bool first,
                         const QByteArray& length = {}) {
    // The block ends one byte after the line: 259 bytes before it, the line, then one more. A line
    // of 3 bytes gives 263. Byte 37 is 'T' on the first block of an answer and 'F' on the later
    // ones.
    QByteArray r = TKavoFakeServer::ReplyBlock(req, 259 + int(bytes.size()) + 1, 200, '0', '0');
    r[37] = first ? 'T' : 'F';
    r[242] = edit ? 'T' : 'F';
    r.replace(243, 11, "00000001000");
    // A length given by the caller replaces the true one, which lets a test send a field that
    // disagrees with the bytes behind it. Otherwise 3 bytes become "00003" at offsets 254 to 258.
    r.replace(254, 5, length.isEmpty() ? QByteArray::number(bytes.size()).rightJustified(5, '0') : length);
    r.replace(259, bytes.size(), bytes);
    return r;
  }
  // Closes an answer: '0', '2' where a line block has '0', '0', and no line of its own. It is the
  // first block as well when the file has no lines, hence the flag.
  static QByteArray End(const QByteArray& req, bool first) {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, 260, 200, '0', '2');
    r[37] = first ? 'T' : 'F';
    return r;
  }
  void Answer(const QByteArray& req, const QList<QByteArray>& lines, bool edit) {
    for (int i = 0; i < lines.size(); ++i) Reply(Line(req, lines[i], edit, i == 0));
    Reply(End(req, lines.isEmpty()));
  }
  // Picks the recorded requests of one code, held as six digits at offset 12: 301 is looked for as
  // "000301". Useful where one action may send more than one request.
  QList<QByteArray> Sent(int code) const {
    QList<QByteArray> r;
    for (const QByteArray& m : sent)
      if (m.mid(12, 6) == QByteArray::number(code).rightJustified(6, '0')) r << m;
    return r;
  }

  // Declared before the form, so it is destroyed after it: members go in reverse order.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  // These three point to what the install calls in SetUp returned; the fixture does not delete
  // them.
  TKavoFileListScreens* fl = nullptr;
  TKavoFileOpenerScreens* fo = nullptr;
  TKavoFileViewScreen* fv = nullptr;
  QList<QByteArray> sent;
};

// ------------------------------------------------------------ View File

TEST_F(FileView, AnEditFileShowsEveryLineInOrderWithTheCountWhileLoadingAndAtTheEnd) {
  const QByteArray req = View("data.sub.edit");
  // 200 bytes come before the name, 47 hold it padded with blanks, and the closing '<' is the last
  // byte, at 288.
  ASSERT_EQ(req.size(), 289);
  EXPECT_EQ(req.mid(12, 6), "000306");
  // The name goes as typed, with "$" in front.
  EXPECT_EQ(req.mid(200, 47), QByteArray("$data.sub.edit").leftJustified(47, ' '));
  EXPECT_EQ(req[288], '<');
  EXPECT_EQ(fv->FVF_RzComboBox_FileName->currentText(), "$data.sub.edit");
  QStringList want;
  QStringList counts;
  // 250 lines pass two full hundreds and stop between them, so the panel is read at 100 and 200
  // while loading and again at the end.
  for (int i = 0; i < 250; ++i) {
    // EDIT lines stay as they are, "<b>" and bytes above 126 too.
    const QByteArray line = i == 7 ? QByteArray("<b>bold?</b> \xE9t\xE9") : "line " + QByteArray::number(i + 1);
    want << QString::fromLatin1(line);
    Reply(Line(req, line, true, i == 0));
    if (i == 0) {
      // The grid stays hidden while lines arrive and is shown once the end block is in.
      EXPECT_FALSE(V().StringAlignGrid->isVisible());
    }
    if (i == 99 || i == 199) counts << V().Panel_Count->text();
  }
  EXPECT_FALSE(V().Button_Export->isEnabled());
  Reply(End(req, false));
  EXPECT_EQ(counts, (QStringList{"100 ", "200 "}));
  EXPECT_EQ(V().Panel_Count->text(), "250 ");
  EXPECT_TRUE(V().StringAlignGrid->isVisible());
  EXPECT_TRUE(V().Button_Export->isEnabled());
  // The grid keeps one empty row after the last line: 250 lines make 251 rows.
  EXPECT_EQ(V().StringAlignGrid->rowCount(), 251);
  EXPECT_EQ(V().Rows(), want + QStringList{QString()});
  EXPECT_EQ(f->CtrlOf("FVF").State, 0);
}

TEST_F(FileView, OtherFilesShowEveryUnprintableByteAsATildeUnlessMultiByteIsAllowed) {
  struct Case {
    QByteArray Bytes;
    bool Edit, Multi;
    QString Shown;
  };
  // The lengths are spelled out because a plain literal would stop at the NUL byte. In the second
  // case tab, CR, LF and 0x7f each become "~", while the fifth "~" is a real one in the data. The
  // EDIT case keeps its 0xC8 although multi-byte is off.
  const Case cases[] = {
      {QByteArray("AB\0C\xC8", 5), false, false, "AB~C~"},
      {QByteArray("\t\r\n\x7f~ ok", 8), false, false, "~~~~~ ok"},
      {QByteArray("AB\0C", 4), false, true, QString::fromLatin1("AB\0C", 4)},
      {QByteArray("<i>x</i>\xC8", 9), true, false, QString::fromLatin1("<i>x</i>\xC8")},
      // An 'F' where list replies mark a text-only block is a line's byte here.
      {QByteArray(22, 'a') + "F rest", false, false, QString(22, 'a') + "F rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown.toStdString());
    // The cases share one form, so the box is set each time; otherwise the choice of the case
    // before would carry over.
    V().RzCheckBox_Multi->setChecked(c.Multi);
    const QByteArray req = View("$DATA.SUB.BIN");
    Answer(req, {c.Bytes}, c.Edit);
    EXPECT_EQ(V().Rows(), (QStringList{c.Shown, QString()}));
  }
  // The edges of the printable range: 0x1f and 0x7f are replaced, the blank (0x20) and 0x7e stay.
  // The middle "~" of the result is thus the byte itself.
  EXPECT_EQ(UT_Format_BinaryFile(QByteArray("\x1f \x7e\x7f", 4)), "~ ~~");
}

TEST_F(FileView, ALengthFieldNeverReadsPastTheBlockAndABadOneGivesAnEmptyLine) {
  const QByteArray req = View("$DATA.SUB.BIN");
  // The field asks for 4096 bytes; the block holds 10 after the offset.
  Reply(Line(req, "0123456789", false, true, "04096"));
  EXPECT_TRUE(fv->FVF_Panel_Status->text().contains("cut")) << fv->FVF_Panel_Status->text().toStdString();
  // A field that is not a number gives an empty row instead of dropping the line, so the rows
  // after it keep their places. The next block shows the opposite case: a field of 3 over 6 bytes
  // shows just "abc".
  Reply(Line(req, "abc", false, false, "x0003"));
  Reply(Line(req, "abcdef", false, false, "00003"));
  Reply(End(req, false));
  // The block's own closing byte after the ten is not read.
  QStringList rows = V().Rows();
  ASSERT_EQ(rows.size(), 4);
  // The block is 259 + 10 + 1 = 270 bytes, so eleven follow the offset. The checks accept the ten
  // digits with at most one character more, and so hold the reader to the end of the block.
  EXPECT_EQ(rows[0].left(10), "0123456789");
  EXPECT_LE(rows[0].size(), 11);
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "abc");

  struct Case {
    int Block;
    QByteArray Field;
    int Len;
    bool Cut;
  };
  // The length is the smallest of the field, 4096 and the bytes left after offset 259. A 300-byte
  // block has 300 - 259 = 41 left, so "00041" just fits and is not cut; a 259-byte block has none
  // left. A negative field counts as 0 and is not a cut.
  for (const Case& c : {Case{259 + 4096 + 500, "09999", 4096, true}, Case{259, "00010", 0, true},
                        Case{100, "00010", 0, true}, Case{300, "00041", 41, false}, Case{300, "-0001", 0, false}}) {
    QByteArray b(c.Block, 'x');
    if (b.size() >= 259) b.replace(254, 5, c.Field);
    bool cut = false;
    EXPECT_EQ(KavoViewFileLine(b, &cut).size(), c.Len) << c.Block << " " << c.Field.toStdString();
    // The 100-byte block ends before the length field, so no cut is expected there although its
    // row in the table says true.
    EXPECT_EQ(cut, c.Cut && b.size() >= 259) << c.Block;
  }
}

TEST_F(FileView, TheServersRefusalShowsInTheStatusPanelWithNoLines) {
  const QByteArray req = View("$DATA.SUB.EDIT");
  // A refusal has the status digits of an end block, but with '2' at byte 44 and an 80-character
  // text at 113. It is the first and last block of the answer.
  QByteArray err = TKavoFakeServer::ReplyBlock(req, 260, 200, '0', '2');
  err[37] = 'T';
  err[44] = '2';
  err.replace(113, 80, QByteArray("<b>User not logged on</b>").leftJustified(80, ' '));
  Reply(err);
  EXPECT_TRUE(fv->FVF_Panel_Status->text().contains("<b>User not logged on</b>"))
      << fv->FVF_Panel_Status->text().toStdString();
  // Plain text format makes the label show the server's text literally; as rich text the tags
  // would vanish and the words turn bold.
  EXPECT_EQ(fv->FVF_Panel_Status->textFormat(), Qt::PlainText);
  EXPECT_FALSE(V().HasLines());
  EXPECT_EQ(f->CtrlOf("FVF").State, 0);
}

TEST_F(FileView, SearchMarksMatchesInAnyCaseAndStepsBetweenThem) {
  const QByteArray req = View("$DATA.SUB.EDIT");
  QList<QByteArray> lines;
  // i % 20 == 5 puts the matches at rows 5, 25 and 45, far enough apart for each step to move the
  // top row.
  for (int i = 0; i < 60; ++i) lines << (i % 20 == 5 ? "Found NEEDLE " + QByteArray::number(i) : "hay");
  Answer(req, lines, true);
  EXPECT_FALSE(V().Button_Search->isEnabled());
  // Blanks around the word and its lower case must not matter: "  needle " finds "NEEDLE".
  V().Edit_Search->setText("  needle ");
  EXPECT_TRUE(V().Button_Search->isEnabled());
  V().Button_Search->click();
  EXPECT_EQ(V().Panel_Found->text(), "3");
  EXPECT_EQ(V().TopRow(), 5);
  EXPECT_TRUE(V().Marked(25));
  EXPECT_FALSE(V().Marked(24));
  EXPECT_TRUE(V().StringAlignGrid->item(45, 0)->font().bold());
  V().BitBtn_Forward->click();
  EXPECT_EQ(V().TopRow(), 25);
  V().BitBtn_Forward->click();
  EXPECT_EQ(V().TopRow(), 45);
  V().BitBtn_Forward->click();  // no match after the last
  EXPECT_EQ(V().TopRow(), 45);
  V().BitBtn_Previous->click();
  EXPECT_EQ(V().TopRow(), 25);
  // Two clicks from row 25: the first goes to 5, the second has no earlier match and stays.
  V().BitBtn_Previous->click();
  V().BitBtn_Previous->click();
  EXPECT_EQ(V().TopRow(), 5);
  // A search without a match also undoes the one before: the marks go and the view returns to the
  // top.
  V().Edit_Search->setText("absent");
  V().Button_Search->click();
  EXPECT_EQ(V().Panel_Found->text(), "0");
  EXPECT_EQ(V().TopRow(), 0);
  EXPECT_FALSE(V().Marked(5));
  // Searches again so that there are marks and a count for the clear button to remove.
  V().Edit_Search->setText("needle");
  V().Button_Search->click();
  V().BitBtn_SearchClear->click();
  EXPECT_FALSE(V().Marked(5));
  EXPECT_TRUE(V().Edit_Search->text().isEmpty());
  EXPECT_TRUE(V().Panel_Found->text().isEmpty());
  EXPECT_FALSE(V().BitBtn_Forward->isEnabled());
}

TEST_F(FileView, FontStaysBetweenEightAndSixteenPoints) {
  Answer(View("$DATA.SUB.EDIT"), {"one", "two"}, true);
  // Only 8 steps lie between the two limits, so 20 clicks reach the end from any size within them.
  for (int i = 0; i < 20; ++i) V().Button_BiggerClick();
  EXPECT_EQ(V().FontSize(), 16);
  const int rows16 = V().StringAlignGrid->verticalHeader()->defaultSectionSize();
  // A click at the limit must leave the row height alone too, or the rows would keep growing
  // around a font that no longer does.
  V().Button_BiggerClick();
  EXPECT_EQ(V().StringAlignGrid->verticalHeader()->defaultSectionSize(), rows16);
  for (int i = 0; i < 20; ++i) V().Button_SmallerClick();
  EXPECT_EQ(V().FontSize(), 8);
  // The row height follows the font by one pixel a point: from 16 down to 8 points it loses 8.
  EXPECT_EQ(V().StringAlignGrid->verticalHeader()->defaultSectionSize(), rows16 - 8);
}

TEST_F(FileView, CopyExportPrintAndMailCarryTheSameLines) {
  const QList<QByteArray> lines = {"a & b", "what? x=1", "100% #2", "  indented", "trailing   "};
  Answer(View("$DATA.SUB.EDIT"), lines, true);
  QStringList rows;
  for (const QByteArray& l : lines) rows << QString::fromLatin1(l);
  // Copy without a selection: every row, the last empty one too.
  V().PopupItem_CopytoClipboardClick();
  // The first CR LF ends the fifth line, the second is the empty last row's own.
  EXPECT_EQ(QApplication::clipboard()->text(), rows.join("\r\n") + "\r\n\r\n");
  V().StringAlignGrid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 0), true);
  V().PopupItem_CopytoClipboardClick();
  EXPECT_EQ(QApplication::clipboard()->text(), rows[1] + "\r\n" + rows[2] + "\r\n");
  // Copying drops the selection, so a later copy takes the whole grid again.
  EXPECT_TRUE(V().StringAlignGrid->selectedRanges().isEmpty());

  // Export to the file the dialog names.
  QTemporaryDir dir;
  QString proposed;
  // Replaces the save dialog. The name returned has no extension, and the file is read back as
  // out.TXT, so the viewer has to add it.
  V().AskSaveFileName = [&](const QString& title, const QString& p, const QString&, const QString&) {
    EXPECT_EQ(title, "Save to what FileName?");
    proposed = p;
    return dir.path() + "/out";
  };
  V().Button_ExportFileClick();
  EXPECT_EQ(proposed, "KAVO File $DATA.SUB.EDIT");
  EXPECT_EQ(QString::fromLatin1(KavoHome::Read(dir.path() + "/out.TXT")), rows.join("\r\n") + "\r\n\r\n");

  // Mail: the lines without trailing blanks, parsed back from the URL.
  V().Button_EMailClick();
  ASSERT_EQ(KavoMailsSent().size(), 1);
  const QUrl url = KavoMailsSent().first();
  QStringList mailed = rows;
  // Mail strips trailing blanks but keeps leading ones: "  indented" stays as it is. The body ends
  // with one CR LF, since the empty last row is not mailed.
  mailed[4] = "trailing";
  EXPECT_EQ(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded), mailed.join("\r\n") + "\r\n");
  // An unescaped "&" in the first line would split the body into two query items; a single item
  // shows it was encoded.
  EXPECT_EQ(QUrlQuery(url).queryItems().size(), 1);

  // Print to PDF: a line of one blank, then the lines.
  const QString pdf = dir.path() + "/out.pdf";
  int asked = 0;
  // Replaces the printer dialog. Landscape has to be set before the dialog is asked; returning
  // true lets the printing go on, here into a PDF file.
  V().AskPrinter = [&](QPrinter& p) {
    ++asked;
    EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  };
  V().Button_PrintClick();
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(QFile::exists(pdf));
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  // The skip comes last, so the copy, export, mail and printer checks above have already run.
  if (tool.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  QProcess p;
  p.start(tool, {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(10000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  int at = 0;
  for (const QString& l : mailed) {
    const int i = int(text.indexOf(l.trimmed(), at));
    EXPECT_GE(i, at) << l.toStdString();
    // A line that is not found gives -1; the larger value keeps the search position, so the
    // following lines are still checked in order.
    at = std::max(at, i);
  }
}

TEST_F(FileView, AnEmptyFileAfterAnotherEndsEmptyAndPrintAndMailDoNothing) {
  Answer(View("$DATA.SUB.EDIT"), {"one"}, true);
  // With no lines the end block is the whole answer, and it must still remove the line of the file
  // before.
  Answer(View("$DATA.SUB.EMPTY"), {}, true);
  EXPECT_EQ(V().Panel_Count->text(), "0 ");
  EXPECT_EQ(V().Rows(), QStringList{QString()});
  int asked = 0;
  // Would agree to print if asked, so a count of 0 shows that the viewer stopped before reaching
  // the dialog.
  V().AskPrinter = [&](QPrinter&) { return ++asked > 0; };
  V().Button_PrintClick();
  V().Button_EMailClick();
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(KavoMailsSent().isEmpty());
}

// ------------------------------------------------------------ File Opener

TEST_F(FileView, OpenerRequestAndTheRowsPopupNameTheProcessOrItsCpuPin) {
  f->Change_Page(23, 1);
  TKavoListScreen* s = fo->FO;
  s->RzComboBox_Name->setEditText("*");
  sent.clear();
  s->RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray req = sent.last();
  EXPECT_EQ(req.mid(12, 6), "000317");
  EXPECT_EQ(req.size(), 290);
  EXPECT_EQ(req[200], '0');
  EXPECT_EQ(req.mid(201, 47), QByteArray("$*").leftJustified(47, ' '));
  EXPECT_EQ(req[248], 'T');
  EXPECT_EQ(req[289], '<');
  EXPECT_EQ(s->RzComboBox_Name->currentText(), "$*");
  // One open in a 516-byte block: file name at 201, process name at 280, two digits of CPU at 297
  // and five of PIN at 299, program at 377.
  auto row = [&](const QByteArray& name, const QByteArray& pname, bool first) {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, 516, 200, '0', '0');
    r[37] = first ? 'T' : 'F';
    r.replace(201, 47, name.leftJustified(47, ' '));
    r.replace(280, 17, pname.leftJustified(17, ' '));
    r.replace(297, 2, "03");
    r.replace(299, 5, "01234");
    r.replace(377, 47, QByteArray("$SYSTEM.SYSTEM.TEDIT").leftJustified(47, ' '));
    return r;
  };
  Reply(row("$DATA.SUB.A", "$EDT1", true));
  // The second row has a blank process name, so its menu has to fall back to the CPU and PIN.
  Reply(row("$DATA.SUB.B", "", false));
  QByteArray end = TKavoFakeServer::ReplyBlock(req, 516, 200, '0', '2');
  end[37] = 'F';
  Reply(end);
  EXPECT_EQ(s->CellText(1, 0), "$DATA.SUB.A");
  const int b = s->CellText(1, 0) == "$DATA.SUB.B" ? 1 : 2;
  const QString cpupin = s->CellText(b, 3);
  ASSERT_FALSE(cpupin.isEmpty());
  s->OnCellPress(Qt::RightButton, 0, b);
  EXPECT_EQ(fo->FO_PopupItem_ProcessEntityScreen->text(), cpupin + " - View Process Entity");
  EXPECT_EQ(fo->FO_PopupItem_FileDetailScreen->text(), "$DATA.SUB.B - View File Detail");
  EXPECT_EQ(fo->FO_PopupItem_DisplayAll->title(), cpupin + " - Display all processes with the same");
  s->PopupMenu->hide();
  // A press on the empty UserId cell goes nowhere.
  const int page = f->G_Current_Page;
  s->KavoGridGridMouseDown(Qt::LeftButton, -1, -1);
  EXPECT_EQ(f->G_Current_Page, page);
}

// ------------------------------------------------------------ Cache

TEST(FileCache, HeaderHeightInUseKBytesAndTheShrinkingFontStopAtTheirRules) {
  // Heights go in steps of the dots per inch, each upper bound included: 96 still gives 45, 96.5
  // already 60.
  EXPECT_EQ(KavoCacheHeaderHeight(72), 45);
  EXPECT_EQ(KavoCacheHeaderHeight(96), 45);
  EXPECT_EQ(KavoCacheHeaderHeight(96.5), 60);
  EXPECT_EQ(KavoCacheHeaderHeight(144), 60);
  // The counts are of blocks of 512, 1024, 2048 and 4096 bytes: 1000 x 0.5 + 10 x 1 + 0 x 2 + 2 x
  // 4 = 518 KB. Commas are ignored, and below a text without a number counts as 0, leaving 1 x 4.
  EXPECT_DOUBLE_EQ(KavoCacheInUseKBytes("1,000", "10", "0", "2"), 518.0);
  EXPECT_DOUBLE_EQ(KavoCacheInUseKBytes("x", " ", ",", "1%"), 4.0);
}

TEST_F(FileView, TheCacheGridItsDetailPanelAndTheJumpToFilesOfOneBlockSize) {
  f->Change_Page(26, 1);
  TKavoListScreen* s = fo->FC;
  sent.clear();
  s->RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray req = sent.last();
  EXPECT_EQ(req.mid(12, 6), "000318");
  // The box shows the pattern with a blank in front, but the request carries it without.
  EXPECT_EQ(req.mid(201, 47), QByteArray("$*").leftJustified(47, ' '));
  EXPECT_EQ(req[248], ' ');
  EXPECT_EQ(s->RzComboBox_Name->currentText(), " $*");
  // Thirty characters are too wide for the detail panel's heading at its full size, which forces
  // the smaller font checked below.
  const QByteArray volume = "$A-VOLUME-NAME-OF-THIRTY-CHARS";
  QByteArray r = TKavoFakeServer::ReplyBlock(req, 1208, 200, '0', '0');
  r[37] = 'T';
  r.replace(201, 47, volume.leftJustified(47, ' '));
  r.replace(248, 20, "20261216120000000000");
  r.replace(268, 20, QByteArray(20, ' '));
  r.replace(288, 13, "3 01:02:03   ");
  r.replace(301, 19, QByteArray("8192").rightJustified(19, '0'));
  const int in_use[4] = {1000, 10, 0, 2};
  for (int b = 0; b < 4; ++b) {
    // Each block size has its own group of figures, 206 bytes apart: 350, 556, 762 and 968. The
    // blocks in use stand 38 bytes into a group.
    const int base = 350 + 206 * b;
    r.replace(base, 19, QByteArray::number(100 + b).rightJustified(19, '0'));
    r.replace(base + 38, 19, QByteArray::number(in_use[b]).rightJustified(19, '0'));
    r.replace(base + 57, 5, QByteArray::number(10 + b).rightJustified(5, '0'));
  }
  Reply(r);
  QByteArray end = TKavoFakeServer::ReplyBlock(req, 1208, 200, '0', '2');
  end[37] = 'F';
  Reply(end);
  TFrKavoGrid* g = s->Grid();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Grid->ColCount(), 62);
  EXPECT_EQ(s->CellText(1, 0), QString(volume));
  EXPECT_TRUE(s->CellText(1, 2).isEmpty());  // a stamp that begins with a blank
  // A clear sets the header row for the offscreen screen's 96 dots per inch.
  s->Clear_Screen();
  EXPECT_EQ(g->Grid->RowHeights(0), 45);
  sent.clear();
  s->RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  // The same answer to the new request slot.
  Reply(r.replace(45, 20, sent.last().mid(45, 20)));
  // The blocks were built from the first request, so bytes 45 to 64 are taken over from the second
  // one, in the end block as in the record.
  Reply(end.replace(45, 20, sent.last().mid(45, 20)));
  fo->Show_Cache_Detail(1);
  ASSERT_TRUE(fo->FC_RzPanel_Cache->isVisible());
  EXPECT_EQ(fo->FCD_RzPanel_InUse->text(), "518.0 KB");
  EXPECT_LT(fo->FCD_RzPanel_Volume->font().pointSize(), 16);
  EXPECT_GE(fo->FCD_RzPanel_Volume->font().pointSize(), 6);
  EXPECT_EQ(fo->FCD_StringAlignGrid->item(0, 3)->text(), "2048");
  EXPECT_EQ(fo->FCD_StringAlignGrid->item(1, 0)->text(), "Blocks Requested");
  // Percent signs belong to some rows only: row 4 has one, row 3 does not.
  EXPECT_TRUE(fo->FCD_StringAlignGrid->item(4, 1)->text().endsWith("%"));
  EXPECT_FALSE(fo->FCD_StringAlignGrid->item(3, 1)->text().endsWith("%"));
  // A text that never fits stops at the floor.
  EXPECT_EQ(KavoFitFontSize("DejaVu Sans", true, QString(200, 'W'), 10, 10), 6);
  fo->FCD_RzButton_ClipBoardClick();
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());

  // The header "2048": the volume's files, filtered to that block length.
  sent.clear();
  fo->FCD_StringAlignGridMouseDown(3);
  EXPECT_EQ(f->G_Current_Page, 22);
  const QList<QByteArray> ff = Sent(301);
  ASSERT_EQ(ff.size(), 1);
  EXPECT_EQ(ff[0].mid(265, 47).trimmed(), volume);
  TFrKavoGrid* files = f->Views().Frame("FF");
  ASSERT_TRUE(files);
  // The same value as minimum and maximum makes the range filter an exact match.
  EXPECT_EQ(files->Filter_RzEdit_Nbr_Min->text(), "2048");
  EXPECT_EQ(files->Filter_RzEdit_Nbr_Max->text(), "2048");
  auto file = [&](const QByteArray& name, const QByteArray& len, bool first) {
    QByteArray x = TKavoFakeServer::ReplyBlock(ff[0], 2954, 200, '0', '0');
    x[37] = first ? 'T' : 'F';
    x.replace(201, 47, name.leftJustified(47, ' '));
    x.replace(408, 10, len.rightJustified(10, '0'));
    return x;
  };
  Reply(file("$V.S.F2048", "2048", true));
  // The server's answer holds both lengths; hiding this one is the work of the grid's filter.
  Reply(file("$V.S.F4096", "4096", false));
  QByteArray fend = TKavoFakeServer::ReplyBlock(ff[0], 2954, 200, '0', '2');
  fend[37] = 'F';
  Reply(fend);
  QStringList shown;
  for (int row = files->Grid->FixedRows(); row < files->Grid->RowCount(); ++row)
    if (!files->Grid->Cells(files->Grid->OrigCol(2), row).trimmed().isEmpty())
      shown << files->Grid->Cells(files->Grid->OrigCol(2), row).trimmed();
  EXPECT_EQ(shown, QStringList{"$V.S.F2048"});
}

TEST_F(FileView, ACacheAnswerWithoutRecordsShowsNoneFound) {
  f->Change_Page(26, 1);
  sent.clear();
  fo->FC->RzButton_Connect->click();
  ASSERT_EQ(sent.size(), 1);
  QByteArray end = TKavoFakeServer::ReplyBlock(sent.last(), 1208, 200, '0', '2');
  // No record came before, so the end block is also the first.
  end[37] = 'T';
  Reply(end);
  EXPECT_EQ(f->Views().Rec_Count("FC"), 0);
  // The message is read from two panels, joined here with one blank.
  EXPECT_EQ(fo->FC->Grid()->RzPanel_Display->text().trimmed() + " " + fo->FC->Grid()->RzPanel_Count->text().trimmed(),
            "None Found");
}

}  // namespace
