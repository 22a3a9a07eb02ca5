// Window-level events of the main window: its first showing, the forced
// minimise and the system menu's commands; and the shared helpers of the
// pages' plain grids.
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMoveEvent>
#include <QTimer>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "client/main/kavo_form.h"
#include "client/main/kavo_tools.h"

// ---- Unit-conversion families -------------------------------------------

const std::vector<KavoConvFamily>& KavoConvFamilies() {
  static const std::vector<KavoConvFamily> f = {
      {1, "Distance",
       {"Micromicrons", "Angstroms", "Millimicrons", "Microns", "Millimeters", "Centimeters", "Decimeters", "Meters",
        "Decameters", "Hectometers", "Kilometers", "Megameters", "Gigameters", "Inches", "Feet", "Yards", "Miles",
        "NauticalMiles", "AstronomicalUnits", "LightYears", "Parsecs", "Cubits", "Fathoms", "Furlongs", "Hands",
        "Paces", "Rods", "Chains", "Links", "Picas", "Points"}},
      {2, "Area",
       {"SquareMillimeters", "SquareCentimeters", "SquareDecimeters", "SquareMeters", "SquareDecameters",
        "SquareHectometers", "SquareKilometers", "SquareInches", "SquareFeet", "SquareYards", "SquareMiles", "Acres",
        "Centares", "Ares", "Hectares", "SquareRods"}},
      {3, "Volume",
       {"CubicMillimeters", "CubicCentimeters", "CubicDecimeters", "CubicMeters", "CubicDecameters",
        "CubicHectometers", "CubicKilometers", "CubicInches", "CubicFeet", "CubicYards", "CubicMiles", "MilliLiters",
        "CentiLiters", "DeciLiters", "Liters", "DecaLiters", "HectoLiters", "KiloLiters", "AcreFeet", "AcreInches",
        "Cords", "CordFeet", "Decisteres", "Steres", "Decasteres", "FluidGallons", "FluidQuarts", "FluidPints",
        "FluidCups", "FluidGills", "FluidOunces", "FluidTablespoons", "FluidTeaspoons", "DryGallons", "DryQuarts",
        "DryPints", "DryPecks", "DryBuckets", "DryBushels", "UKGallons", "UKPottle", "UKQuarts", "UKPints", "UKGill",
        "UKOunces", "UKPecks", "UKBuckets", "UKBushels"}},
      {4, "Mass",
       {"Nanograms", "Micrograms", "Milligrams", "Centigrams", "Decigrams", "Grams", "Decagrams", "Hectograms",
        "Kilograms", "MetricTons", "Drams", "Grains", "Tons", "LongTons", "Ounces", "Pounds"}},
      {5, "Temperature", {"Celsius", "Kelvin", "Fahrenheit", "Rankine", "Reaumur"}},
      {6, "Time",
       {"MilliSeconds", "Seconds", "Minutes", "Hours", "Days", "Weeks", "Fortnights", "Months", "Years", "Decades",
        "Centuries", "Millennia", "DateTime", "JulianDate", "ModifiedJulianDate"}},
  };
  return f;
}

void TForm_KAVO::FormShow() {
  QTabBar* tabs = tools_page_ ? tools_page_->Config_TabControl_ConvFamilies : nullptr;
  if (!tabs) return;
  QSignalBlocker block(tabs);
  while (tabs->count() > 0) tabs->removeTab(0);
  std::vector<const KavoConvFamily*> list;
  for (const KavoConvFamily& f : KavoConvFamilies()) list.push_back(&f);
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return QString(a->Name) < QString(b->Name); });
  for (const KavoConvFamily* f : list) {
    int i = tabs->addTab(f->Name);
    tabs->setTabData(i, f->Id);
  }
  tabs->setCurrentIndex(0);
  Config_TabControl_ConvFamiliesChange();
}

void TForm_KAVO::Config_TabControl_ConvFamiliesChange() {
  QTabBar* tabs = tools_page_ ? tools_page_->Config_TabControl_ConvFamilies : nullptr;
  QListWidget* from = tools_page_ ? tools_page_->C_ListBox_ConvTypes : nullptr;
  if (!tabs || !from) return;
  int id = tabs->tabData(tabs->currentIndex()).toInt();
  from->clear();
  for (const KavoConvFamily& f : KavoConvFamilies())
    if (f.Id == id)
      for (int u = 0; u < int(f.Units.size()); ++u) {
        auto* item = new QListWidgetItem(f.Units[size_t(u)], from);
        item->setData(Qt::UserRole, id * 1000 + u);
      }
  if (from->count() > 0) from->setCurrentRow(0);
}

// ---- Forced minimise and the system menu ----------------------------------

