// The all-systems screen (pages 1 "Systems : Basic" and 2 "Systems :
// Detail"): the grid of every configured system with its mark column, the
// click that switches the monitored system, the drawn mark pictures and busy
// bars, the cursor, and the Detail page's scroll bar. The probes fill the
// probe table; the main window's Display_AS_Screen repaints both pages.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>

#include "client/main/kavo_screen.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QWidget;
class TForm_KAVO;

// The busy bar of a cell of the given width: width x busy / 100 pixels,
// rounded half to even, never wider than the cell; 0 for an empty or
// non-numeric busy text or one of 0 or less.
int KavoBusyBarWidth(int cell_width, const QString& busy_text);

// Deletes the rows of a grid whose id begins with prefix, walking from the
// last row up to the first data row (first_row); id(row) gives a row's id and
// remove(row) deletes it. The number of rows deleted.
int KavoDeleteRowsByPrefix(int first_row, int row_count, const QString& prefix,
                           const std::function<QString(int)>& id, const std::function<void(int)>& remove);

class TKavoSystemsScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoSystemsScreen(TForm_KAVO& form, QObject* parent = nullptr);

  // Puts the controls onto the two pages: the grid on Basic, the scrolling
  // panel of frames and the top-process panel on Detail, the Request button
  // and its lamp beside the Systems tabs.
  void Create(QWidget* page_frame) override;

  QTableWidget* AS_StringAlignGrid = nullptr;
  QWidget* AS_RzPanel_Systems = nullptr;
  QWidget* AS_Panel_Movable = nullptr;
  QScrollBar* AS_ScrollBar = nullptr;
  QWidget* AS_Panel_TProc = nullptr;
  QPushButton* AS_RzButton_Connect = nullptr;
  QWidget* AS_RzPanel_Connect = nullptr;
  QWidget* Main_TabSheet_Systems = nullptr;

  // The mark column: a left press on row (1..) of column 0.
  void AS_StringAlignGridFixedRowClick(int row);
  // A click on a cell: the current cell's system becomes the monitored one
  // when the cell is in column 1 or 2.
  void AS_StringAlignGridClick();
  // The grid's cursor over a point of its viewport (6 the left-click hand, 0 default).
  void AS_StringAlignGridMouseMove(const QPoint& pos);
  void AS_ScrollBarChange(int position);
  // The Systems tab's caption and the Request button by the marks.
  void UT_Set_AS_Caption();

  // Deletes the probed Expand rows of a system (its Expand network + "_" +
  // its Expand number + "_"),
  // set by the Expand screens once their grids exist.
  std::function<void(const QString& prefix)> Delete_Expand_Rows;

  static QPixmap Picture(bool selected);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TForm_KAVO& f_;
};

// Installs the screen into the window's page registry (family "Systems").
TKavoSystemsScreen* KavoSystemsScreen_Install(TForm_KAVO& form);
