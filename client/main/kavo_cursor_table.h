// The hand cursors of the clickable controls of every screen: one table of
// control names and the hand each shows ("HANDPOINTL" a left click acts,
// "HANDPOINTLR" a left or a right click, "HANDPOINTR" a right click).
#pragma once

#include <QString>
#include <vector>

class QWidget;
class TForm_KAVO;

struct KavoCursorRow {
  QString Control;  // the control's name
  QString Cursor;   // the hand's name (client/screens/kavo_cursors.h)
};

// Every control of the table, by name.
const std::vector<KavoCursorRow>& KavoCursorTable();
// Gives each control of the table that exists its hand; run at the end of
// start-up and after each page change (a screen built on first use gets its
// controls then). A cursor already right is not set again.
void UT_Set_Cursors(TForm_KAVO& f);
// The name of the hand a control shows ("" for none of the three), read
// where a user sees it: an item view's or a chart's drawing area.
QString KavoCursorNameOf(const QWidget* w);
// The hook's "cursor <name>": "ok" and the hand's name, "ok" alone for none.
void KavoAddCursorCommand(TForm_KAVO& f);
