// What a user sees of a window, for the automation hook: the shown widgets in
// stacking order, one line each, and the place and visibility of one.
#include "client/platform/kavo_automation_widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegion>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace kavo_hook {

namespace {

// A mnemonic's '&' is not drawn ("&&" draws one '&').
QString WithoutMnemonic(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Skips the '&' and copies whatever follows it, so "&Save && Exit" becomes "Save & Exit". A
    // lone '&' at the end has nothing to mark and is dropped.
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    else if (s[i] == '&') continue;
    out += s[i];
  }
  return out;
}

}  // namespace

bool Draws(const QWidget* w) {
  if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) ||
      w->testAttribute(Qt::WA_StyledBackground))
    return true;
  // The exact class is compared, not inheritance: a subclass with its own meta object may paint
  // something and so counts as drawing.
  const QMetaObject* m = w->metaObject();
  if (m == &QWidget::staticMetaObject || m == &QStackedWidget::staticMetaObject) return false;
  if (m == &QFrame::staticMetaObject) return static_cast<const QFrame*>(w)->frameShape() != QFrame::NoFrame;
  return true;
}

namespace {

// An item view or a chart: its cells and plot are read by their own
// commands, its inner widgets are not listed.
bool IsLeaf(const QWidget* w) { return qobject_cast<const QAbstractItemView*>(w) || w->inherits("QCustomPlot"); }

// The widget children of w that may be seen, back to front.
QList<QWidget*> OpenChildren(const QWidget* w) {
  // Qt keeps children in stacking order, the topmost last. isHidden asks only about the widget
  // itself, so the list is also right while the window is not yet shown.
  QList<QWidget*> out;
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && !c->isHidden()) out << c;
  return out;
}

// What of seen (window coordinates) lies under no later sibling of w that
// draws; at: w's parent's place in the window.
QRegion Uncovered(const QWidget* w, QPoint at, const QRect& seen) {
  QRegion rest(seen);
  const QWidget* p = w->parentWidget();
  if (!p) return rest;
  // Siblings before w in the list lie beneath it and cannot cover it; subtraction starts once w
  // has been passed.
  bool later = false;
  for (QObject* o : p->children()) {
    if (o == w) {
      later = true;
      continue;
    }
    auto* c = qobject_cast<QWidget*>(o);
    if (later && c && !c->isWindow() && !c->isHidden() && Draws(c)) rest -= QRect(at + c->pos(), c->size());
  }
  return rest;
}

// A dynamic property on the widget holds its number, so the number lasts as long as the widget
// does.
const char kIdProperty[] = "kavoHookId";

struct Walk {
  using Entry = ShownEntry;
  // A parent is appended before its children and nothing is removed, so the parent indexes stay
  // valid while the list grows.
  QList<Entry> entries;

  // Adds the children of entry `at` and theirs (clip: what of it is seen).
  void Children(qsizetype at, const QRect& clip) {
    // The pointer and origin are copied out because the recursion below appends to entries, which
    // may move its elements.
    QWidget* w = entries[at].w;
    if (IsLeaf(w)) return;
    const QPoint origin = entries[at].r.topLeft();
    const QList<QWidget*> kids = OpenChildren(w);
    QList<QRect> rects;
    for (QWidget* c : kids) rects << QRect(origin + c->pos(), c->size());
    for (qsizetype i = 0; i < kids.size(); ++i) {
      const QRect seen = rects[i] & clip;
      // Children are clipped to what is seen of their parent, so when nothing is left the whole
      // subtree can be skipped.
      if (seen.isEmpty()) continue;
      QRegion rest(seen);
      // Only later siblings on this level are subtracted, so a child of a covered parent can still
      // say "no". If 100 by 20 pixels are seen and a later label lies over the right 40, a 60 by
      // 20 rest remains and the answer is "part".
      for (qsizetype j = i + 1; j < kids.size() && !rest.isEmpty(); ++j)
        if (Draws(kids[j])) rest -= rects[j];
      const char* covered = rest.isEmpty() ? "all" : rest == QRegion(seen) ? "no" : "part";
      entries << Entry{kids[i], at, rects[i], seen, covered};
      Children(entries.size() - 1, seen);
    }
  }
};

// The ids of the entries: a name that no other listed widget has, else the
// number the widget was given when first listed (after its name, if any).
QStringList Ids(const QList<Walk::Entry>& entries) {
  QHash<QString, int> names;
  // Names are counted over the listed widgets only. With two widgets named "ok" the ids may be
  // "ok#1" and "ok#2"; once just one of them is listed, its id is plain "ok".
  for (const Walk::Entry& e : entries) ++names[e.w->objectName()];
  QStringList ids;
  for (const Walk::Entry& e : entries) {
    const QString n = e.w->objectName();
    const bool named = !n.isEmpty() && !n.startsWith("qt_");
    // Blanks separate the fields of a line, so those inside a name are escaped too.
    const QString name = named ? EscapeShown(n).replace(' ', "\\x20") : QString();
    if (named && names.value(n) == 1) {
      ids << name;
      continue;
    }
    // One counter serves the whole process, so two widgets do not get the same number, even across
    // windows.
    static int next = 0;
    QVariant v = e.w->property(kIdProperty);
    if (!v.isValid()) {
      v = ++next;
      e.w->setProperty(kIdProperty, v);
    }
    ids << name + "#" + QString::number(v.toInt());
  }
  return ids;
}

}  // namespace

