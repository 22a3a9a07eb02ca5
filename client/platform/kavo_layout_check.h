// The layout check of the automation hook's "layout" command: what a user
// cannot read on the window as it is shown, one fault a line:
//   overlap <a> <b>             two shown controls overlap, neither lying
//                               wholly on the other (drawn behind it), and no
//                               allowance names the pair;
//   cut <a> <w>x<h> in <w>x<h>  a caption, label or button text needs more
//                               room than its control gives it (font metrics);
//   name <a> <text>             a shown text is an object name, the last part
//                               of one, or a design-time default name;
//   glyph <a> <text>            a shown text holds a control character or one
//                               its font cannot draw (written as \xNN);
//   grid <a>                    a shown grid holds rows but its first data row
//                               is not in view;
// and what the program's own check adds (a chart's legend outside its plot).
// The ids are those of the hook's "widgets" list.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kavo_hook {

// An overlap allowed on purpose: two controls whose object names match the
// patterns (wildcards '*' and '?', in either order), and why.
struct LayoutAllowance {
  const char* first;
  const char* second;
  const char* reason;
};

struct LayoutRules {
  // The shown text of a widget (ShownText, or a program's own controls').
  std::function<QString(const QWidget*)> text_of;
  // The faults a program finds in its own controls (id: the widget's id).
  std::function<QStringList(QWidget* w, const QString& id)> own;
  QList<LayoutAllowance> allowed;
  // Texts the system shows as they stand though they read like a name.
  QSet<QString> own_words;
};

QStringList LayoutFaults(QWidget* form, const LayoutRules& rules);

}  // namespace kavo_hook
