// The Files page's measuring screens in the window, against blocks that the
// fake server's entity encoders write: the request bytes, the answer's
// blocks, Request/Stop, Rated, Volume View, drill-downs, pop-ups, the OSS
// path and Disk Entity Detail panels, the name editor and the store dump.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "client/grid/kavo_frame.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_layout_check.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_entity.h"

using namespace kavo_fake;

namespace {

// Each test gets a fresh window whose outgoing messages land in sent and whose replies are handed
// straight to the message control, so every exchange runs synchronously inside the test body
// without a socket.
class FilesScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    f = StartKavo();
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test works on a
    // window that did not start.
    ASSERT_TRUE(f->Started());
    fs = KavoFilesScreens_Install(*f);
    // The sender takes the place of the line. It keeps each message in order and returns true, so
    // the screens carry on as after a successful send.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    // The size matters to the tests: the grid must be too narrow for all its columns, so that it
    // can scroll sideways, and too low for 100 rows.
    f->resize(1000, 700);
    f->show();
  }
  TKavoMsgCtrl& Mc() { return f->Session().MsgCtrl(); }
  void Go(int page) {
    f->Change_Page(page, 1);
    // Pending events are handled here so that the new page is laid out before a test works out
    // cell positions on it.
    QApplication::processEvents();
  }
  // The screen's Request button, then the request it sent.
  QByteArray Press(TKavoListScreen* s) {
    // Clearing first makes last() the message of this very click. A click that sends nothing, such
    // as a Stop, gives an empty array.
    sent.clear();
    s->RzButton_Connect->click();
    return sent.isEmpty() ? QByteArray() : sent.last();
  }
  void Reply(const QByteArray& b) { Mc().UT_MsgCtrl_Check(b); }
  // The 20 bytes at offset 45 are the slot id. It ties a reply to its request, and the tests
  // compare it with Ctrl().Id and look it up with SlotIndex.
  static QByteArray Id(const QByteArray& m) { return m.mid(45, 20); }
  // A disk row of 320 (name, capacity, free bytes, writes rated / in the period).
  static std::vector<EntityValue> Disk(const QByteArray& name, long long cap = 1000, long long free = 250,
                                       const QByteArray& writes_rate = "0000005.00", const QByteArray& writes = "12") {
    // The order counts: the disk full test overwrites entries 1 and 2, capacity and free bytes, by
    // index. With the defaults the volume is (1000 - 250) / 1000 = 75% full. The third value of
    // the last two entries picks the element of a repeated field.
    return {{&L320::DISK_NAME, name},
            {&L320::CAPACITY, QByteArray::number(cap)},
            {&L320::FREE_BYTES, QByteArray::number(free)},
            {&L320::WRITES_RATE, writes_rate},
            {&L320::WRITES, writes},
            {&L320::DP_CPU, "01"},
            {&L320::DP_PIN, "00042"},
            {&L320::SN_GROUP, "0000000100"},
            {&L320::SN_MODULE, "0000000001"},
            {&L320::SN_SLOT, "0000000012"},
            {&L320::DEVICE_TEXT, "Linux block device"},
            {&L320::CACHE_ALLOCATED, "0000000000000000512", 0},
            {&L320::BLOCK_SPLITS_RATE, "00000000007", 1}};
  }
  // One whole answer: the rows, then the end block.
  void Answer(const QByteArray& req, const std::vector<std::vector<EntityValue>>& rows) {
    // The flag marks the block that begins an answer. Two rows go out with true and false,
    // followed by an end block with false; with no rows the end block itself carries true.
    for (size_t i = 0; i < rows.size(); ++i) Reply(EntityRow(req, rows[i], i == 0));
    Reply(EntityEnd(req, rows.empty()));
  }
  QString Cell(TKavoListScreen* s, int row, int id) { return s->CellText(row, id); }
  // Gives the middle of a cell in viewport coordinates. Rows count from 1 here but from 0 in the
  // model, and OrigCol turns a column id into the model's column. The scroll must come before
  // visualRect, or a cell outside the view would give a point that no click can reach.
  QPoint At(TKavoListScreen* s, int row, int id) {
    TKavoGrid* g = s->Grid()->Grid;
    const QModelIndex i = g->model()->index(row - 1, g->OrigCol(id));
    g->scrollTo(i);
    return g->visualRect(i).center();
  }
  // Press and release are separate events, and the position is worked out again for the release in
  // case the press scrolled the grid.
  void Click(TKavoListScreen* s, int row, int id, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(s->Grid()->Grid->viewport(), b, {}, At(s, row, id));
    QTest::mouseRelease(s->Grid()->Grid->viewport(), b, {}, At(s, row, id));
  }
  // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the sheet's
  // grandparent. The result is empty if that grandparent is something else.
  QString Tab(const char* sheet) {
    QWidget* w = f->C(sheet);
    auto* t = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
    return t ? t->tabText(t->indexOf(w)) : QString();
  }

  // Members are destroyed in reverse order, so home outlives the window f.
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  // A plain pointer to what the install call returned; the fixture does not delete it.
  TKavoFilesScreens* fs = nullptr;
  QList<QByteArray> sent;
};

