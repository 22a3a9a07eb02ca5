// The year calendar: CALENDAR.kav read and written in its own form, the
// first start's seed, items added and deleted through the item panel as a
// user does (a right press on a day), the colouring, the refusals and labels.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "client/main/kavo_calendar.h"
#include "client/main/kavo_header.h"
#include "client/main/tests/kavo_env.h"

namespace {

struct CalRig {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  QStringList shown;
  TKavoCalendar* C = nullptr;
  CalRig() { Start(); }
  void Start() {
    f = StartKavo();
    f->ShowMessage = [this](const QString& title, const QString& text) { shown << title + ": " + text; };
    C = f->findChild<TKavoCalendar*>("KavoCalendar");
  }
  QString File() const { return f->G_Data_Dir + "CALENDAR.kav"; }
  // A press on a day's cell of the shown year.
  void PressDay(int month, int day, Qt::MouseButton b) {
    TKavoYearPlanner* v = C->Calendar_YearPlanner;
    QTest::mousePress(v, b, Qt::NoModifier, v->CellCentre(month, day));
  }
  QStringList ItemLines() {
    QStringList l;
    for (const QString& line : QString::fromLatin1(KavoHome::Read(File())).split("\r\n"))
      if (!line.startsWith("==") && line.count(',') >= 2 && line.at(0).isDigit()) l << line;
    return l;
  }
};

TEST(Calendar, TheFileReadsAsItsHeaderSaysAndIsWrittenBackInItsForm) {
  KavoCalendarData d;
  KavoCalendarParse("== comment, 7/4/2004, GREEN, no\n"
                    "7/4/2004 , green , Holiday\n"
                    "07/04/2004,GREEN,Second\n"
                    "yellow , Label, with a comma\n"
                    "13/1/2004 , GREEN , bad month\n"
                    "GREEN\n"
                    "2/30/2004 , BLUE , no such day\n"
                    "3/1/2004 , PURPLE , no such colour\n"
                    "   \n"
                    "12/25/2003 , pinkish , Christmas\n",
                    &d);
  ASSERT_EQ(d.Items.size(), 3);
  EXPECT_EQ(d.Items[0].Date, QDate(2004, 7, 4));
  EXPECT_EQ(d.Items[0].Color, QColor(0, 128, 0));
  EXPECT_EQ(d.Items[0].Text, "Holiday");
  EXPECT_EQ(d.Items[1].Date, QDate(2004, 7, 4));
  EXPECT_EQ(d.Items[2].Color, QColor(255, 128, 255));  // the first four letters name the colour
  EXPECT_EQ(d.Labels[0], "Label, with a comma");
  Calendar_Sort(d.Items);
  const QString text = KavoCalendarText(d);
  const QStringList lines = text.split("\r\n");
  EXPECT_EQ(lines[0], "== CALENDAR.kav for KAVO");
  EXPECT_EQ(lines[3], "==    note: The \"==\" at the start of a line makes that line a comment.");
  EXPECT_EQ(lines[18], "== ----- , ------------------------------------------------------");
  EXPECT_EQ(lines[19], "YELLOW , Label, with a comma");
  EXPECT_EQ(lines[25], "PINK , ");
  EXPECT_EQ(lines[39], "== ---- , ----- , ------------------------------------------------------");
  EXPECT_EQ(lines.mid(40, 3), (QStringList{"12/25/2003 , PINK , Christmas", "7/4/2004 , GREEN , Holiday",
                                           "7/4/2004 , GREEN , Second"}));
  // What is written reads back the same.
  KavoCalendarData again;
  KavoCalendarParse(text, &again);
  EXPECT_EQ(KavoCalendarText(again), text);
}

TEST(Calendar, TheSortIsStableByDateAndStaysFastOnAnAlreadySortedFile) {
  QVector<Calendar_Date_def> items;
  const QDate base(2004, 1, 1);
  for (int i = 0; i < 200000; ++i) {
    Calendar_Date_def it;
    it.Date = base.addDays(i / 3);  // sorted, three items a day
    it.Text = QString::number(i);
    items.push_back(it);
  }
  std::reverse(items.begin() + 10, items.begin() + 20);
  Calendar_Sort(items);  // no recursion as deep as the list, no quadratic time
  for (int i = 1; i < items.size(); ++i) {
    ASSERT_LE(items[i - 1].Date, items[i].Date);
    if (items[i - 1].Date == items[i].Date && i >= 21) {
      ASSERT_LT(items[i - 1].Text.toInt(), items[i].Text.toInt());  // equal dates keep their order
    }
  }
}

TEST(Calendar, SeedItemPanelColoursRefusalsLabelsAndARestart) {
  KavoHome home;
  QStringList shown;
  auto f = StartKavo();
  f->ShowMessage = [&shown](const QString& title, const QString& text) { shown << title + ": " + text; };
  auto* C = f->findChild<TKavoCalendar*>("KavoCalendar");
  ASSERT_TRUE(C);
  const QString file = f->G_Data_Dir + "CALENDAR.kav";
  // A first start with CALENDAR.new beside the program and no CALENDAR.kav copies it; a later one keeps the file.
  const QString exe = home.Path("exe/");
  KavoHome::Write(exe + "CALENDAR.new", "GREEN , Seeded label\r\n");
  ASSERT_FALSE(QFile::exists(file));
  C->Calendar_Seed(exe);
  C->Calendar_File_Read();
  EXPECT_EQ(KavoHome::Read(file), "GREEN , Seeded label\r\n");
  EXPECT_EQ(C->Calendar_Panel_Color[3]->text(), "Seeded label");
  KavoHome::Write(exe + "CALENDAR.new", "GREEN , Another\r\n");
  C->Calendar_Seed(exe);
  EXPECT_EQ(KavoHome::Read(file), "GREEN , Seeded label\r\n");
  // The Date panel opens the calendar on today's year.
  auto* h = TKavoHeaderAids::Of(*f);
  h->Main_Panel_DateClick();
  ASSERT_TRUE(C->Main_Panel_Calendar->isVisibleTo(C->Main_Panel_Calendar->parentWidget()));
  TKavoYearPlanner* v = C->Calendar_YearPlanner;
  v->resize(782, 320);
  v->SetYear(2004);
  auto press = [&](int m, int d, Qt::MouseButton b) { QTest::mousePress(v, b, Qt::NoModifier, v->CellCentre(m, d)); };
  auto edit_shown = [&] { return C->Calendar_RzPanel_Edit->isVisibleTo(C->Calendar_RzPanel_Edit->parentWidget()); };
  // A left press on a day without items shows nothing; a right press opens the editor.
  press(3, 1, Qt::LeftButton);
  EXPECT_FALSE(edit_shown());
  press(3, 1, Qt::RightButton);
  ASSERT_TRUE(edit_shown());
  EXPECT_EQ(C->Calendar_Panel_Date->text(), "2004/03/01");
  EXPECT_EQ(C->Calendar_Panel_DOW->text(), "Monday");
  EXPECT_FALSE(v->isEnabled());
  // The refusals.
  C->Calendar_Button_Add->click();
  C->Calendar_Edit->setText("Release");
  C->Calendar_Button_Add->click();
  EXPECT_EQ(shown, (QStringList{"Text Error: Must enter Text - Try again?", "Color Error: Must select Color - Try again?"}));
  // Two items of different colours on 1 March, one green on 2 March.
  C->Calendar_Panel_Choose_ColorClick(3);  // GREEN
  C->Calendar_Button_Add->click();
  EXPECT_FALSE(edit_shown());
  EXPECT_TRUE(v->isEnabled());
  press(3, 1, Qt::RightButton);
  C->Calendar_RadioButton[1]->click();  // an empty slot: a new item
  C->Calendar_Edit->setText("Audit");
  C->Calendar_Panel_Choose_ColorClick(5);  // BLUE
  C->Calendar_Button_Add->click();
  press(3, 2, Qt::RightButton);
  C->Calendar_Edit->setText("Backup");
  C->Calendar_Panel_Choose_ColorClick(3);
  C->Calendar_Button_Add->click();
  press(1, 20, Qt::RightButton);
  C->Calendar_Edit->setText("First");
  C->Calendar_Panel_Choose_ColorClick(0);
  C->Calendar_Button_Add->click();
  EXPECT_EQ(v->CellColor(3, 1), QColor(255, 0, 0));
  EXPECT_EQ(v->CellColor(3, 2), QColor(0, 128, 0));
  EXPECT_TRUE(v->CellMarked(3, 2));
  // The file: written form, items by date.
  QStringList items;
  for (const QString& line : QString::fromLatin1(KavoHome::Read(file)).split("\r\n"))
    if (!line.isEmpty() && line.at(0).isDigit()) items << line;
  EXPECT_EQ(items, (QStringList{"1/20/2004 , YELLOW , First", "3/1/2004 , GREEN , Release", "3/1/2004 , BLUE , Audit",
                                "3/2/2004 , GREEN , Backup"}));
  // Delete with an empty slot removes nothing; with an item's slot it goes.
  press(3, 1, Qt::RightButton);
  C->Calendar_RadioButton[2]->click();
  C->Calendar_Button_Delete->click();
  EXPECT_EQ(C->Data.Items.size(), 4);
  press(3, 1, Qt::RightButton);
  C->Calendar_RadioButton[1]->click();
  EXPECT_EQ(C->Calendar_Edit->text(), "Audit");
  C->Calendar_Button_Delete->click();
  EXPECT_EQ(C->Data.Items.size(), 3);
  EXPECT_EQ(v->CellColor(3, 1), QColor(0, 128, 0));
  // Labels edited and saved show on the label panels and in the file.
  C->Calendar_Panel_ColorMouseDown(Qt::RightButton);
  C->Calendar_Edit_Label[5]->setText("Change freeze");
  C->Calendar_Button_LabelSave->click();
  EXPECT_EQ(C->Calendar_Panel_Color[5]->text(), "Change freeze");
  // Closing the calendar saves the time-zone choice; a restart keeps everything.
  h->Main_Panel_DateClick();
  EXPECT_FALSE(C->Main_Panel_Calendar->isVisibleTo(C->Main_Panel_Calendar->parentWidget()));
  f.reset();
  f = StartKavo();
  C = f->findChild<TKavoCalendar*>("KavoCalendar");
  EXPECT_EQ(C->Data.Items.size(), 3);
  EXPECT_EQ(C->Calendar_Panel_Color[5]->text(), "Change freeze");
  // Eleven items on one date: the panel lists the first ten.
  for (int i = 0; i < 11; ++i) {
    Calendar_Date_def it;
    it.Date = QDate(2004, 5, 5);
    it.Color = QColor(0, 0, 255);
    it.Text = QString("item %1").arg(i);
    C->Data.Items.push_back(it);
  }
  v = C->Calendar_YearPlanner;
  v->resize(782, 320);
  v->SetYear(2004);
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, v->CellCentre(5, 5));
  EXPECT_EQ(C->Calendar_Date_Panel[9]->text(), "item 9");
  // A press in the headers does nothing.
  C->Calendar_Edit_Button_ExitClick();
  QTest::mousePress(v, Qt::RightButton, Qt::NoModifier, QPoint(50, 100));
  EXPECT_FALSE(C->Calendar_RzPanel_Edit->isVisibleTo(C->Calendar_RzPanel_Edit->parentWidget()));
}

