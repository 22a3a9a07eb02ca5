// The layout check of the automation hook's "layout" command.
#include "client/platform/kavo_layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <cmath>

#include "client/platform/kavo_automation_widgets.h"

namespace kavo_hook {

namespace {

// A label that shows nothing (no text, no picture, no frame) draws nothing.
bool DrawsSomething(const QWidget* w, const QString& text) {
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    const bool picture = !l->pixmap().isNull() || l->movie();
    if (text.trimmed().isEmpty() && !picture && l->frameShape() == QFrame::NoFrame && !l->autoFillBackground())
      return false;
  }
  return Draws(w);
}

bool Matches(const QString& pattern, const QString& name) {
  if (name.isEmpty()) return false;
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
  return re.match(name).hasMatch();
}

bool Allowed(const QList<LayoutAllowance>& allowed, const QWidget* a, const QWidget* b) {
  for (const LayoutAllowance& x : allowed) {
    const QString f = QString::fromLatin1(x.first), s = QString::fromLatin1(x.second);
    if ((Matches(f, a->objectName()) && Matches(s, b->objectName())) ||
        (Matches(f, b->objectName()) && Matches(s, a->objectName())))
      return true;
  }
  return false;
}

// The room a text needs in its control and the room it has; false when the
// control's text is no caption (an edit's or a list's content).
bool Room(const QWidget* w, const QString& text, QSize* need, QSize* has) {
  const QFontMetrics fm(w->font());
  QStyle* st = w->style();
  const int lines = int(text.count('\n')) + 1;
  int textW = 0;
  for (const QString& l : text.split('\n')) textW = std::max(textW, fm.horizontalAdvance(l));
  const int textH = fm.ascent() + fm.descent() + (lines - 1) * fm.lineSpacing();
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    if (!l->pixmap().isNull() || l->movie()) return false;
    const QRect c = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    *has = c.size();
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (l->wordWrap() || rich) {
      // The label's own layout of its text at its width.
      const QMargins m = l->contentsMargins();
      const int hfw = l->heightForWidth(l->width());
      const QSize hint = l->sizeHint();
      *need = QSize(l->wordWrap() ? 0 : hint.width() - m.left() - m.right() - 2 * l->margin(),
                    (hfw > 0 ? hfw : hint.height()) - m.top() - m.bottom() - 2 * l->margin());
      return true;
    }
    const int indent = l->indent() > 0 ? l->indent() : 0;
    *need = QSize(textW + indent, textH);
    return true;
  }
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    const bool radio = qobject_cast<const QRadioButton*>(w);
    const int ind = st->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
    const int gap = st->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                    nullptr, w);
    *need = QSize(ind + gap + textW, textH);
    *has = w->size();
    return true;
  }
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
    // The text (and icon) inside the button's frame.
    const int frame = qobject_cast<const QToolButton*>(w) ? 1 : st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const int iconW = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    *need = QSize(textW + iconW + 2 * frame, textH);
    *has = w->size();
    return true;
  }
  if (auto* p = qobject_cast<const QProgressBar*>(w)) {
    // A standing bar writes its text turned.
    *need = p->orientation() == Qt::Vertical ? QSize(textH, textW) : QSize(textW, textH);
    *has = w->size();
    return true;
  }
  if (auto* g = qobject_cast<const QGroupBox*>(w)) {
    *need = QSize(textW + 2 * fm.horizontalAdvance(' ') + (g->isCheckable() ? 20 : 0), textH);
    *has = QSize(w->width(), std::max(textH, w->height()));
    return true;
  }
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w) ||
      qobject_cast<const QAbstractItemView*>(w))
    return false;
  if (auto* f = qobject_cast<const QFrame*>(w)) {
    // A panel with a caption of its own.
    *need = QSize(textW, textH);
    *has = f->contentsRect().size();
    return true;
  }
  *need = QSize(textW, textH);
  *has = w->size();
  return true;
}

