// A chart's drawing after its figures changed. A chart that shows is drawn
// once the event loop has handled what is queued (all changes of one pass,
// one drawing, as a queued replot) and painted with the window's next paint
// pass. A chart that does not show (its page, or
// its view on the page, is hidden) keeps its figures and is drawn when it
// shows, or when it is painted while hidden (a picture of its page), so that
// a reply for a page nobody looks at costs no drawing.
#pragma once

class QCustomPlot;

void KavoReplot(QCustomPlot* chart);
// Whether a hidden chart has figures it has not drawn yet.
bool KavoReplotDue(const QCustomPlot* chart);

class QCoreApplication;
// A chart that a layout squeezes to no width or no height (a page's layout
// while the window is resized) has nothing to draw: its resize to that size
// is not handed to it, which would draw every layer into an empty buffer
// and warn for each; it keeps its last size until a real one comes.
// Installed once on the application.
void KavoQuietEmptyCharts(QCoreApplication* app);
