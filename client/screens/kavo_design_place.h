// A control's place in the window's design coordinates, which the form
// resizer keeps and scales at every resize: for a screen that moves a
// control (a grid frame's grid and the row below it) after the resizer
// has taken its first place.
#pragma once

#include <QRect>

class QWidget;
class TForm_KAVO;
class TFrKavoGrid;

// A control's design place, kept by the window's resizer (which scales it
// at each resize), and its place now at the resizer's ratios.
void KavoPlaceAtDesign(TForm_KAVO& F, QWidget* w, const QRect& design);
// The design place the resizer keeps of a control (its place now when it is
// not registered).
QRect KavoDesignPlace(TForm_KAVO& F, QWidget* w);
// A grid frame's grid at its design place on the page, the frame's row below
// the grid (tools, totals, counts) and its scroll bar moved with it.
void KavoPlaceGridAtDesign(TForm_KAVO& F, TFrKavoGrid* frame, const QRect& grid);