// Default names a form designer gives a control ("Label3", "RzPanel12").
bool DesignName(const QString& t) {
  static const QRegularExpression re(
      "^(Rz)?(Label|Panel|Button|BitBtn|SpeedButton|GroupBox|Edit|ComboBox|CheckBox|RadioButton|Memo|TabSheet|"
      "PageControl|Chart|Image|Shape|Bevel|StringGrid|StringAlignGrid|KavoGrid|Splitter|Frame|Form|SpinEdit|"
      "ProgressBar|Gauge|ListBox|TreeView|Series|Timer)[0-9]+$");
  return re.match(t).hasMatch();
}

// A run of words written together as a name is ("PathCount", "ExportCPU").
bool NameLike(const QString& t) {
  static const QRegularExpression re("^[A-Za-z][a-z0-9]+[A-Z][A-Za-z0-9]*$|^[A-Za-z]+_[A-Za-z0-9_]+$");
  return re.match(t).hasMatch();
}

// The first row of the view a user should see, not in its view or cut off
// by what lies around the view.
bool FirstRowHidden(QWidget* form, QAbstractItemView* v, const QRect& seen_view) {
  QAbstractItemModel* m = v->model();
  if (!m || m->rowCount(v->rootIndex()) == 0 || m->columnCount(v->rootIndex()) == 0) return false;
  int col = 0;
  if (auto* t = qobject_cast<QTableView*>(v))
    while (col < m->columnCount(v->rootIndex()) && t->isColumnHidden(col)) ++col;
  if (col >= m->columnCount(v->rootIndex())) return false;
  int row = 0;
  if (auto* t = qobject_cast<QTableView*>(v)) {
    // An empty list keeps one blank row folded to no height: it holds no
    // data, so the first row to see is the first after it that does.
    auto blank = [&](int r) {
      if (t->rowHeight(r) > 0) return false;
      for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
        if (!m->index(r, c, v->rootIndex()).data().toString().trimmed().isEmpty()) return false;
      return true;
    };
    while (row < m->rowCount(v->rootIndex()) && (t->isRowHidden(row) || blank(row))) ++row;
  }
  if (row >= m->rowCount(v->rootIndex())) return false;
  const QRect r = v->visualRect(m->index(row, col, v->rootIndex()));
  if (r.isEmpty()) return true;
  QWidget* vp = v->viewport();
  const QRect inView = QRect(QPoint(0, 0), vp->size());
  const int top = std::max(r.top(), inView.top()), bottom = std::min(r.bottom(), inView.bottom());
  if (r.top() < 0 || bottom - top + 1 < r.height()) return true;
  // The row in the window, inside what is seen of the view.
  const QRect inWindow(WindowRect(form, vp).topLeft() + r.topLeft(), r.size());
  const QRect part = inWindow & seen_view;
  return part.height() < r.height() || part.width() <= 0;
}

QString Rect(const QRect& r) { return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The least contrast of a text on its background that reads.
constexpr double kMinContrast = 2.0;

QString Size(QSize s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }

// A scroll area's view: what lies in it beyond its edges is reached by
// scrolling.
bool IsScrollView(const QWidget* w) {
  if (w && w->property("kavoScrollView").toBool()) return true;  // a view scrolled by a bar of its own
  const QWidget* p = w ? w->parentWidget() : nullptr;
  auto* a = qobject_cast<const QAbstractScrollArea*>(p);
  return a && a->viewport() == w;
}

bool InScrollView(const QWidget* w, const QWidget* form) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p && p != form; p = p->parentWidget())
    if (IsScrollView(p)) return true;
  return false;
}

// The rectangle inside a control's frame, in its own coordinates, that its
// controls must lie in (a group box's below the line of its title, inside
// its frame lines); the whole control when it draws no frame.
QRect Inner(const QWidget* w) {
  if (auto* g = qobject_cast<const QGroupBox*>(w)) {
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = g->title();
    o.lineWidth = 1;
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel |
                    (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
    if (g->isFlat()) o.features |= QStyleOptionFrame::Flat;
    const QRect frame = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxFrame, g);
    if (g->isFlat() || frame.isEmpty()) return g->rect();
    return frame.adjusted(1, 1, -1, -1);
  }
  if (auto* f = qobject_cast<const QFrame*>(w); f && f->frameShape() != QFrame::NoFrame && f->frameWidth() > 0 &&
                                                 !qobject_cast<const QAbstractScrollArea*>(w))
    return f->frameRect().adjusted(f->frameWidth(), f->frameWidth(), -f->frameWidth(), -f->frameWidth());
  return w->rect();
}

