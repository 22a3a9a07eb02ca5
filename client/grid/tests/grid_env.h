// Application object and a small grid set-up for the grid tests.
#pragma once

#include <QApplication>
#include <memory>

#include "client/grid/kavo_format.h"
#include "client/grid/kavo_grid.h"

inline void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "kavo_grid_test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// A one-valued grid with the main window's formatter and the given columns
// (format code and sort/filter type per column, ids 0..n-1).
struct ColDef {
  const char* header;
  int format;
  unsigned char type;
};
inline std::unique_ptr<TKavoGrid> MakeGrid(std::initializer_list<ColDef> cols, int dataRows = 1) {
  EnsureGuiApp();
  auto g = std::make_unique<TKavoGrid>();
  g->setObjectName("Grid");
  g->OnFormatCell = KavoGridFormatCell;
  g->SetColCount(int(cols.size()));
  g->SetRowCount(dataRows + 1);
  g->SetCellSetInUse(0);
  int i = 0;
  for (const auto& c : cols) g->InitColumn(i++, c.header, c.type, al_Left, c.format, false, 10, "");
  return g;
}
