// The Disk Entity Detail panel: one Disk Entity row as a card, floating over
// the Disk Entity page until its "X" or a page change hides it.
#pragma once

class QLabel;
class QWidget;
class TForm_KAVO;

// Builds the panel on the page (hidden), with its labelled value panels and
// its cache grid, every control registered under its name.
QLabel* KavoDiskEntityDetail_Create(TForm_KAVO& f, QWidget* page);