bool TForm_KAVO::wmSysCommand(int command) {
  int cmd = command & 0xFFF0;
  constexpr int kMinimize = 0xF020, kMaximize = 0xF030, kRestore = 0xF120;
  state_guard_ = true;
  bool answered = false;
  if (G_Forced_Minimize) {
    if (cmd == kMinimize) {
      setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
      answered = true;
    } else if (cmd == kMaximize) {
      setWindowState(Qt::WindowMaximized);
      G_Was_Maximized = true;
    } else if (cmd == kRestore) {
      G_Was_Maximized = false;
      setWindowState(Qt::WindowNoState);
      answered = true;
    }
  } else {
    if (cmd == kMinimize) setWindowState(windowState() | Qt::WindowMinimized);
    if (cmd == kMaximize) {
      setWindowState(Qt::WindowMaximized);
      G_Was_Maximized = true;
    }
    if (cmd == kRestore) {
      setWindowState(Qt::WindowNoState);
      G_Was_Maximized = false;
    }
  }
  state_guard_ = false;
  return answered;
}

void TForm_KAVO::wmSize(Qt::WindowStates old_state) {
  Qt::WindowStates now = windowState();
  bool minimised = now & Qt::WindowMinimized, maximised = now & Qt::WindowMaximized;
  if (!G_Forced_Minimize) {
    // The window manager's maximise and restore keep the flag as the menu does.
    if (!minimised && maximised) G_Was_Maximized = true;
    if (!minimised && !maximised && !(old_state & Qt::WindowMinimized)) G_Was_Maximized = false;
    return;
  }
  state_guard_ = true;
  if (minimised) {
    // The state a later restore brings back.
    setWindowState(Qt::WindowMinimized | (G_Was_Maximized ? Qt::WindowMaximized : Qt::WindowNoState));
  } else if (maximised) {
    G_Was_Maximized = true;
  } else if (old_state & Qt::WindowMinimized) {
    // Restored from the task bar: back to the state before the minimise.
    if (G_Was_Maximized) setWindowState(Qt::WindowMaximized);
  } else {
    G_Was_Maximized = false;
  }
  state_guard_ = false;
}

void TForm_KAVO::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && !state_guard_)
    wmSize(static_cast<QWindowStateChangeEvent*>(e)->oldState());
}

// A window manager frames the window after start-up has placed it, and
// until then the window's own place stands for the frame's: the frame may
// land where the manager chose, or its size off the place asked for. Once
// the frame is known (at a move, or by a look every 25 ms for 10 s), the
// frame is put where the settings say, so that a close writes back the
// place it read.
void TForm_KAVO::Keep_Frame_Place(const QPoint& place) {
  frame_place_ = place;
  auto* look = new QTimer(this);
  look->setInterval(25);
  connect(look, &QTimer::timeout, this, [this, look, n = 0]() mutable {
    if (frame_place_ && ++n < 400) {
      Frame_Place_Known();
    } else {
      frame_place_.reset();  // placed, or no frame came
      look->deleteLater();
    }
  });
  look->start();
}

void TForm_KAVO::Frame_Place_Known() {
  if (!frame_place_ || frameGeometry() == geometry()) return;
  const QPoint place = *frame_place_;
  frame_place_.reset();
  if (windowState() == Qt::WindowNoState && pos() != place) move(place);
}

void TForm_KAVO::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  Frame_Place_Known();
}

// ---- Plain grids ------------------------------------------------------------

namespace {
int FixedRows(const QTableWidget* g) {
  QVariant v = g->property("kavoFixedRows");
  return v.isValid() ? v.toInt() : 1;
}
}  // namespace

void TForm_KAVO::Grid_Create(QTableWidget*& grid) {
  if (!grid) return;
  // The grid is emptied in place: its fixed rows (texts, hints, fonts,
  // alignments, heights), its settings, events and name stay, the data rows
  // go, one empty data row is left and the scroll position is kept.
  QTableWidget* g = grid;
  int fixed = std::min(FixedRows(g), g->rowCount());
  int hpos = g->horizontalScrollBar()->value();
  QSignalBlocker block(g);
  g->setUpdatesEnabled(false);
  g->setRowCount(fixed);
  g->setRowCount(fixed + 1);
  for (int c = 0; c < g->columnCount(); ++c) delete g->takeItem(fixed, c);
  g->resizeColumnsToContents();
  g->horizontalScrollBar()->setValue(hpos);
  g->verticalScrollBar()->setValue(0);
  g->setUpdatesEnabled(true);
  g->viewport()->update();
}

void TForm_KAVO::Load_Grid_Buttons(QTableWidget*& grid, int col) {
  if (!grid) return;
  QTableWidget* g = grid;
  const QColor face = g->palette().color(QPalette::Button);
  const QColor high = g->palette().color(QPalette::Light);
  for (int c = 0; c < g->columnCount(); ++c) {
    QTableWidgetItem* it = g->rowCount() > 0 ? g->item(0, c) : nullptr;
    if (!it && g->rowCount() > 0) {
      it = new QTableWidgetItem;
      g->setItem(0, c, it);
    }
    if (it) it->setBackground(c == col ? high : face);
  }
  g->viewport()->update();
}