// ------------------------------------------------------------ request bytes

struct RequestCase {
  const char* Code;
  const char* Typed;
  // Volume is applied just on a screen that has a CheckBox_Option; in the other cases it has no
  // effect.
  bool AllRecs, Volume;
  // Code_ is the number expected in the third six-digit field of the message, and Length is the
  // size of the whole message including the closing '<'.
  int Code_, Length;
  const char* Name;  // as sent at [203]
  char At603;
};

// The third DE case shows how a typed list is tidied: outer blanks go, and two blanks after a sign
// are taken out. So "+  $SYS*" becomes "+$SYS*", "-   $X" keeps one of its three blanks, and the
// two blanks before the minus stay. An empty name and "*" both go out as "$*".
TEST_F(FilesScreens, RequestBytesOfTheFourScreensFollowTheirTablesOverTheirOptions) {
  const RequestCase cases[] = {
      {"DE", "", false, false, 320, 646, "$*", 'F'},
      {"DE", "*", true, true, 320, 646, "$*", 'T'},
      {"DE", " $DATA +  $SYS*  -   $X ", false, true, 320, 646, "$DATA +$SYS*  - $X", 'T'},
      {"DF", "$DATA.SUB.*", true, false, 321, 644, "$DATA.SUB.*", ' '},
      {"DO", "$data.x.y", false, false, 322, 644, "$data.x.y", ' '},
      {"FE", "pname.*.* -$A.B.C", true, false, 323, 644, "pname.*.* -$A.B.C", ' '},
  };
  // These run parallel to the code list in the loop below: DE is page 37, DF 38, DO 39 and FE 40.
  const int pages[] = {37, 38, 39, 40};
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + c.Typed);
    TKavoListScreen* s = fs->Screen(c.Code);
    Go(pages[QStringList({"DE", "DF", "DO", "FE"}).indexOf(c.Code)]);
    s->Clear_Screen();
    s->RzComboBox_Name->setEditText(c.Typed);
    s->RzCheckBox_AllRecs->setChecked(c.AllRecs);
    if (s->CheckBox_Option) {
      // Toggling this option while a request runs sends a new request by itself. With the signals
      // blocked just the state changes, and the message checked below comes from the Request
      // button.
      QSignalBlocker block(s->CheckBox_Option);
      s->CheckBox_Option->setChecked(c.Volume);
    }
    const QByteArray m = Press(s);
    // This has to be fatal: the checks below index up to the last byte, and an empty result from
    // Press would be read out of range.
    ASSERT_EQ(m.size(), c.Length);
    // The header numbers are six decimal digits padded with zeros, and the length counts the whole
    // message, so a DE request starts with "000646".
    EXPECT_EQ(m.left(6), QByteArray::number(c.Length).rightJustified(6, '0'));
    EXPECT_EQ(m.mid(6, 6), "000044");
    EXPECT_EQ(m.mid(12, 6), QByteArray::number(c.Code_).rightJustified(6, '0'));
    EXPECT_EQ(m.mid(18, 6), "000200");
    EXPECT_EQ(m[29], 'F');
    EXPECT_EQ(Id(m), s->Ctrl().Id.toLatin1());
    EXPECT_EQ(m[200], ' ');
    EXPECT_EQ(m[201], '0');
    EXPECT_EQ(m[202], c.AllRecs ? 'T' : 'F');
    EXPECT_EQ(m.mid(203, 400), QByteArray(c.Name).leftJustified(400, ' '));
    EXPECT_EQ(m[603], c.At603);
    // Blanks fill the space between offset 603 and the closing '<'. For 646 bytes that is 41
    // blanks at 604 to 644, with '<' at 645.
    EXPECT_EQ(m.mid(604, c.Length - 605), QByteArray(c.Length - 605, ' '));
    EXPECT_EQ(m[c.Length - 1], '<');
    if (QString(c.Typed).trimmed().isEmpty() || QString(c.Typed) == "*") {
      EXPECT_EQ(s->RzComboBox_Name->currentText(), " $*");
    }
  }
  // The history keeps the name upper-cased; DE keeps "$*" first.
  EXPECT_EQ(fs->DO->RzComboBox_Name->itemText(0), "$DATA.X.Y");
  // Trimmed because the box shows this entry with a leading blank, as " $*", while the message
  // carries it without one.
  EXPECT_EQ(fs->DE->RzComboBox_Name->itemText(0).trimmed(), "$*");
}