TEST(Calendar, AFailedWriteReportsTheFileErrorAndKeepsTheItemsShown) {
  CalRig r;
  ASSERT_TRUE(r.C);
  // A folder where the file should be: no replace can land there (not even for root).
  QDir().mkpath(r.File());
  KavoCalendarParse("3/1/2004 , GREEN , Kept\r\n", &r.C->Data);
  TKavoYearPlanner* v = r.C->Calendar_YearPlanner;
  v->resize(782, 320);
  v->SetYear(2004);
  r.PressDay(3, 1, Qt::RightButton);
  r.C->Calendar_RadioButton[1]->click();
  r.C->Calendar_Edit->setText("New one");
  r.C->Calendar_Panel_Choose_ColorClick(5);
  r.C->Calendar_Button_Add->click();
  ASSERT_EQ(r.shown.size(), 1);
  EXPECT_TRUE(r.shown[0].startsWith("File Error: Unable to save the calendar to " + r.File())) << r.shown[0].toStdString();
  EXPECT_EQ(r.C->Data.Items.size(), 2);             // both kept
  EXPECT_EQ(v->CellColor(3, 1), QColor(255, 0, 0));  // and shown
  EXPECT_TRUE(QFileInfo(r.File()).isDir());
  EXPECT_FALSE(r.C->Calendar_RzPanel_Edit->isVisibleTo(r.C->Calendar_RzPanel_Edit->parentWidget()));
}

}  // namespace
