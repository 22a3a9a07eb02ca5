// What the export screen's files share: the panels' texts, the day names
// and the small helpers of its check lists and radio groups.
#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QListWidget>
#include <QPalette>
#include <QSignalBlocker>
#include <QWidget>

namespace kavo_he {

inline const char kStatusHint[] = "This section will display detail about any error that occurs";
inline const char kStopped[] = " Error occured - Export stopped prematurely";
inline const char kScriptSet[] = "Set by Current Monitored System";
inline const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

inline void Red(QWidget* w, bool red) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  w->setPalette(pal);
  w->setProperty("kavoRed", red);
}

inline void Check(QListWidget* list, int i, bool on) {
  if (QListWidgetItem* it = list->item(i)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

inline void CheckAll(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) Check(list, i, true);
}

// Radio buttons of a group all unchecked.
inline void UncheckAll(QButtonGroup* g) {
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) {
    QSignalBlocker block(b);
    b->setChecked(false);
  }
  g->setExclusive(true);
}

}  // namespace kavo_he
