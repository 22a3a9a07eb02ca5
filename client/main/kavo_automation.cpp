// The client's automation hook (test only).
#include "client/main/kavo_automation.h"

#include <QApplication>
#include <QHash>
#include <QComboBox>
#include <QTabWidget>
#include <QKeyEvent>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <qcustomplot.h>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_fras2.h"
#include "client/net/kavo_util.h"

KavoAutomation::KavoAutomation(TForm_KAVO* form, QObject* parent) : KavoAutomationHook(form, parent), form_(form) {}

QObject* KavoAutomation::Find(const QString& name) const {
  if (QObject* o = form_->FindControl(name)) return o;
  if (QWidget* g = form_->KavoGrid(QString(name).remove("_KavoGrid"))) return g;
  return KavoAutomationHook::Find(name);
}

QStringList KavoAutomation::Names() const { return form_->ControlNames(); }

namespace {
// The grid of a name: a grid frame's grid, a data grid, or a plain grid.
TKavoGrid* DataGrid(QObject* o) {
  if (auto* f = dynamic_cast<TFrKavoGrid*>(o)) return f->Grid;
  return dynamic_cast<TKavoGrid*>(o);
}
QString Hex(const QColor& c) { return c.name(); }
// The chart of a name: a chart, or the one chart a named chart control
// draws with (the flat map of a 3D chart without OpenGL).
QCustomPlot* PlotOf(QObject* o) {
  if (auto* c = qobject_cast<QCustomPlot*>(o)) return c;
  const QList<QCustomPlot*> inner = o ? o->findChildren<QCustomPlot*>() : QList<QCustomPlot*>();
  return inner.size() == 1 ? inner.front() : nullptr;
}
// A press and release of button on a cell of a plain grid, as a user clicks it.
void ClickCell(QTableWidget* t, QTableWidgetItem* it, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QPointF at = t->visualItemRect(it).center();
  QWidget* target = t->viewport();
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, mods);
  QMouseEvent rel(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton, mods);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &rel);
}

}  // namespace

namespace {
QHash<QString, KavoAutomation::Command>& Commands() {
  static QHash<QString, KavoAutomation::Command> c;
  return c;
}
}  // namespace

void KavoAutomation::AddCommand(const QString& cmd, Command command) { Commands().insert(cmd, std::move(command)); }

