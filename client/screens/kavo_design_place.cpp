// A control's place in the window's design coordinates, which the form resizer
// keeps and scales at every resize.
#include "client/screens/kavo_design_place.h"

#include <QScrollBar>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_form.h"

// Writes a control's unscaled rectangle into its resizer entry and applies the scaled one at once,
// so later resizes start from the new place. KavoDesignPlace reads that entry back, and
// KavoPlaceGridAtDesign uses both to shift a grid frame's parts together.
void KavoPlaceAtDesign(TForm_KAVO& F, QWidget* w, const QRect& design) {
  if (!w) return;
  if (F.FormResizer)
    for (const auto& e : F.FormResizer->Entries())
      if (e->Control == w) {
        e->OrigLeft = design.x();
        e->OrigTop = design.y();
        e->OrigWidth = design.width();
        e->OrigHeight = design.height();
      }
  const double hr = F.G_Resizer_Height_Ratio, wr = F.G_Resizer_Width_Ratio;
  w->setGeometry(int(std::lround(design.x() * wr)), int(std::lround(design.y() * hr)),
                 int(std::lround(design.width() * wr)), int(std::lround(design.height() * hr)));
}

QRect KavoDesignPlace(TForm_KAVO& F, QWidget* w) {
  if (F.FormResizer)
    for (const auto& e : F.FormResizer->Entries())
      if (e->Control == w) return QRect(e->OrigLeft, e->OrigTop, e->OrigWidth, e->OrigHeight);
  return w->geometry();
}

void KavoPlaceGridAtDesign(TForm_KAVO& F, TFrKavoGrid* frame, const QRect& grid) {
  if (!frame || !frame->Grid) return;
  auto design = [&F](QWidget* w) { return KavoDesignPlace(F, w); };
  // Read before the grid moves: the next call overwrites the stored place, and dx and dy would
  // come out as zero.
  const QRect was = design(frame->Grid);
  KavoPlaceAtDesign(F, frame->Grid, grid);
  if (QScrollBar* s = frame->ScrollBar) {
    const QRect d = design(s);
    // QRect::right() is x + width - 1, so the added 1 sets the bar flush with the grid.
    KavoPlaceAtDesign(F, s, QRect(grid.right() + 1, grid.y(), d.width(), grid.height()));
  }
  // The row below the grid moves with the grid's foot and right edge.
  const int dy = grid.bottom() - was.bottom(), dx = grid.right() - was.right();
  for (QWidget* w : {static_cast<QWidget*>(frame->KavoGrid_RzBitBtn_Tools), static_cast<QWidget*>(frame->RzPanel_Totals),
                     static_cast<QWidget*>(frame->RzPanel_Counts)}) {
    if (!w) continue;
    const QRect d = design(w);
    const bool right = w != frame->KavoGrid_RzBitBtn_Tools;
    // The tools button follows the grid's left edge, the two panels its right. From (0,0,100,50)
    // to (10,0,120,60), the button moves 10 across, the panels 30, and all go down 10.
    KavoPlaceAtDesign(F, w, d.translated(right ? dx : grid.x() - was.x(), dy));
  }
}
