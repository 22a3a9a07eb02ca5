// The Expand grid kinds (kavo_kinds_expand.cpp) and what their row decoders
// take from the screens: the probe row of a probed reply, the diagram's
// "Hidden" settings, the frames of other kinds, and the merged path and line
// records of the Connections lists.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/views/kavo_kinds.h"

class TFrKavoGrid;

// The three fields of the probe row whose socket received the last reply
// of a probe code (340, 341, 348, 361).
struct KavoExpandProbe {
  QString Net, SysName;
  int SysNbr = -1;
};
std::function<KavoExpandProbe(int code)>& KavoExpandProbeSource();
// Whether KAVO.ini has "Hidden" set in the section ("ExpSys-<nbr>-<net>").
std::function<bool(const QString& section)>& KavoExpandHiddenSource();
// The frame of a kind (EDMC reads the EDP grid).
std::function<TFrKavoGrid*(const QString& kind)>& KavoExpandFrameSource();

// The merged records of EDP (14 texts) and EDL (9 texts), as one record.
QByteArray KavoExpandMergedRecord(const QStringList& texts);
QStringList KavoExpandMergedTexts(const QByteArray& rec);

// The nineteen kinds, in the order the group creator makes them.
std::vector<KavoKindRow> KavoExpandKindRows();
const QStringList& KavoExpandKindOrder();
