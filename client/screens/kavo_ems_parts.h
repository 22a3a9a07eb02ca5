// What the EMS screen's parts share: the grid's shape, the twelve colour
// labels, the adoption of the window's placeholder controls and the filter
// file's key.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

#include <algorithm>
#include <type_traits>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_filter_panel.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/screens/kavo_ems_screen.h"

namespace kavo_ems_parts {

using kavo_screens::Named;
using kavo_screens::PlainPanel;
using kavo_screens::Put;

inline constexpr int kCols = 7;
inline constexpr int kRowHeight = 16;

// The twelve colour labels in their fixed order.
struct EmsLabel {
  const char* Panel;
  const char* Key;
  const char* Caption;
  int R, G, B;
};
inline const EmsLabel kLabels[12] = {
    {"EM_Panel_Yellow", "Yellow", "Pastel Yellow", 255, 255, 191},
    {"EM_Panel_Orange", "Orange", "Pastel Orange", 255, 213, 191},
    {"EM_Panel_Green", "Green", "Pastel Green", 191, 255, 191},
    {"EM_Panel_Blue", "Blue", "Pastel Blue", 191, 255, 255},
    {"EM_Panel_Red", "Red", "Pastel Red", 255, 191, 255},
    {"EM_Panel_Purple", "Gray", "Pastel Purple", 228, 207, 239},
    {"EM_Panel_YellowB", "Yellow2", "Bright Yellow", 255, 255, 43},
    {"EM_Panel_OrangeB", "Orange2", "Bright Orange", 255, 155, 106},
    {"EM_Panel_GreenB", "Green2", "Bright Green", 43, 255, 43},
    {"EM_Panel_BlueB", "Blue2", "Bright Blue", 107, 137, 254},
    {"EM_Panel_RedB", "Red2", "Bright Red", 254, 107, 170},
    {"EM_Panel_PurpleB", "Gray2", "Bright Purple", 214, 139, 222},
};
inline quint32 LabelColor(const EmsLabel& l) { return quint32(l.R) | quint32(l.G) << 8 | quint32(l.B) << 16; }

inline QColor Q(quint32 c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// A new control of the screen in place of the window's placeholder of that
// name; a combo box takes over the placeholder's items (its history).
template <class W>
W* Adopt(TForm_KAVO& f, QWidget* parent, const QString& name, int l, int t, int wd, int h) {
  auto* old_box = qobject_cast<QComboBox*>(f.FindControl(name));
  W* w = Named(f, new W(parent), name, l, t, wd, h);
  if constexpr (std::is_same_v<W, QComboBox>) {
    if (old_box && old_box != w)
      for (int i = 0; i < old_box->count(); ++i) w->addItem(old_box->itemText(i));
  }
  return w;
}

inline QStringList MemoLines(const QPlainTextEdit* m) { return m->toPlainText().split('\n'); }

inline const char* const kEmsIni = "Filter-";

}  // namespace kavo_ems_parts
