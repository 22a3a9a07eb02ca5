// The pages' stand-in controls: until a screen builds its own control of a
// name, the page shows a stand-in of that name (with its caption). The
// stand-ins are kept by name so that a screen's own control replaces one.
#pragma once

#include <QString>

class QWidget;

void KavoStandIn_Add(QWidget* w);
// The stand-in of the name, or nullptr (none, or gone).
QWidget* KavoStandIn(const QString& name);
// Frees a stand-in still on its page, with its caption; false when it is
// not on its page (a screen took it).
bool KavoStandIn_Free(QWidget* w);
