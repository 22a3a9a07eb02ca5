// The automation hook's list of shown widgets on the window with its
// screens: on the Overview, Process Detail and Expand Path Detail pages every
// label a user sees (named or not) is listed with its place, inside its
// parent's, and its text; a hidden control is not listed; the hook's
// geometry and shown answers for a control hidden, covered and seen.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QRegion>
#include <QSet>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/tests/kavo_env.h"
#include "client/screens/kavo_screens_install.h"

namespace {

struct Line {
  QString id, parent, cls, covered, text;
  QRect r;
};

// The text of a line as the hook writes it, read back.
QString Unescape(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || s.mid(i + 1, 1) != "x") {
      out += s[i];
      continue;
    }
    const bool wide = s.mid(i + 2, 1) == "{";
    const qsizetype end = wide ? s.indexOf('}', i) : i + 3;
    const QString hex = wide ? s.mid(i + 3, end - i - 3) : s.mid(i + 2, 2);
    const char32_t c = hex.toUInt(nullptr, 16);
    out += QString::fromUcs4(&c, 1);
    i = end;
  }
  return out;
}

QList<Line> Lines(const QString& answer) {
  const QStringList l = answer.split('\n');
  EXPECT_EQ(l.value(0), "ok " + QString::number(l.size() - 1));
  QList<Line> out;
  for (const QString& s : l.mid(1)) {
    const QStringList r = s.section(' ', 3, 3).split(',');
    out << Line{s.section(' ', 0, 0),
                s.section(' ', 1, 1),
                s.section(' ', 2, 2),
                s.section(' ', 4, 4),
                Unescape(s.section(' ', 5)),
                QRect(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt())};
  }
  return out;
}

// Labels known to run past their parent's edge, so a user sees them cut: the
// layout faults of their pages, each with what is wrong.
const QSet<QString> kOutsideTheirParent = {
    // Process Detail: the file list's status panel runs past the right edge
    // of its tab sheet at every window size.
    "MPFE_Panel_Status",
};

class HookWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program starts: the screens installed, then the window shown,
    // which runs its start-up.
    f = std::make_unique<TForm_KAVO>(QStringList());
    f->ShowMessage = [p = f.get()](const QString&, const QString& t) { p->setProperty("kavoShown", t); };
    KavoScreens_Install(*f);
    f->show();
    QElapsedTimer t;
    t.start();
    while (!f->Started() && t.elapsed() < 180000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(f->Started());
    f->resize(800, 572);  // the first-use size
    QApplication::processEvents();
    hook = std::make_unique<KavoAutomation>(f.get());
  }
  void Show(int page) {
    f->Change_Page(page, 1);
    QApplication::processEvents();
  }
  // The labels Qt itself would paint some of on the window (not in a grid's
  // or a chart's cells, not in a window of their own).
  QList<QLabel*> SeenLabels() const {
    QList<QLabel*> out;
    for (QLabel* l : f->findChildren<QLabel*>()) {
      if (l->window() != f.get() || !l->isVisible() || l->visibleRegion().isEmpty()) continue;
      bool inCells = false;
      for (QWidget* p = l->parentWidget(); p && !inCells; p = p->parentWidget())
        inCells = qobject_cast<QAbstractItemView*>(p) || p->inherits("QCustomPlot");
      if (!inCells) out << l;
    }
    return out;
  }
  // Every seen label listed, with its class, place and text, inside its
  // parent's rectangle; the number of labels checked.
  int CheckLabels(const QList<Line>& lines) {
    QHash<QString, const Line*> byId;
    QMultiHash<QRect, const Line*> byRect;
    for (const Line& x : lines) {
      byId.insert(x.id, &x);
      byRect.insert(x.r, &x);
    }
    int n = 0;
    for (QLabel* l : SeenLabels()) {
      const QRect r(l->mapTo(f.get(), QPoint(0, 0)), l->size());
      const Line* found = nullptr;
      for (const Line* x : byRect.values(r))
        if (x->cls == l->metaObject()->className() && (Qt::mightBeRichText(l->text()) || x->text == l->text()) &&
            (l->objectName().isEmpty() || x->id.startsWith(l->objectName())))
          found = x;
      const std::string what =
          (l->objectName().isEmpty() ? "unnamed \"" + l->text() + "\"" : l->objectName()).toStdString();
      if (!found) {
        ADD_FAILURE() << "not listed: " << what << " at " << r.x() << "," << r.y();
        continue;
      }
      ++n;
      const Line* parent = byId.value(found->parent);
      if (!parent) {
        ADD_FAILURE() << "no parent line for " << what;
        continue;
      }
      if (kOutsideTheirParent.contains(l->objectName())) continue;
      EXPECT_TRUE(parent->r.contains(found->r))
          << what << " " << found->r.x() << "," << found->r.y() << "," << found->r.width() << ","
          << found->r.height() << " outside " << parent->id.toStdString();
    }
    return n;
  }
  const Line* ById(const QList<Line>& lines, const QString& id) const {
    for (const Line& x : lines)
      if (x.id == id) return &x;
    return nullptr;
  }
  QList<Line> Widgets() {
    return Lines(hook->Handle("widgets"));
  }

  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  std::unique_ptr<KavoAutomation> hook;
};

