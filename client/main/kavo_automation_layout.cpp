// The client's rules for the hook's "layout": the overlaps placed on purpose
// and the charts' legends.
#include <qcustomplot.h>

#include "client/main/kavo_automation.h"

namespace {

// Controls that lie over one another on purpose, each with why.
const kavo_hook::LayoutAllowance kAllowed[] = {
    {"HE_RzPanel_Script", "HE_*",
     "the export script panel opens over the Export Data tab and closes again; the tab's steps lie under it meanwhile"},
    {"H1_Panel_Scroll", "H1_RzTrackBar_Speed",
     "the history chart's scroll caption stands on the speed bar's top edge (its foot 3 design pixels over the bar, "
     "above the bar's groove), as the resize rule of the speed bar places it"},
};

// Captions the system gives as one word written together.
const char* const kOwnWords[] = {"AutoUpdate", "FileName", "HomeTerm", "PreFilter", "UserId"};

QString Rect(const QRect& r) { return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// A chart's legend lies inside its plot: inside the plot area when it is
// placed there, inside the chart otherwise.
QStringList LegendFaults(QWidget* w, const QString& id) {
  auto* c = qobject_cast<QCustomPlot*>(w);
  if (!c || !c->legend || !c->legend->visible() || c->legend->itemCount() == 0) return {};
  c->replot(QCustomPlot::rpImmediateRefresh);
  const QRect legend = c->legend->outerRect();
  QRect plot = c->rect();
  for (QCPAxisRect* a : c->axisRects())
    if (a->insetLayout() == c->legend->layout()) plot = a->rect();
  if (plot.contains(legend)) return {};
  return {"legend " + id + " " + Rect(legend) + " in " + Rect(plot)};
}

}  // namespace

kavo_hook::LayoutRules KavoAutomation::LayoutRules() const {
  kavo_hook::LayoutRules r = KavoAutomationHook::LayoutRules();
  for (const kavo_hook::LayoutAllowance& a : kAllowed)
    if (*a.first) r.allowed << a;
  for (const char* w : kOwnWords) r.own_words << QString::fromLatin1(w);
  r.own = LegendFaults;
  return r;
}
