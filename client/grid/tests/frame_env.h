// A form with one grid frame, as a screen sets it up, for the frame tests.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "client/grid/kavo_frame.h"
#include "client/grid/tests/grid_env.h"

struct FrameCol {
  const char* header;
  int format;
  unsigned char type;
  T_Align align = al_Left;
};

// A form; the application exists before it.
struct AppFirst {
  AppFirst() { EnsureGuiApp(); }
};
struct Form : AppFirst, QWidget {};

// The frame is created on the form at (left, top); the columns are defined;
// Grid_Initialize is left to the test (after it has set what it needs).
inline TFrKavoGrid* MakeFrame(QWidget* form, const QString& name, std::initializer_list<FrameCol> cols,
                              bool dataset = false, QPoint at = QPoint(0, 0)) {
  EnsureGuiApp();
  auto* f = new TFrKavoGrid(form, name);
  f->move(at);
  f->SetSystemName("\\KAVO1");
  f->SetGridName("Processes");
  f->SetGridColVersion('A');
  f->ShowMessage = [](const QString&) {};
  f->Now = [] { return QDateTime(QDate(2004, 9, 25), QTime(10, 11, 12)); };
  TKavoGrid* g = f->Grid;
  g->DatasetMode = dataset;
  g->DisplayCounts = true;
  g->OnFormatCell = KavoGridFormatCell;
  if (dataset)
    g->OnLoadRow = [](TKavoGrid* s, int row, const QByteArray&, int rec) { return s->LoadDatasetRow(row, rec); };
  else
    g->OnLoadRow = [](TKavoGrid*, int, const QByteArray&, int) { return false; };
  g->SetColCount(int(cols.size()));
  g->SetCellSetInUse(0);
  int i = 0;
  for (const auto& c : cols) g->InitColumn(i++, c.header, c.type, c.align, c.format, false, 10, "");
  return f;
}