// A control whose inner widgets are its own parts (a spin box's edit, a
// combo box's, a tab widget's bar and pages): its parts are not checked
// against its frame. (A scroll area's own parts, its view and bars' boxes,
// are Qt's; a panel put over a scroll area is checked.)
bool OwnParts(const QWidget* w) {
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) || w->inherits("QTabWidget") ||
         qobject_cast<const QTabBar*>(w);
}

// The relative luminance of a colour (sRGB).
double Luminance(const QColor& c) {
  auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The contrast of two colours: 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
  const double x = Luminance(a), y = Luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// What a widget's text is drawn on: its own background when it fills it,
// else the nearest parent's that does (the window's at the end).
QColor Background(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (p->autoFillBackground() || p->testAttribute(Qt::WA_StyledBackground) || p->isWindow())
      return p->palette().color(p->backgroundRole());
  }
  return w->palette().color(QPalette::Window);
}

}  // namespace

QStringList LayoutFaults(QWidget* form, const LayoutRules& rules) {
  const QList<ShownEntry> e = ShownEntries(form);
  const QStringList ids = ShownIds(e);
  auto textOf = [&](const QWidget* w) { return rules.text_of ? rules.text_of(w) : ShownText(w); };
  QStringList texts;
  for (const ShownEntry& x : e) texts << textOf(x.w);

  // Names of the window's objects and their last parts.
  QSet<QString> names, lastParts;
  for (QObject* o : form->findChildren<QObject*>()) {
    const QString n = o->objectName();
    if (n.isEmpty() || n.startsWith("qt_")) continue;
    names << n;
    const QString last = n.section('_', -1);
    if (last != n && NameLike(last)) lastParts << last;
  }

  QStringList out;
  // Overlaps: between two controls neither of which holds the other.
  QList<bool> draws;
  for (qsizetype i = 0; i < e.size(); ++i)
    draws << (i > 0 && !e[i].w->objectName().startsWith("qt_") && DrawsSomething(e[i].w, texts[i]));
  auto holds = [&](qsizetype a, qsizetype b) {  // a is an ancestor of b
    for (qsizetype p = e[b].parent; p >= 0; p = e[p].parent)
      if (p == a) return true;
    return false;
  };
  auto overlap = [&](qsizetype a, qsizetype b) {
    const QRect x = e[a].seen & e[b].seen;
    return x.width() > 1 && x.height() > 1;
  };
  for (qsizetype i = 1; i < e.size(); ++i) {
    if (!draws[i]) continue;
    for (qsizetype j = i + 1; j < e.size(); ++j) {
      if (!draws[j] || holds(i, j) || holds(j, i) || !overlap(i, j)) continue;
      // Drawn on the other: wholly inside a control drawn before it.
      if (e[i].r.contains(e[j].r)) continue;
      // Said once, of the outermost controls that overlap.
      const qsizetype pi = e[i].parent, pj = e[j].parent;
      if (pi > 0 && !holds(pi, j) && draws[pi] && overlap(pi, j)) continue;
      if (pj > 0 && !holds(pj, i) && draws[pj] && overlap(i, pj)) continue;
      if (Allowed(rules.allowed, e[i].w, e[j].w)) continue;
      out << "overlap " + ids[i] + " " + ids[j];
    }
  }

  // A control crossing its parent's frame or the window's edge: part of it
  // is cut away or drawn over the frame's lines. In a scroll area's view the
  // rest is reached by scrolling.
  const QRect window(QPoint(0, 0), form->size());
  for (qsizetype i = 1; i < e.size(); ++i) {
    QWidget* w = e[i].w;
    if (w->objectName().startsWith("qt_") || !draws[i] || e[i].r.isEmpty()) continue;
    const qsizetype p = e[i].parent;
    QWidget* pw = e[p].w;
    // A tab widget's bar and pages are its own; a spin box's or combo box's
    // edit must lie inside its box like any control.
    if (pw->inherits("QTabWidget") || qobject_cast<const QTabBar*>(pw) || IsScrollView(pw)) continue;
    const QRect inner = Inner(pw).translated(e[p].r.topLeft());
    const QRect r = e[i].r.adjusted(1, 1, -1, -1);  // a pixel either way is no crossing
    const bool outOfWindow = !window.contains(r) && !InScrollView(w, form);
    if (p > 0 && !inner.contains(r) && !(outOfWindow && inner.contains(r & window)))
      out << "frame " + ids[i] + " " + ids[p] + " " + Rect(e[i].r) + " in " + Rect(inner);
    else if (outOfWindow)
      out << "window " + ids[i] + " " + Rect(e[i].r) + " in " + Rect(window);
  }

  // A control shown that a user cannot reach: visible, its parent seen, but
  // itself outside the window or its parent, and no scrolling brings it in.
  {
    QSet<const QWidget*> listed;
    for (const ShownEntry& x : e) listed << x.w;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (listed.contains(w) || w->isWindow() || w->objectName().startsWith("qt_") || w->size().isEmpty()) continue;
      QWidget* pw = w->parentWidget();
      if (!pw || !listed.contains(pw) || !w->isVisibleTo(form) || InScrollView(w, form) || IsScrollView(pw)) continue;
      // The inner widgets of a grid or chart, or a control's own parts.
      bool leafPart = OwnParts(pw);
      for (const QWidget* a = pw; a && a != form; a = a->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(a) || a->inherits("QCustomPlot")) leafPart = true;
      if (leafPart || !Draws(w)) continue;
      out << "unreachable " + EscapeShown(w->objectName().isEmpty() ? QString(w->metaObject()->className())
                                                                     : w->objectName()) +
                 " " + Rect(WindowRect(form, w));
    }
  }

  for (qsizetype i = 1; i < e.size(); ++i) {
    QWidget* w = e[i].w;
    const QString& text = texts[i];
    if (!text.isEmpty()) {
      QSize need, has;
      // A pixel either way may go: the advance ends in the last glyph's
      // bearing, and the descent's last row is blank in all glyphs but a few.
      if (Room(w, text, &need, &has) && (need.width() > has.width() + 1 || need.height() > has.height() + 1))
        out << "cut " + ids[i] + " " + Size(need) + " in " + Size(has);
      const QString t = text.trimmed();
      QString bare = t;
      if (bare.endsWith(':')) bare.chop(1);
      if (!t.isEmpty() && !rules.own_words.contains(bare) &&
          (names.contains(bare) || lastParts.contains(bare) || DesignName(bare)))
        out << "name " + ids[i] + " " + EscapeShown(t);
      // Every character a control draws: no control character, none its
      // font has no glyph for (line breaks of a label's own lines aside).
      const QFontMetrics fm(w->font());
      const bool multiline = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
      for (const uint c : text.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        if ((control && !(multiline && c == '\n')) || (!control && !fm.inFontUcs4(c))) {
          out << "glyph " + ids[i] + " " + EscapeShown(text, w);
          break;
        }
      }
    }
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && FirstRowHidden(form, v, e[i].seen))
      out << "grid " + ids[i];
    // A figure or caption a user can tell from what it is drawn on: a label
    // or a panel's text against its background (yellow on white is not).
    if (!text.trimmed().isEmpty() && (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))) {
      const QColor fg = w->palette().color(w->foregroundRole()), bg = Background(w);
      if (w->isEnabled() && Contrast(fg, bg) < kMinContrast)
        out << QString("contrast %1 %2 on %3").arg(ids[i], fg.name(), bg.name());
    }
    if (rules.own) out << rules.own(w, ids[i]);
  }
  return out;
}

}  // namespace kavo_hook
