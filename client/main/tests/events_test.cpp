// Window events of the main window: the first showing, the forced minimise
// and the system menu; and the helpers of the pages' plain grids.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>

#include "client/main/tests/kavo_env.h"

namespace {

TEST(WindowEvents, FirstShowFillsTheConverterFamiliesSortedWithTheirUnits) {
  KavoHome home;
  auto f = StartKavo();
  f->FormShow();
  auto* tabs = f->C<QTabBar>("Config_TabControl_ConvFamilies");
  ASSERT_NE(tabs, nullptr);
  QStringList names;
  for (int i = 0; i < tabs->count(); ++i) names << tabs->tabText(i);
  EXPECT_EQ(names, (QStringList{"Area", "Distance", "Mass", "Temperature", "Time", "Volume"}));
  auto* from = f->C<QListWidget>("C_ListBox_ConvTypes");
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from->count(), 16);  // Area's units
  EXPECT_EQ(from->item(0)->text(), "SquareMillimeters");
  EXPECT_EQ(from->currentRow(), 0);
  // Index 3 counts in the sorted order checked above, so a new family that sorts before
  // Temperature moves it.
  tabs->setCurrentIndex(3);  // Temperature, as the user's click would
  f->Config_TabControl_ConvFamiliesChange();
  // The old family's units are replaced: adding to them would give 16 + 5 = 21.
  EXPECT_EQ(from->count(), 5);
  EXPECT_EQ(from->item(2)->text(), "Fahrenheit");
  // A second showing builds the same list again, not a second copy.
  f->FormShow();
  EXPECT_EQ(tabs->count(), 6);
}

// The flag set by maximising has to outlast the minimise, because the restore reports only a plain
// window state and the form must turn that back into maximised.
TEST(WindowEvents, ForcedMinimiseBringsAMaximisedWindowBackMaximised) {
  KavoHome home;
  auto f = StartKavo();
  f->G_Forced_Minimize = true;
  f->setWindowState(Qt::WindowMaximized);  // the window manager maximises
  EXPECT_TRUE(f->G_Was_Maximized);
  f->setWindowState(Qt::WindowMinimized);  // and minimises
  EXPECT_TRUE(f->windowState() & Qt::WindowMinimized);
  f->setWindowState(Qt::WindowNoState);    // restored from the task bar
  // The active flag is masked out, since it depends on the focus and not on the restore.
  EXPECT_EQ(f->windowState() & ~Qt::WindowActive, Qt::WindowMaximized);

  // Without the forced minimise the restore is the standard one.
  f->G_Forced_Minimize = false;
  f->setWindowState(Qt::WindowNoState);
  EXPECT_FALSE(f->G_Was_Maximized);
}

TEST(WindowEvents, SystemMenuCommands) {
  KavoHome home;
  auto f = StartKavo();
  struct Case {
    bool forced;
    // For example 0xF032 acts as 0xF030 and 0xF12F as 0xF120, so the code has to mask the value
    // before it compares.
    int command;  // the low four bits do not count
    // What wmSysCommand returns. In these rows it is true only with the forced minimise on, and
    // even then not for the maximise command.
    bool answered;
    bool was_maximized_after;
    Qt::WindowState state;
  } cases[] = {
      {true, 0xF020, true, false, Qt::WindowMinimized},
      {true, 0xF032, false, true, Qt::WindowMaximized},
      {true, 0xF120, true, false, Qt::WindowNoState},
      {false, 0xF030, false, true, Qt::WindowMaximized},
      {false, 0xF12F, false, false, Qt::WindowNoState},
  };
  // The rows share one form and run in order, so each starts from the window state and flag the
  // row before left. The third row, for instance, has to clear the flag the second one set.
  for (const Case& c : cases) {
    f->G_Forced_Minimize = c.forced;
    EXPECT_EQ(f->wmSysCommand(c.command), c.answered) << std::hex << c.command;
    EXPECT_EQ(f->G_Was_Maximized, c.was_maximized_after) << std::hex << c.command;
    EXPECT_TRUE((f->windowState() & c.state) == c.state) << std::hex << c.command;
  }
}