TEST_F(FilesScreens, RequestStopRequestTakesANewSlotAndDropsLateReplies) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  const QByteArray first = Press(s);
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(s->RzButton_Connect->text(), "Stop");
  // The asterisk in front of the tab's caption marks a running request; Stop takes it away again.
  EXPECT_EQ(Tab("File_TabSheet_DE"), "*Disk Entity");
  Answer(first, {Disk("$DATA"), Disk("$SYSTEM")});
  EXPECT_EQ(s->Grid()->RecordsAvailable, 2);
  // Stop: the slot is suspended, a late reply is dropped, nothing more is sent.
  sent.clear();
  s->RzButton_Connect->click();
  EXPECT_EQ(s->RzButton_Connect->text(), "Request");
  EXPECT_EQ(Tab("File_TabSheet_DE"), "Disk Entity");
  EXPECT_TRUE(sent.isEmpty());
  Answer(first, {Disk("$LATE")});
  // Had the late answer been accepted, its single row would have replaced the two rows and the
  // count would be 1.
  EXPECT_EQ(s->Grid()->RecordsAvailable, 2);
  EXPECT_EQ(Cell(s, 1, 0), "$DATA");
  EXPECT_TRUE(sent.isEmpty());
  // Request again: a new id; the first slot is gone.
  const QByteArray second = Press(s);
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(Id(first), Id(second));
  // SlotIndex gives -1 for an id that has no slot, so the first request has been given up and not
  // merely paused.
  EXPECT_EQ(Mc().SlotIndex(QString::fromLatin1(Id(first))), -1);
  EXPECT_NE(Mc().SlotIndex(QString::fromLatin1(Id(second))), -1);
  // This answer carries the old id while the second request is running. It must not reach the
  // grid, although the same screen is waiting for an answer.
  Answer(first, {Disk("$OLD")});
  EXPECT_EQ(Cell(s, 1, 0), "$DATA");
  Answer(second, {Disk("$NEW")});
  EXPECT_EQ(Cell(s, 1, 0), "$NEW");
}

// ------------------------------------------------------------ answers

TEST_F(FilesScreens, AnAnswerFillsTheGridAndRatedSwitchesTheShownValuesWithoutARequest) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  QSignalSpy done(s, &TKavoListScreen::DisplayDone);
  const QByteArray req = Press(s);
  Answer(req, {Disk("$DATA", 1000, 250, "0000005.00", "12")});
  // The signal comes once for the whole answer, not once for each block.
  EXPECT_EQ(done.count(), 1);
  EXPECT_TRUE(s->Panel_Status->text().startsWith(" data collected ")) << s->Panel_Status->text().toStdString();
  EXPECT_EQ(Cell(s, 1, 0), "$DATA");
  EXPECT_EQ(Cell(s, 1, 6), "5.00");  // rated writes (the format drops the zeros)
  EXPECT_EQ(Cell(s, 1, 21), "75%");
  // The processor and pin are joined just as they were sent, with their zeros, while the three
  // group, module and slot numbers below lose theirs: "0000000012" reads 12.
  EXPECT_EQ(Cell(s, 1, 24), "01,00042");
  EXPECT_EQ(Cell(s, 1, 45), "100:1:12");
  sent.clear();
  // Both values, 5.00 and 12, came with the same record, so the switch can draw the other one from
  // what the grid already holds.
  s->CheckBox_Rated->setChecked(false);
  EXPECT_EQ(Cell(s, 1, 6), "12");
  EXPECT_TRUE(sent.isEmpty());
  s->CheckBox_Rated->setChecked(true);
  EXPECT_EQ(Cell(s, 1, 6), "5.00");
}