TEST_F(HookWidgets, EveryLabelSeenOnThreePagesIsListedInsideItsParent) {
  for (int page : {6, 16, 61}) {
    SCOPED_TRACE(page);
    Show(page);
    ASSERT_EQ(f->G_Current_Page, page);
    const QList<Line> lines = Widgets();
    EXPECT_GT(CheckLabels(lines), 5);
    // No hidden widget is listed: a name listed as it stands belongs to a
    // visible widget.
    for (const Line& x : lines) {
      if (x.id.contains('#')) continue;
      bool visible = x.id == f->objectName();
      for (QWidget* w : f->findChildren<QWidget*>(x.id)) visible = visible || w->isVisible();
      EXPECT_TRUE(visible) << x.id.toStdString();
    }
  }
}

TEST_F(HookWidgets, AControlHiddenOrCoveredIsNotShown) {
  Show(16);
  QList<Line> lines = Widgets();
  // The overview's controls are on a page not shown.
  EXPECT_EQ(ById(lines, "SO_RzLabel_Busy00"), nullptr);
  EXPECT_EQ(hook->Handle("get SO_RzLabel_Busy00 shown"), "ok false");
  // A label seen on the page, then hidden, then covered by a panel raised
  // over it.
  QLabel* seen = nullptr;
  for (QLabel* l : SeenLabels())
    if (!seen && !l->objectName().isEmpty() && ById(lines, l->objectName()) &&
        ById(lines, l->objectName())->covered == "no")
      seen = l;
  ASSERT_NE(seen, nullptr);
  const QString name = seen->objectName();
  const QRect r(seen->mapTo(f.get(), QPoint(0, 0)), seen->size());
  EXPECT_EQ(hook->Handle("get " + name + " shown"), "ok true");
  EXPECT_EQ(hook->Handle("get " + name + " geometry"),
            QString("ok %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
  seen->hide();
  EXPECT_EQ(ById(Widgets(), name), nullptr);
  EXPECT_EQ(hook->Handle("get " + name + " shown"), "ok false");
  seen->show();
  auto* lid = new TKavoPanel(seen->parentWidget(), "HookTest_Lid", "Lid");
  lid->setGeometry(seen->geometry().adjusted(-2, -2, 2, 2));
  lid->show();
  lid->raise();
  lines = Widgets();
  ASSERT_NE(ById(lines, name), nullptr);
  EXPECT_EQ(ById(lines, name)->covered, "all");
  ASSERT_NE(ById(lines, "HookTest_Lid"), nullptr);
  EXPECT_EQ(ById(lines, "HookTest_Lid")->text, "Lid");
  EXPECT_EQ(hook->Handle("get " + name + " shown"), "ok false");
  EXPECT_EQ(hook->Handle("get HookTest_Lid shown"), "ok true");
  delete lid;
  EXPECT_EQ(hook->Handle("get " + name + " shown"), "ok true");
}

}  // namespace
