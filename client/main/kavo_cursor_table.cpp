// The hand cursors of the clickable controls of every screen.
#include "client/main/kavo_cursor_table.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QWidget>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_cursors.h"

namespace {

constexpr const char* kLeft = "HANDPOINTL";
constexpr const char* kLeftRight = "HANDPOINTLR";
constexpr const char* kRight = "HANDPOINTR";

// A name ending in "##" stands for its 16 CPU controls, 00 to 15.
struct Row {
  const char* Names;  // blank-separated
  const char* Cursor;
};
const Row kRows[] = {
    // A left click goes to the CPU's or the system's detail.
    {"SO_RzLabel_Busy## SO_RzLabel_Que## SO_RzLabel_Mem## SO_RzLabel_Disk## Main_Image_Greymarsh Main_Panel_Date "
     "Main_Panel_Time SO_Panel_Rate CS_RzLabel_TIO## CS_RzLabel_IO## CS_RzLabel_Cache## CS_RzLabel_C## "
     "EM_StringAlignGrid MP_RzLabel_oss_pgm_pathname_Short C_SpeedButton_Web C_SpeedButton_EMail",
     kLeft},
    // A left click and a right click each do something.
    {"Main_Panel_Picture Main_Button_Print", kLeftRight},
    // A right click opens a menu or a colour choice.
    {"Calendar_YearPlanner Calendar_Panel_Aqua Calendar_Panel_Blue Calendar_Panel_Green Calendar_Panel_Lime "
     "Calendar_Panel_Orange Calendar_Panel_Pink Calendar_Panel_Yellow EN_RzLabel_Msg43 EN_RzLabel_Msg46 "
     "EN_RzLabel_Msg48 EN_RzLabel_Msg49 EM_Panel_Yellow EM_Panel_Orange EM_Panel_Green EM_Panel_Blue EM_Panel_Red "
     "EM_Panel_Purple EM_Panel_YellowB EM_Panel_OrangeB EM_Panel_GreenB EM_Panel_BlueB EM_Panel_RedB "
     "EM_Panel_PurpleB AP_RzTreeView_Descendant H1_Chart",
     kRight},
};

// Where the pointer is when it is over the control: an item view's viewport.
QWidget* Surface(QWidget* w) {
  if (auto* a = qobject_cast<QAbstractScrollArea*>(w)) return a->viewport();
  return w;
}

}  // namespace

const std::vector<KavoCursorRow>& KavoCursorTable() {
  static const std::vector<KavoCursorRow> table = [] {
    std::vector<KavoCursorRow> t;
    for (const Row& r : kRows)
      for (const QString& n : QString(r.Names).split(' ', Qt::SkipEmptyParts)) {
        if (!n.endsWith("##")) {
          t.push_back({n, r.Cursor});
          continue;
        }
        for (int c = 0; c < 16; ++c)
          t.push_back({n.chopped(2) + QString::number(c).rightJustified(2, '0'), r.Cursor});
      }
    return t;
  }();
  return table;
}

void UT_Set_Cursors(TForm_KAVO& f) {
  for (const KavoCursorRow& r : KavoCursorTable()) {
    auto* w = qobject_cast<QWidget*>(f.FindControl(r.Control));
    if (!w) continue;
    QWidget* s = Surface(w);
    const QCursor hand = KavoHandCursor(r.Cursor);
    // Set again as it is, a cursor still sends its change event.
    if (s->testAttribute(Qt::WA_SetCursor) && s->cursor() == hand) continue;
    s->setCursor(hand);
  }
}

QString KavoCursorNameOf(const QWidget* w) {
  if (!w) return QString();
  const QWidget* s = Surface(const_cast<QWidget*>(w));
  if (!s->testAttribute(Qt::WA_SetCursor)) return QString();
  for (const char* n : {kLeft, kLeftRight, kRight})
    if (s->cursor() == KavoHandCursor(n)) return n;
  return QString();
}

void KavoAddCursorCommand(TForm_KAVO& f) {
  KavoAutomation::AddCommand("cursor", [&f](const QStringList& a, QString* answer) {
    auto* w = a.size() == 2 ? qobject_cast<QWidget*>(f.FindControl(a[1])) : nullptr;
    if (!w) {
      *answer = "error no control " + a.value(1);
      return;
    }
    const QString n = KavoCursorNameOf(w);
    *answer = n.isEmpty() ? "ok" : "ok " + n;
  });
}