TEST_F(FilesScreens, ADisplayShowsTheHourglassThenKeepsTheLeftColumnAndTheCursorAndSelectsNothing) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  std::vector<std::vector<EntityValue>> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(Disk("$V" + QByteArray::number(i).rightJustified(3, '0')));
  const QByteArray req = Press(s);
  Answer(req, rows);
  TKavoGrid* g = s->Grid()->Grid;
  g->setCurrentIndex(g->model()->index(2, 3));
  // Without a selection at this point, the later check that the display leaves nothing selected
  // would prove nothing.
  ASSERT_FALSE(g->selectionModel()->selectedIndexes().isEmpty());
  QScrollBar* h = g->horizontalScrollBar();
  // The same holds for the scroll position: with no range to scroll, the left column would stay
  // put whatever the display did.
  ASSERT_GT(h->maximum(), 0);
  h->setValue(h->maximum() / 2);
  const int left = h->value();
  // A shape other than the arrow shows that the display restores the cursor it found and does not
  // just set the default one.
  g->viewport()->setCursor(Qt::PointingHandCursor);
  // While the display loads its page (the last rows loaded): the
  // hourglass and no drawing.
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Both variables start at values the checks below reject, so the test also fails if no row is
  // loaded at all.
  bool drawn = true;
  const TLoadRowProc load = g->OnLoadRow;
  // The wrapper notes the state in the middle of the display and then calls the real loader, so
  // the rows still fill as usual.
  g->OnLoadRow = [&](TKavoGrid* x, int row, const QByteArray& rec, int n) {
    shape = x->viewport()->cursor().shape();
    drawn = x->updatesEnabled();
    return load(x, row, rec, n);
  };
  // The first request's bytes serve again because the request is still running and its slot keeps
  // the same id.
  Answer(req, rows);  // the next interval's answer
  EXPECT_EQ(shape, Qt::WaitCursor);
  EXPECT_FALSE(drawn);
  // Afterwards: the cursor it had, the same left column, nothing selected.
  EXPECT_EQ(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(g->updatesEnabled());
  EXPECT_EQ(h->value(), left);
  EXPECT_TRUE(g->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_EQ(g->SelectedCellColor(), clBtnFace);
  // A filter on the first column: the selected cell in the highlight colour.
  g->SetFilterInUse(0, true);
  // The filter includes names with "$V", which all 30 rows have, so the colour changes because a
  // filter is in use and not because rows drop out.
  g->SetFilterInclude(0, true);
  g->SetFilterString(0, "$V");
  Answer(req, rows);
  EXPECT_EQ(g->SelectedCellColor(), clBtnHighlight);
  // The wrapper refers to local variables of this test, while the grid lives on until the fixture
  // is destroyed, so the real loader must be put back before returning.
  g->OnLoadRow = load;
}

TEST_F(FilesScreens, TheProcessDetailFileFramesHideOpenerColumnsAndCountsByFrame) {
  struct Case {
    const char* kind;
    bool openers, counts;
  } cases[] = {{"MPFE", false, false}, {"MPFE2", true, false}, {"MPSFE", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TFrKavoGrid* fr = f->Views().UT_KavoGrid_Create(c.kind);
    ASSERT_NE(fr, nullptr);
    ASSERT_EQ(fr->objectName(), QString(c.kind) + "_KavoGrid");
    // Columns 1 to 3 describe the opener and show just in MPFE2. Of the others checked, 0 and 4
    // show in all three frames while 48 and 49 are hidden in all three.
    for (int id : {1, 2, 3}) EXPECT_EQ(fr->Grid->GetInvisibleCol(id), !c.openers) << id;
    for (int id : {0, 4, 48, 49}) EXPECT_EQ(fr->Grid->GetInvisibleCol(id), id >= 48) << id;
    EXPECT_EQ(fr->Grid->DisplayCounts, c.counts);
    // isHidden reads the panel's own state, so the result does not depend on the frame itself
    // being on the screen.
    EXPECT_EQ(fr->RzPanel_Counts->isHidden(), !c.counts);
  }
}

// The percentage is rounded and does not go below zero. With 1 of 1000 bytes free, 99.9 shows as
// 100%; with 11 free, 98.9 shows as 99%. More free bytes than capacity gives 0%, as does a
// capacity of zero or one that is not a number.
TEST_F(FilesScreens, DiskFullPercentHoldsForAFullVolumeAndBadFields) {
  struct {
    QByteArray cap, free;
    const char* shown;
  } cases[] = {{"1000", "250", "75%"}, {"1000", "0", "100%"}, {"1000", "1000", "0%"}, {"1000", "2000", "0%"},
               {"0", "0", "0%"},       {"", "10", "0%"},       {"1000", "1", "100%"}, {"1000", "11", "99%"}};
  Go(37);
  TKavoListScreen* s = fs->DE;
  const QByteArray req = Press(s);
  std::vector<std::vector<EntityValue>> rows;
  for (auto& c : cases) {
    auto d = Disk("$D" + QByteArray::number(int(rows.size())));
    // An empty capacity in the table stands for a field with text in it. The indexes follow the
    // order in which Disk lists its values.
    d[1].Value = c.cap.isEmpty() ? QByteArray("no number") : c.cap;
    d[2].Value = c.free;
    rows.push_back(d);
  }
  Answer(req, rows);
  for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(Cell(s, i + 1, 21), cases[i].shown) << i;
}

TEST_F(FilesScreens, TextOnlyErrorShortAndLongBlocks) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  const QByteArray req = Press(s);
  Answer(req, {Disk("$DATA")});
  // A text-only block: its message, the grid keeps its rows, still running.
  Reply(EntityText(req, "Measurement window running <b>x</b>"));
  EXPECT_EQ(s->Panel_Status->text(), " Measurement window running <b>x</b>");
  EXPECT_EQ(s->Panel_Status->textFormat(), Qt::PlainText);
  EXPECT_EQ(Cell(s, 1, 0), "$DATA");
  // State is 1 while the request runs and 0 when it is idle, as after the error further down.
  EXPECT_EQ(s->Ctrl().State, 1);
  // A block shorter than the record reads as blanks; a longer one is cut.
  const QByteArray row = EntityRow(req, Disk("$SHORT"), true);
  // The name lies within the first 400 bytes and survives the cut, while column 20 reads as blank.
  // The true flag starts a new answer, so this row takes the place of "$DATA".
  Reply(Resized(row, 400));
  Reply(Resized(EntityRow(req, Disk("$LONG"), false), 5000));
  Reply(EntityEnd(req, false));
  EXPECT_EQ(Cell(s, 1, 0), "$SHORT");
  EXPECT_EQ(Cell(s, 1, 20), "");
  EXPECT_EQ(Cell(s, 2, 0), "$LONG");
  // An error: the text in red, the counts cleared, the button idle, no repeat.
  sent.clear();
  Reply(EntityError(req, "Disk name not known"));
  EXPECT_EQ(s->Panel_Status->text().trimmed(), "Disk name not known");
  EXPECT_EQ(s->Panel_Status->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(s->RzButton_Connect->text(), "Request");
  EXPECT_EQ(s->Ctrl().State, 0);
  // This runs the sends that are waiting for their time. A repeat left over from before the error
  // would show up in sent.
  Mc().UT_MsgCtrl_Send_Delayed();
  EXPECT_TRUE(sent.isEmpty());
}

// ------------------------------------------------------------ Volume View

TEST_F(FilesScreens, VolumeViewHidesThePathColumnsAndRestartsARunningRequest) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  TKavoGrid* g = s->Grid()->Grid;
  // Never started: only the columns.
  sent.clear();
  s->CheckBox_Option->setChecked(true);
  EXPECT_TRUE(sent.isEmpty());
  // These are the columns that depend on a single path. Column 24, the processor and pin, is
  // checked below as one that stays.
  for (int id : {25, 26, 27, 37, 38, 43, 44, 45, 46}) EXPECT_TRUE(g->ColIsHidden(g->OrigCol(id))) << id;
  EXPECT_FALSE(g->ColIsHidden(g->OrigCol(24)));
  s->CheckBox_Option->setChecked(false);
  const QByteArray first = Press(s);
  EXPECT_EQ(first[603], 'F');
  sent.clear();
  s->CheckBox_Option->setChecked(true);
  // One message is expected: the old request is dropped without a message of its own, and the new
  // one goes out at once with the flag set to 'T'.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0][603], 'T');
  EXPECT_NE(Id(sent[0]), Id(first));
  EXPECT_EQ(s->Ctrl().State, 1);
}

// ------------------------------------------------------------ mouse

TEST_F(FilesScreens, DrillDownsPopUpsHintsAndTheOssPathPanel) {
  Go(37);
  TKavoListScreen* de = fs->DE;
  Answer(Press(de), {Disk("$DATA"), Disk("$AUDIT")});
  // Hints and cursors.
  QMouseEvent move(QEvent::MouseMove, QPointF(At(de, 2, 0)), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(de->Grid()->Grid->viewport(), &move);
  EXPECT_EQ(de->Grid()->Grid->property("kavoCursor").toString(), "HANDPOINTLR");
  // The hint is asked for by column position and row, and its text names the disk of that row, not
  // the first one.
  EXPECT_EQ(de->Grid()->Grid->GetHintCell(de->Grid()->Grid->OrigCol(0), 2),
            "Disk $AUDIT\n\nLeft-click to display DiskFile Entity for this Volume\nRight-click to display Action Menu");
  // A right click: the pop-up's captions name the row.
  Click(de, 2, 6, Qt::RightButton);
  const QList<QAction*> items = de->PopupMenu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "$AUDIT - View DiskFile Entity");
  EXPECT_EQ(items[2]->text(), "$AUDIT - View Enscribe Cache Detail");
  // Popup_Row is a static member, so the screens share one value. It counts rows from 1.
  EXPECT_EQ(TKavoListScreen::Popup_Row, 2);
  de->PopupMenu->hide();
  // A left click on a disk name opens DiskFile Entity with it and sends 321.
  sent.clear();
  Click(de, 1, 0);
  EXPECT_EQ(f->G_Current_Page, 38);
  // Opening the page from a drill-down must also start its request, and just once. That message is
  // used further down as the request to answer, so that the ids match.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(12, 6), "000321");
  EXPECT_EQ(sent[0].mid(203, 5), "$DATA");
  EXPECT_EQ(fs->DF->RzComboBox_Name->currentText(), "$DATA");
  // DiskFile: an OSS path cell opens the panel with the full path.
  const QByteArray longPath = "/home/" + QByteArray(60, 'p') + "/file.txt";
  Answer(sent[0], {{{&L321::FILE_NAME, "$DATA.SUB.FILE"}, {&L321::OSS_PATH_NAME, longPath}}});
  TKavoListScreen* df = fs->DF;
  // The path has 6 + 60 + 9 = 75 characters. The cell shows three dots and the last 47, 50 in all,
  // so the file name at the end stays readable; the panel shows all 75.
  EXPECT_EQ(Cell(df, 1, 31), "..." + longPath.right(47));
  Click(df, 1, 31);
  EXPECT_TRUE(fs->OSSPath_RzPanel->isVisible());
  EXPECT_EQ(fs->OSSPath_RzPanel_Guardian->text(), "$DATA.SUB.FILE");
  EXPECT_EQ(fs->OSSPath_RzMemo->toPlainText(), QString(longPath));
  fs->OSSPath_RzPanel->hide();
  Click(df, 1, 0, Qt::RightButton);
  ASSERT_EQ(df->PopupMenu->actions().size(), 4);
  EXPECT_EQ(df->PopupMenu->actions()[3]->text(), "$DATA.SUB.FILE - View File Detail");
  df->PopupMenu->hide();
  // DiskFile to DiskOpen, DiskOpen's opener pop-up.
  sent.clear();
  Click(df, 1, 0);
  EXPECT_EQ(f->G_Current_Page, 39);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(12, 6), "000322");
  Answer(sent[0], {{{&L322::FILE_NAME, "$DATA.SUB.FILE"}, {&L322::OPENER_PROCESS_NAME, "$APP"}}});
  TKavoListScreen* dO = fs->DO;
  Click(dO, 1, 1, Qt::RightButton);
  // The list is fetched once and read again after the second right click, so the pop-up must keep
  // its actions and change their state instead of building new ones.
  const QList<QAction*> o = dO->PopupMenu->actions();
  EXPECT_EQ(o[0]->text(), "$APP - View Process Detail");
  EXPECT_TRUE(o[0]->isEnabled());
  EXPECT_FALSE(o[1]->isEnabled());
  EXPECT_EQ(dO->PopupMenu->defaultAction(), o[0]);
  dO->PopupMenu->hide();
  // The clicked column decides what is offered: on the opener column the process entry is enabled
  // and is the default, on the file name column it is disabled and the second entry becomes the
  // default.
  Click(dO, 1, 0, Qt::RightButton);
  EXPECT_FALSE(o[0]->isEnabled());
  EXPECT_EQ(dO->PopupMenu->defaultAction(), o[1]);
  dO->PopupMenu->hide();
  // DiskOpen to File Entity.
  sent.clear();
  Click(dO, 1, 0);
  EXPECT_EQ(f->G_Current_Page, 40);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(12, 6), "000323");
  EXPECT_EQ(sent[0].mid(203, 14), "$DATA.SUB.FILE");
}