TEST(PlainGrids, GridCreateKeepsTheFixedRowsAndLeavesOneEmptyDataRow) {
  KavoHome home;
  auto f = StartKavo();
  // 503 rows are 3 fixed ones and 500 of data; after Grid_Create 3 + 1 = 4 are left. The form is
  // the parent and deletes the grid.
  auto* g = new QTableWidget(503, 4, f.get());
  g->setObjectName("XX_StringAlignGrid");
  g->setProperty("kavoFixedRows", 3);
  g->resize(200, 200);
  for (int r = 0; r < 503; ++r)
    for (int c = 0; c < 4; ++c) g->setItem(r, c, new QTableWidgetItem(QString("r%1c%2 wide text").arg(r).arg(c)));
  g->item(1, 2)->setToolTip("header hint");
  // Scrolled fully to the right, so that a reset to column 0 would be noticed.
  g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
  int hpos = g->horizontalScrollBar()->value();
  // The call gets a pointer variable of its own, so comparing it with g afterwards shows whether
  // the grid was swapped for another object.
  QTableWidget* ref = g;
  f->Grid_Create(ref);
  EXPECT_EQ(ref, g);
  EXPECT_EQ(ref->objectName(), "XX_StringAlignGrid");
  EXPECT_EQ(g->rowCount(), 4);
  EXPECT_EQ(g->item(0, 0)->text(), "r0c0 wide text");
  EXPECT_EQ(g->item(2, 3)->text(), "r2c3 wide text");
  EXPECT_EQ(g->item(1, 2)->toolTip(), "header hint");
  // The empty row has no item objects at all, so code that reads it must expect null from item().
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g->item(3, c), nullptr);
  // The scroll range may shrink with the rows gone, so the old position counts only up to the new
  // maximum.
  EXPECT_EQ(g->horizontalScrollBar()->value(), std::min(hpos, g->horizontalScrollBar()->maximum()));
}

TEST(PlainGrids, LoadGridButtonsMarksTheRankingColumn) {
  KavoHome home;
  auto f = StartKavo();
  auto* g = new QTableWidget(3, 5, f.get());
  QTableWidget* ref = g;
  // The colours come from the grid's own palette, so the test holds under any desktop theme.
  const QColor face = g->palette().color(QPalette::Button), high = g->palette().color(QPalette::Light);
  // The grid was made without items, so the call has to create those of row 0 itself.
  f->Load_Grid_Buttons(ref, 2);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g->item(0, c)->background().color(), c == 2 ? high : face) << c;
  // No column has index -1, so this also takes the mark off column 2 again.
  f->Load_Grid_Buttons(ref, -1);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g->item(0, c)->background().color(), face) << c;
}

}  // namespace

namespace {

TEST(WindowEvents, TheResizerScalesThePagesWithTheWindow) {
  KavoHome home;
  auto f = StartKavo();
  ASSERT_NE(f->FormResizer, nullptr);
  f->show();
  f->resize(800, 572);
  // The resize takes effect through events, so they must be handled before any geometry is read.
  QCoreApplication::processEvents();
  QWidget* w = f->C("C_Button_Save");
  ASSERT_NE(w, nullptr);
  QRect design = w->geometry();
  // Exactly twice the first size, so positions and widths should double; the small tolerances
  // allow for rounding to whole pixels.
  f->resize(1600, 1144);
  QCoreApplication::processEvents();
  EXPECT_NEAR(w->geometry().left(), design.left() * 2, 2);
  EXPECT_NEAR(w->geometry().width(), design.width() * 2, 2);
  EXPECT_NEAR(w->geometry().top(), design.top() * 2, 3);
  EXPECT_TRUE(f->C<QTabWidget>("Config_PageControl")->tabBar()->styleSheet().contains("height: 40px"))
      << f->C<QTabWidget>("Config_PageControl")->tabBar()->styleSheet().toStdString() << " " << f->centralWidget()->height();
  f->resize(800, 572);
  QCoreApplication::processEvents();
  // Back at the first size the match must be exact: rounding errors may not add up from one resize
  // to the next.
  EXPECT_EQ(w->geometry(), design);
}

}  // namespace
