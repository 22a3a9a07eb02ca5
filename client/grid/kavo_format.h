// The cell formatter that every grid of the main window uses as its
// OnFormatCell: the value of a column turned into the cell's text by the
// column's format code.
#pragma once

#include <QString>

class TKavoGrid;

QString KavoGridFormatCell(TKavoGrid* sender, int colFmt, const QString& colHeader, const QString& data);