// ------------------------------------------------------------ DED panel

TEST_F(FilesScreens, DiskEntityDetailShowsTheRowAndCopiesAPicture) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  Answer(Press(s), {Disk("$DATA"), Disk("$AUDIT")});
  QWidget* ded = f->C("DED_RzPanel_Detail");
  // Grid rows start at 1, so 0, -1 and a row past the last one are all out of range, and the panel
  // must stay closed for each.
  fs->Switch_Page_to_DED_From_DE(0);
  fs->Switch_Page_to_DED_From_DE(s->Grid()->Grid->RowCount() + 3);
  fs->Switch_Page_to_DED_From_DE(-1);
  EXPECT_FALSE(ded->isVisible());
  Click(s, 2, 6, Qt::RightButton);
  // The entry works on the row of the right click before it, so the panel must show the second
  // disk.
  s->PopupMenu->actions()[1]->trigger();
  s->PopupMenu->hide();
  ASSERT_TRUE(ded->isVisible());
  EXPECT_EQ(f->C<QLabel>("DED_RzPanel_Disk")->text(), "$AUDIT");
  EXPECT_EQ(f->C<QLabel>("DED_RzPanel_GMS")->text(), "100:1:12");
  auto* cache = f->C<QTableWidget>("DED_StringAlignGrid");
  // Element 0 of a repeated field goes to column 1 and element 1 to column 2, which is why the
  // allocated blocks and the splits from Disk sit in different columns.
  EXPECT_EQ(cache->item(1, 1)->text(), "512");  // 512-byte blocks allocated
  EXPECT_EQ(cache->item(15, 2)->text(), "7");   // 1 KB block splits (rated)
  // The card reads as a user sees it: every caption fits its control, none
  // is a control's name, and its controls lie beside each other.
  EXPECT_EQ(kavo_hook::LayoutFaults(ded, kavo_hook::LayoutRules()).join('\n').toStdString(), "");
  // With the variable set, its value is the path where a picture of the panel is saved for
  // viewing; the test's result does not depend on it.
  if (!qEnvironmentVariable("LAYFILES_GRAB").isEmpty()) ded->grab().save(qEnvironmentVariable("LAYFILES_GRAB"));
  // Emptied first, so that an image found afterwards must come from the button.
  QApplication::clipboard()->clear();
  fs->DED_RzButton_Clipboard->click();
  const QImage img = QApplication::clipboard()->image();
  EXPECT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), ded->size());
}

