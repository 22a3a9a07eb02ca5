// The hand cursors of the clickable cells, labels and charts, by name:
// "HANDPOINTLR" (a left or right click acts), "HANDPOINTL" (a left click),
// "HANDPOINTR" (a right click); the default arrow for an empty name.
#pragma once

#include <QCursor>
#include <QString>

QCursor KavoHandCursor(const QString& name);