QString ShownText(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    // A label with AutoText decides by mightBeRichText, and the same test is made here:
    // "<b>Ready</b>" gives "Ready", but keeps its tags when the format is plain text.
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    return rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
  }
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return WithoutMnemonic(b->text());
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return WithoutMnemonic(g->title());
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->displayText();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  if (auto* t = qobject_cast<const QTabBar*>(w)) {
    QStringList tabs;
    for (int i = 0; i < t->count(); ++i)
      if (t->isTabVisible(i)) tabs << WithoutMnemonic(t->tabText(i));
    return tabs.join('|');
  }
  if (auto* p = qobject_cast<const QProgressBar*>(w)) return p->isTextVisible() ? p->text() : QString();
  return QString();
}

QString EscapeShown(const QString& text, const QWidget* font_of) {
  std::optional<QFontMetrics> fm;
  // Whole code points are used so that a character outside the 16-bit range gets one escape rather
  // than two surrogate halves.
  const QList<uint> u = text.toUcs4();
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < u.size(); ++i) {
    const char32_t c = u[i];
    // The backslash is escaped too, or a text holding a literal \x0a would read like an escaped
    // line feed. Blanks inside the text stay as they are.
    bool esc = c == '\\' || c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c == ' ' && (i == 0 || i == u.size() - 1));
    if (!esc && c > 0x7f) {
      const QChar::Category cat = QChar::category(c);
      esc = !QChar::isPrint(c) || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
      if (!esc && font_of) {
        // The metrics are built at the first character that needs them; plain ASCII text never
        // does.
        if (!fm) fm.emplace(font_of->font());
        esc = !fm->inFontUcs4(c);
      }
    }
    if (!esc)
      out += QString::fromUcs4(&c, 1);
    else if (c <= 0xff)
      out += QString("\\x%1").arg(uint(c), 2, 16, QChar('0'));
    else
      out += QString("\\x{%1}").arg(uint(c), 4, 16, QChar('0'));
  }
  return out;
}

QList<ShownEntry> ShownEntries(QWidget* form) {
  Walk walk;
  const QRect all(QPoint(0, 0), form->size());
  // The window is entry 0, with its origin at 0,0, and its full area is the clip that its children
  // start from.
  walk.entries << Walk::Entry{form, -1, all, all, "no"};
  walk.Children(0, all);
  return walk.entries;
}

QStringList ShownIds(const QList<ShownEntry>& entries) { return Ids(entries); }

QStringList ShownWidgets(QWidget* form, const std::function<QString(const QWidget*)>& text_of) {
  Walk walk;
  walk.entries = ShownEntries(form);
  // The ids run parallel to the entries, so a parent's index also finds its id.
  const QStringList ids = Ids(walk.entries);
  QStringList out;
  for (qsizetype i = 0; i < walk.entries.size(); ++i) {
    const Walk::Entry& e = walk.entries[i];
    QString line = QString("%1 %2 %3 %4,%5,%6,%7 %8")
                       .arg(ids[i], e.parent < 0 ? QString("-") : ids[e.parent],
                            QString::fromLatin1(e.w->metaObject()->className()))
                       .arg(e.r.x())
                       .arg(e.r.y())
                       .arg(e.r.width())
                       .arg(e.r.height())
                       .arg(QLatin1String(e.covered));
    const QString text = text_of ? text_of(e.w) : ShownText(e.w);
    // The text is appended after the placeholders are filled, so a "%1" in it is kept as it is.
    if (!text.isEmpty()) line += ' ' + EscapeShown(text, e.w);
    out << line;
  }
  return out;
}

QRect WindowRect(const QWidget* form, const QWidget* w) {
  // mapTo is valid only for an ancestor; for other widgets the difference of the two screen
  // positions gives the place.
  const QPoint at = w == form || form->isAncestorOf(w) ? w->mapTo(form, QPoint(0, 0))
                                                      : w->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0));
  return QRect(at, w->size());
}

bool IsShown(const QWidget* form, const QWidget* w) {
  if (w != form && (!form->isAncestorOf(w) || !w->isVisibleTo(form))) return false;
  for (const QWidget* p = w; p != form; p = p->parentWidget())
    if (p->isWindow()) return false;
  QRegion seen(WindowRect(form, w));
  // Climbs from w to the window. Each step clips to the parent and takes away what lies over the
  // current widget there, so unlike the covered field this also counts siblings of the parents.
  for (const QWidget* p = w; p != form && !seen.isEmpty(); p = p->parentWidget()) {
    const QWidget* up = p->parentWidget();
    const QRect upRect = WindowRect(form, up);
    seen &= upRect;
    // Uncovered takes a rectangle, and the bounding one fills any holes cut on lower levels.
    // Intersecting with seen again keeps those parts hidden.
    seen = Uncovered(p, upRect.topLeft(), seen.boundingRect()) & seen;
  }
  return !seen.isEmpty();
}

}  // namespace kavo_hook