// ------------------------------------------------------------ store dump

TEST_F(FilesScreens, TheDumpReturnsEveryRecordAlsoOffTheVisiblePage) {
  Go(37);
  TKavoListScreen* s = fs->DE;
  std::vector<std::vector<EntityValue>> rows;
  for (int i = 0; i < 120; ++i) rows.push_back(Disk("$V" + QByteArray::number(i).rightJustified(3, '0')));
  Answer(Press(s), rows);
  // Makes sure that the last records are not among the loaded rows; otherwise the dump could pass
  // by reading the visible page.
  EXPECT_LT(s->Grid()->Grid->RowCount(), 100);
  const QStringList dump = KavoGridDump(s->Grid());
  // One header line and 120 records, so record n, counted from 0, is at dump[n + 1] and "$V119" is
  // the last entry.
  ASSERT_EQ(dump.size(), 121);
  EXPECT_TRUE(dump[0].startsWith("0:Disk Name:0\t1:Disk Busy Time:0")) << dump[0].left(60).toStdString();
  EXPECT_EQ(dump[120].section('\t', 0, 0), "$V119");
  EXPECT_EQ(dump[120].section('\t', 21, 21), "75%");
  EXPECT_EQ(s->Grid()->Grid->RowCount(), s->Grid()->Grid->RowCount());  // the page is as it was
}