bool KavoAutomation::HandleOwn(const QString& cmd, const QString& line, QString* answer) {
  // A control of a hidden page answers with the figures it would show.
  for (TKavoScreen* s : form_->Screens()) s->Settle();
  const QStringList a = line.split(' ', Qt::SkipEmptyParts);
  if (auto it = Commands().constFind(cmd); it != Commands().cend()) {
    (*it)(a, answer);
    return true;
  }
  if (cmd == "page" && a.size() == 1) {
    *answer = "ok " + QString::number(form_->G_Current_Page);
    return true;
  }
  // "page <n>": a switch to page n (record 1), as the menus' switches make it.
  if (cmd == "page" && a.size() == 2) {
    bool ok = false;
    const int n = a[1].toInt(&ok);
    if (!ok || n < 1) {
      *answer = "error no page " + a[1];
      return true;
    }
    form_->Change_Page(n, 1);
    QApplication::processEvents();
    *answer = "ok";
    return true;
  }
  // "settext <name> <text>": a text edit's whole text, "\n" in text standing for a line break.
  if (cmd == "settext" && a.size() >= 2) {
    QObject* o = Find(a[1]);
    const QString text = line.section(' ', 2).replace("\\n", "\n");
    if (auto* e = qobject_cast<QPlainTextEdit*>(o))
      e->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(o))
      t->setPlainText(text);
    else {
      *answer = "error no text edit " + a[1];
      return true;
    }
    *answer = "ok";
    return true;
  }
  if (cmd == "resize" && a.size() == 3) {
    form_->resize(a[1].toInt(), a[2].toInt());
    QApplication::processEvents();
    *answer = "ok";
    return true;
  }
  if (cmd == "key" && a.size() >= 3) {
    auto* w = qobject_cast<QWidget*>(Find(a[1]));
    const QKeySequence k = QKeySequence::fromString(a[2]);
    if (!w || k.isEmpty()) {
      *answer = "error no such object or key";
      return true;
    }
    const QKeyCombination c = k[0];
    QKeyEvent press(QEvent::KeyPress, c.key(), c.keyboardModifiers(), a.size() > 3 ? a[3] : QString());
    QKeyEvent release(QEvent::KeyRelease, c.key(), c.keyboardModifiers());
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    *answer = "ok";
    return true;
  }
  // A mouse press and release of a button on a control (a label's pop-up).
  if (cmd == "press" && a.size() >= 2) {
    auto* w = qobject_cast<QWidget*>(Find(a[1]));
    if (!w) {
      *answer = "error no object " + a[1];
      return true;
    }
    const Qt::MouseButton b = a.size() > 2 && a[2] == "right" ? Qt::RightButton : Qt::LeftButton;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    *answer = "ok";
    return true;
  }
  // A tree's items: "treechildren TREE [PATH]" the texts of the top items or
  // of the children of the item at PATH (texts joined by '/'), joined by '|';
  // "treepress TREE PATH" a left press and release on that item, as a user
  // presses it.
  if ((cmd == "treechildren" && (a.size() == 2 || a.size() == 3)) || (cmd == "treepress" && a.size() == 3)) {
    auto* t = qobject_cast<QTreeWidget*>(Find(a[1]));
    if (!t) {
      *answer = "error no tree " + a[1];
      return true;
    }
    QTreeWidgetItem* node = nullptr;
    for (const QString& text : a.size() == 3 ? a[2].split('/', Qt::SkipEmptyParts) : QStringList()) {
      QTreeWidgetItem* next = nullptr;
      const int n = node ? node->childCount() : t->topLevelItemCount();
      for (int i = 0; i < n && !next; ++i) {
        QTreeWidgetItem* c = node ? node->child(i) : t->topLevelItem(i);
        if (c->text(0) == text) next = c;
      }
      if (!next) {
        *answer = "error no item " + a[2];
        return true;
      }
      node = next;
    }
    if (cmd == "treechildren") {
      QStringList texts;
      const int n = node ? node->childCount() : t->topLevelItemCount();
      for (int i = 0; i < n; ++i) texts << (node ? node->child(i) : t->topLevelItem(i))->text(0);
      *answer = "ok " + texts.join('|');
      return true;
    }
    t->scrollToItem(node);
    const QPointF at = t->visualItemRect(node).center();
    QWidget* target = t->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    *answer = "ok";
    return true;
  }
  if (cmd == "tabtext" && a.size() == 2) {
    // The caption of a tab sheet in its tab row.
    auto* w = qobject_cast<QWidget*>(Find(a[1]));
    QWidget* p = w ? w->parentWidget() : nullptr;
    auto* t = p ? qobject_cast<QTabWidget*>(p->parentWidget()) : nullptr;
    *answer = t && t->indexOf(w) >= 0 ? "ok " + t->tabText(t->indexOf(w)) : "error no tab sheet " + a[1];
    return true;
  }
  if (cmd == "tabvisible" && a.size() == 2) {
    // Whether a tab sheet's tab is shown in the tab row it stands in.
    auto* w = qobject_cast<QWidget*>(Find(a[1]));
    QTabWidget* t = nullptr;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && !t; p = p->parentWidget()) t = qobject_cast<QTabWidget*>(p);
    *answer = t && t->indexOf(w) >= 0 ? QString("ok ") + (t->isTabVisible(t->indexOf(w)) ? "true" : "false")
                                      : "error no tab sheet " + a[1];
    return true;
  }
  if (cmd == "activate" && a.size() == 3) {
    // The user chooses entry n of a drop-down list.
    auto* c = qobject_cast<QComboBox*>(Find(a[1]));
    const int i = a[2].toInt();
    if (!c || i < 0 || i >= c->count()) {
      *answer = "error no such entry";
      return true;
    }
    c->setCurrentIndex(i);
    emit c->activated(i);
    *answer = "ok";
    return true;
  }
  if (cmd == "leftclick" && a.size() == 4 && DataGrid(Find(a[1]))) {
    // A left press and release on a data cell of a grid frame's grid.
    TKavoGrid* g = DataGrid(Find(a[1]));
    const int col = a[2].toInt(), row = a[3].toInt();
    if (col < 0 || col >= g->ColCount() || row < 1 || row >= g->RowCount()) {
      *answer = "error no such cell";
      return true;
    }
    const QPointF at = QRectF(g->visualRect(g->model()->index(row - 1, col))).center();
    QWidget* target = g->viewport();
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent rel(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &rel);
    *answer = "ok";
    return true;
  }
  if (cmd == "points" && a.size() == 2) {
    // The data points of a chart's visible plottables (a colour map counts
    // its cells that hold a value other than 0).
    QCustomPlot* c = PlotOf(Find(a[1]));
    if (!c) {
      *answer = "error no chart " + a[1];
      return true;
    }
    long long n = 0;
    for (int i = 0; i < c->plottableCount(); ++i) {
      QCPAbstractPlottable* p = c->plottable(i);
      if (!p->visible()) continue;
      if (QCPPlottableInterface1D* d = p->interface1D()) n += d->dataCount();
      else if (auto* m = qobject_cast<QCPColorMap*>(p))
        for (int x = 0; x < m->data()->keySize(); ++x)
          for (int y = 0; y < m->data()->valueSize(); ++y) n += m->data()->cell(x, y) != 0;
    }
    *answer = "ok " + QString::number(n);
    return true;
  }
  if ((cmd == "chartpress" && a.size() == 4) || (cmd == "chartrelease" && a.size() == 2)) {
    // A left press at a point of a chart given in its axes' coordinates
    // (key, value), or the release of the button.
    QCustomPlot* c = PlotOf(Find(a[1]));
    if (!c) {
      *answer = "error no chart " + a[1];
      return true;
    }
    c->replot(QCustomPlot::rpImmediateRefresh);
    const QPointF at = cmd == "chartpress"
                           ? QPointF(c->xAxis->coordToPixel(a[2].toDouble()), c->yAxis->coordToPixel(a[3].toDouble()))
                           : QPointF(c->rect().center());
    QMouseEvent e(cmd == "chartpress" ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                  c->mapToGlobal(at), Qt::LeftButton, cmd == "chartpress" ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(c, &e);
    *answer = "ok";
    return true;
  }
  if ((cmd == "leftclick" || cmd == "ctrlclick") && a.size() == 4) {
    // A left press and release on a cell of a plain grid, as a user clicks
    // it (with the Ctrl key held for "ctrlclick").
    auto* t = qobject_cast<QTableWidget*>(Find(a[1]));
    QTableWidgetItem* it = t ? t->item(a[3].toInt(), a[2].toInt()) : nullptr;
    if (!it) {
      *answer = "error no such cell";
      return true;
    }
    ClickCell(t, it, Qt::LeftButton, cmd == "ctrlclick" ? Qt::ControlModifier : Qt::NoModifier);
    *answer = "ok";
    return true;
  }
  if (auto* fr = a.size() >= 2 ? qobject_cast<TFrAS2*>(Find(a[1])) : nullptr) {
    // A system frame of the all-systems Detail page: a press on (or the
    // release of) CPU n's bar, the system button's click, its hint.
    if (cmd == "cpupress" && a.size() == 4) {
      const int cpu = a[2].toInt();
      fr->Chart->replot();
      const double top = std::max(1.0, fr->BarValue(cpu) / 2);
      const QPointF at(fr->Chart->xAxis->coordToPixel(cpu), fr->Chart->yAxis->coordToPixel(top));
      const Qt::MouseButton b = a[3] == "right" ? Qt::RightButton : Qt::LeftButton;
      QMouseEvent press(QEvent::MouseButtonPress, at, fr->Chart->mapToGlobal(at), b, b, Qt::NoModifier);
      QApplication::sendEvent(fr->Chart, &press);
      *answer = "ok";
      return true;
    }
    if (cmd == "cpurelease") {
      const QPointF at(1, 1);
      QMouseEvent rel(QEvent::MouseButtonRelease, at, fr->Chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
      QApplication::sendEvent(fr->Chart, &rel);
      *answer = "ok";
      return true;
    }
    if (cmd == "systemclick") {
      fr->SpeedButton_System->click();
      *answer = "ok";
      return true;
    }
    if (cmd == "systemhint") {
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(fr->SpeedButton_System, &enter);
      *answer = "ok " + fr->SpeedButton_System->toolTip().replace("\r\n", "|");
      return true;
    }
    if (cmd == "frame") {
      QStringList bars;
      for (int c = 0; c < TFrAS2::kCpus; ++c)
        bars << QString("%1:%2:%3")
                    .arg(fr->BarValue(c))
                    .arg(fr->BarColoured(c) ? UT_ColorToQColor(fr->BarColor(c)).name() : QString("-"))
                    .arg(fr->Chart->isHidden() ? 0 : 1);
      *answer = "ok " + QString::number(fr->isHidden() ? 0 : 1) + " " + QString::number(fr->x()) + "," +
                QString::number(fr->y()) + " " + bars.join(' ');
      return true;
    }
  }
  if (cmd == "place" && a.size() == 2) {
    // Where a control is drawn: its rectangle in the window's coordinates
    // (a grid frame's: its grid's), whether it is shown, and its parent.
    QObject* o = Find(a[1]);
    QWidget* w = DataGrid(o);
    if (!w) w = qobject_cast<QWidget*>(o);
    if (!w) {
      *answer = "error no object " + a[1];
      return true;
    }
    // A control outside the window's tree (a panel made without a parent, a
    // top-level pop-up) has no path to the window: its place comes from the
    // screen positions of both.
    const QPoint at = w == form_ || form_->isAncestorOf(w) ? w->mapTo(form_, QPoint(0, 0))
                                                           : w->mapToGlobal(QPoint(0, 0)) - form_->mapToGlobal(QPoint(0, 0));
    *answer = QString("ok %1 %2 %3 %4 %5 %6")
                  .arg(at.x())
                  .arg(at.y())
                  .arg(w->width())
                  .arg(w->height())
                  .arg(w->isVisible() ? 1 : 0)
                  .arg(w->parentWidget() ? w->parentWidget()->objectName() : QString());
    return true;
  }
  const bool cellCmd =
      cmd == "cell" || cmd == "cellcolor" || cmd == "cellhint" || cmd == "cellfits" || cmd == "rightclick";
  if (cmd == "rows" && a.size() == 2) {
    QObject* o = Find(a[1]);
    if (TKavoGrid* g = DataGrid(o))
      *answer = "ok " + QString::number(g->RowCount());
    else if (auto* t = qobject_cast<QTableWidget*>(o))
      *answer = "ok " + QString::number(t->rowCount());
    else
      *answer = "error no grid " + a[1];
    return true;
  }
  if (cmd == "column" && a.size() == 3) {
    // Every cell of one column of a data grid below its header, read in one
    // step: a grid that moves between two reads of one cell each would be
    // read half old, half new. The cells are joined by tabs.
    TKavoGrid* g = DataGrid(Find(a[1]));
    const int col = a[2].toInt();
    if (!g) {
      *answer = "error no data grid " + a[1];
    } else if (col < 0 || col >= g->ColCount()) {
      *answer = "error no such column";
    } else {
      QStringList cells;
      for (int r = 1; r < g->RowCount(); ++r) cells << g->Cells(col, r);
      *answer = "ok " + cells.join('\t');
    }
    return true;
  }
  if (!cellCmd) return false;
  if (a.size() != 4) {
    *answer = "error usage: " + cmd + " <grid> <col> <row>";
    return true;
  }
  QObject* o = Find(a[1]);
  const int col = a[2].toInt(), row = a[3].toInt();
  if (TKavoGrid* g = DataGrid(o)) {
    if (col < 0 || col >= g->ColCount() || row < 0 || row >= g->RowCount()) {
      *answer = "error no such cell";
    } else if (cmd == "cell") {
      *answer = "ok " + g->Cells(col, row);
    } else if (cmd == "cellcolor") {
      *answer = "ok " + Hex(UT_ColorToQColor(g->GetBrushCellComplete(col, row).color)) + " " +
                Hex(UT_ColorToQColor(g->GetFontCellComplete(col, row).color));
    } else if (cmd == "cellhint") {
      *answer = "ok " + g->GetHintCell(col, row);
    } else {
      const QRect r = row == 0 ? QRect(g->horizontalHeader()->sectionViewportPosition(col), 0,
                                       g->horizontalHeader()->sectionSize(col), g->horizontalHeader()->height())
                               : g->visualRect(g->model()->index(row - 1, col));
      QWidget* target = row == 0 ? static_cast<QWidget*>(g->horizontalHeader()) : g->viewport();
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()), target->mapToGlobal(QPointF(r.center())),
                        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
      QMouseEvent rel(QEvent::MouseButtonRelease, QPointF(r.center()), target->mapToGlobal(QPointF(r.center())),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      QApplication::sendEvent(target, &rel);
      *answer = "ok";
    }
    return true;
  }
  if (auto* t = qobject_cast<QTableWidget*>(o)) {
    QTableWidgetItem* it = t->item(row, col);
    if (cmd == "cell")
      *answer = "ok " + (it ? it->text() : QString());
    else if (cmd == "cellcolor")
      *answer = "ok " + (it ? Hex(it->background().color()) + " " + Hex(it->foreground().color()) : QString());
    else if (cmd == "cellhint")
      *answer = "ok " + (it ? it->toolTip() : QString());
    else if (cmd == "cellfits" && it) {
      // Whether a plain grid's cell shows its whole text, every line of it,
      // by the item's font: "ok whole", or "ok cut <need WxH> in <WxH>".
      const QFontMetrics fm(it->font());
      const QStringList lines = it->text().split('\n');
      int w = 0;
      for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
      const QSize need(w + 2, int(lines.size()) * fm.height());
      const QSize given = t->visualItemRect(it).size();
      *answer = need.width() <= given.width() && need.height() <= given.height()
                    ? QString("ok whole")
                    : QString("ok cut %1x%2 in %3x%4").arg(need.width()).arg(need.height()).arg(given.width()).arg(given.height());
    } else if (!it) {
      *answer = "error no such cell";
    } else {
      ClickCell(t, it, Qt::RightButton);
      *answer = "ok";
    }
    return true;
  }
  *answer = "error no grid " + a[1];
  return true;
}

bool KavoAutomation::ClickOther(QObject* o) {
  // A menu item: its menu closes and the item runs, as a user's choice does.
  if (auto* act = qobject_cast<QAction*>(o)) {
    if (!act->isEnabled()) return false;
    for (QWidget* m : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(m); menu && menu->isVisible()) menu->close();
    act->trigger();
    return true;
  }
  auto* w = qobject_cast<QWidget*>(o);
  return w && form_->SelectSheetByUser(w);
}

QString KavoAutomation::WidgetText(const QWidget* w) const {
  if (auto* p = dynamic_cast<const TKavoPanel*>(w)) return p->Caption();
  return KavoAutomationHook::WidgetText(w);
}