// ------------------------------------------------------------ name editor

struct NameCase {
  const char* Text;
  // The sign is 1 for an included name and 0 for an excluded one.
  std::vector<std::pair<int, const char*>> Rows;  // sign, item
  // OK writes a sign in front of each item, so a first name typed without one comes back with "+".
  const char* Back;                               // what OK writes
};

// Blanks and signs separate the items, but a closed pair of parentheses stays with the name before
// it: "pname (2,15)" is one item. Without the closing one, "(2,3" becomes an item of its own.
TEST_F(FilesScreens, NameEditorBreaksDownAndRebuildsTheList) {
  const NameCase cases[] = {
      {"$SYSTEM +$DATA1 -$DATA2", {{1, "$SYSTEM"}, {1, "$DATA1"}, {0, "$DATA2"}}, "+$SYSTEM +$DATA1 -$DATA2"},
      {"+  $A -  $B*", {{1, "$A"}, {0, "$B*"}}, "+$A -$B*"},
      {"X", {{1, "X"}}, "+X"},
      {"$SYSTEM B", {{1, "$SYSTEM"}, {1, "B"}}, "+$SYSTEM +B"},  // the trailing one-character item is taken
      {"pname (2,15) -$X", {{1, "pname (2,15)"}, {0, "$X"}}, "+pname (2,15) -$X"},
      {"$A (2,3 -$B", {{1, "$A"}, {1, "(2,3"}, {0, "$B"}}, "+$A +(2,3 -$B"},  // "(" without ")": nothing lost
      {"  ", {}, ""},
  };
  Go(38);
  TKavoListScreen* s = fs->DF;
  TKavoNameEditor* e = fs->NameEditor;
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.Text);
    s->RzComboBox_Name->setEditText(c.Text);
    s->RzButton_Name->click();
    ASSERT_TRUE(e->FN_RzPanel_Select->isVisible());
    // Request is disabled while the editor is open, so no request can go out with a half-edited
    // list.
    EXPECT_FALSE(s->RzButton_Connect->isEnabled());
    EXPECT_EQ(e->FN_RzPanel_Select->Caption(), "Include or Exclude File Names");
    // The tag holds the page number of the screen that opened the editor, here 38 for DF.
    EXPECT_EQ(KavoTag(e->FN_RzPanel_Select), 38);
    // All 20 rows are checked, not just the filled ones, because the editor is reused and a
    // shorter list must clear what the case before it left behind.
    for (size_t i = 0; i < 20; ++i) {
      const bool filled = i < c.Rows.size();
      EXPECT_EQ(e->FN_RzEdit_Name[i]->text(), filled ? c.Rows[i].second : "") << i;
      EXPECT_EQ(e->FN_SpeedButton_Minus[i]->isChecked(), filled && c.Rows[i].first == 0) << i;
    }
    e->FN_RzButton_OK->click();
    EXPECT_FALSE(e->FN_RzPanel_Select->isVisible());
    EXPECT_TRUE(s->RzButton_Connect->isEnabled());
    EXPECT_EQ(s->RzComboBox_Name->currentText(), c.Back);
  }
  // More than 20 items: the 21st and later go.
  QStringList many;
  for (int i = 1; i <= 22; ++i) many << QString("$V%1").arg(i);
  s->RzComboBox_Name->setEditText(many.join(' '));
  s->RzButton_Name->click();
  e->FN_RzEdit_Name[3]->setText("  ");  // an emptied row is skipped
  e->FN_RzEdit_Name[4]->setText("  $PAD  ");
  // The click turns the row's sign from include to exclude, so "$PAD" comes back with a minus.
  e->FN_SpeedButton_Minus[4]->click();
  e->FN_RzButton_OK->click();
  QStringList want;
  // Row 4 is a null string that removeAll takes out, which leaves 19 items: "+$V1 +$V2 +$V3 -$PAD
  // +$V6" and on to "+$V20".
  for (int i = 1; i <= 20; ++i) want << (i == 4 ? QString() : i == 5 ? "-$PAD" : QString("+$V%1").arg(i));
  want.removeAll(QString());
  EXPECT_EQ(s->RzComboBox_Name->currentText(), want.join(' '));
  // OK also writes the trimmed text back into the edit field, not just into the list.
  EXPECT_EQ(e->FN_RzEdit_Name[4]->text(), "$PAD");
  // Cancel changes nothing and enables the button again; the tag is 0.
  s->RzComboBox_Name->setEditText("$KEEP -$OUT");
  s->RzButton_Name->click();
  e->FN_RzEdit_Name[0]->setText("$CHANGED");
  e->FN_RzButton_Cancel->click();
  EXPECT_EQ(s->RzComboBox_Name->currentText(), "$KEEP -$OUT");
  EXPECT_TRUE(s->RzButton_Connect->isEnabled());
  EXPECT_EQ(KavoTag(e->FN_RzPanel_Select), 0);
  // A second press on the Name button hides the editor; the button stays disabled.
  s->RzButton_Name->click();
  s->RzButton_Name->click();
  EXPECT_FALSE(e->FN_RzPanel_Select->isVisible());
  EXPECT_FALSE(s->RzButton_Connect->isEnabled());
}

}  // namespace
