// The History Chart's elements: the quick picks (all CPUs, all CPUs by
// subtype), the type and subtype lists, each element's ID, use, bold,
// colour and scale, and the drill-down from a process that picks its busy.

#include "client/screens/kavo_chart_clipboard.h"
#include "client/screens/kavo_history_chart.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimeZone>
#include <algorithm>
#include <qcustomplot.h>

#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_chart_texts.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_h1_texts;

namespace {

// A field of the kept system-information reply as text.
QString Field(const QByteArray& raw, const WIRE_FIELD& f) { return QString::fromLatin1(raw.mid(f.offset, f.width)); }

}  // namespace

namespace {
// These texts must equal the Type lists' items to the last character, because SelectItem compares
// whole texts: a name, 80 blanks that push the code out of view, then four digits. The first two
// digits give the subtype group and the last two the key kind, so "0201" is group 2 with kind 1
// and "0302" is group 3 with kind 2.
const QString kCpuType = "CPU" + QString(80, ' ') + "0201";
const QString kOssCpuType = "OSS CPU" + QString(80, ' ') + "0401";
const QString kProcessType = "PROCESS" + QString(80, ' ') + "0302";

// Returns false and leaves the selection alone when no item has exactly this text. Setting the
// current item does not emit itemClicked, so callers must run the list's click handler themselves.
bool SelectItem(QListWidget* list, const QString& text) {
  const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  list->setCurrentItem(found.first());
  return true;
}
}  // namespace

// Gives element n the CPU n by driving the same handlers a user's clicks would run, then requests
// the chart. With MaxCpu() at 3, D-0 to D-3 carry CPUs 0 to 3 and D-4 to D-15 get an empty ID.
// Above 15 just the first 16 CPUs fit.
void TKavoHistoryChartScreen::H1_Button_AllCpuClick() {
  const int max_cpu = F.Session().MaxCpu();
  // 1.
  if (max_cpu < 0 || H1_RzComboBox_db->currentText().isEmpty()) return;
  // 2.
  H1_RzPanel_Config->setUpdatesEnabled(false);
  H1_Button_Max100Click();
  SetTitle("Chart of all CPUs for CPU Busy");
  // back() needs a non-empty text, which the check at the top ensures.
  Ctrl().Hist_DB = H1_RzComboBox_db->currentText().back();
  // The CPU busy counter the handshake names.
  const QByteArray raw = UT_LoadLocalBuffer(F.Session().SystemInfo().Raw, L201::LENGTH);
  // Rebuilds the item text of the SubType list: name, 80 blanks, "T" and the counter's ID. Any
  // difference in padding makes SelectItem fail below.
  const QString sub = Field(raw, L201::ITEM1_TEXT).trimmed() + QString(80, ' ') + "T" +
                      Field(raw, L201::ITEM1_ID).trimmed();
  // 3.
  bool complete = true;
  for (int n = 0; n < 16 && complete; ++n) {
    H1_Element_def& e = G_H1_Elements[size_t(n)];
    // The element's sheet has to be the current one, or isVisible() in H1_RzListBox_SubTypeClick
    // stays false for its ID box.
    History_PageControl_Chart->setCurrentIndex(n);
    e.IDData->clearEditText();
    if (e.Type->findItems(kCpuType, Qt::MatchExactly).isEmpty()) {
      complete = false;
      break;
    }
    // The ID box was already emptied above. If it held a text, that change has unticked the
    // element's use through H1_RzComboBox_IDDataChange.
    if (n > max_cpu) continue;
    SelectItem(e.Type, kCpuType);
    // Must run before the subtype is selected, since it is what fills the SubType list for this
    // type.
    H1_RzListBox_TypeClick(n);
    if (!SelectItem(e.SubType, sub)) {
      complete = false;
      break;
    }
    H1_RzListBox_SubTypeClick(n);
    e.IDData->setEditText(QString::number(n));
    // setEditText does not emit editingFinished, so the handler that stores the key and counter is
    // called directly.
    H1_RzComboBox_IDDataExit(n);
  }
  // Comes before the early return, so that the panel repaints again on the failed path too.
  H1_RzPanel_Config->setUpdatesEnabled(true);
  // When a type or subtype was not found, the panel is not hidden and nothing is requested.
  // Elements handled before the failure keep their new picks.
  if (!complete) return;
  // 4.
  History_PageControl_Chart->setCurrentIndex(0);
  H1_RzPanel_Config->hide();
  H1_RzButton_ConnectClick();
}

// Spreads the type and subtype picked on D-0 over one element per CPU. It needs both picks on D-0
// and leaves without a request when either is absent.
void TKavoHistoryChartScreen::H1_Button_AllCpuBySubTClick() {
  const int max_cpu = F.Session().MaxCpu();
  if (max_cpu < 0) return;
  H1_RzPanel_Config->setUpdatesEnabled(false);
  H1_Button_Max100Click();
  if (!H1_RzComboBox_db->currentText().isEmpty()) Ctrl().Hist_DB = H1_RzComboBox_db->currentText().back();
  H1_Element_def& d0 = G_H1_Elements[0];
  if (!d0.Type->currentItem() || !d0.SubType->currentItem()) {
    H1_RzPanel_Config->setUpdatesEnabled(true);
    return;
  }
  // The texts are kept as copies because H1_RzListBox_TypeClick(0) clears D-0's SubType list in
  // the loop's first round, which deletes the selected item.
  const QString type = d0.Type->currentItem()->text(), sub = d0.SubType->currentItem()->text();
  const QString group = type.right(4).left(2);
  // Drops the flag letter and the five characters after it, then the padding, which leaves the
  // counter's name.
  const QString name = sub.left(std::max<qsizetype>(0, sub.size() - 6)).trimmed();
  if (group == "02" || group == "04") {
    SetTitle("Chart of all CPUs for " + name);
    for (int n = 0; n < 16; ++n) {
      H1_Element_def& e = G_H1_Elements[size_t(n)];
      History_PageControl_Chart->setCurrentIndex(n);
      e.IDData->clearEditText();
      if (n > max_cpu) continue;
      SelectItem(e.Type, type);
      H1_RzListBox_TypeClick(n);
      SelectItem(e.SubType, sub);
      H1_RzListBox_SubTypeClick(n);
      e.IDData->setEditText(QString::number(n));
      H1_RzComboBox_IDDataExit(n);
    }
  }
  H1_RzPanel_Config->setUpdatesEnabled(true);
  History_PageControl_Chart->setCurrentIndex(0);
  H1_RzPanel_Config->hide();
  H1_RzButton_ConnectClick();
}

// Decodes the code at the end of the type's text, refills the SubType list and prepares the ID
// box. The ID box stays disabled until a subtype is clicked, because the old subtype is gone.
void TKavoHistoryChartScreen::H1_RzListBox_TypeClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  // 1.
  H1_Button_AllCpuBySubT->setEnabled(false);
  e.IDData->setEnabled(false);
  e.SubType->clear();
  QListWidgetItem* item = e.Type->currentItem();
  if (!item) return;
  const QString t = item->text();
  // 2.
  Ctrl_H1.Type_Names[size_t(n)] = t.left(std::max<qsizetype>(0, t.size() - 10)).trimmed();
  bool ok = false;
  // For "0201" the last two digits give kind 1, and a text that is no number gives 0. Kind 1
  // offers the CPU list and kind 2 the names list; with another kind the ID box stays hidden.
  Ctrl_H1.Key_Kinds[size_t(n)] = t.right(2).toInt(&ok);
  if (!ok) Ctrl_H1.Key_Kinds[size_t(n)] = 0;
  const int kind = Ctrl_H1.Key_Kinds[size_t(n)];
  // 3.
  if (kind != 1) H1_Button_AllCpuBySubT->setText(kAllCpuBySubT);
  // 4.
  e.IDData->hide();
  auto fill = [&e](QObject* store) {
    e.IDData->clearEditText();
    e.IDData->clear();
    if (auto* l = qobject_cast<QListWidget*>(store))
      for (int i = 0; i < l->count(); ++i) e.IDData->addItem(l->item(i)->text());
    // The first item added to an empty combo box becomes current and puts its text into the edit
    // line, so the line has to be emptied a second time.
    e.IDData->clearEditText();
    e.IDData->show();
  };
  {
    // Without the block, clearing and filling the box would emit editTextChanged and tick or
    // untick the element's use along the way.
    QSignalBlocker block(e.IDData);
    if (kind == 1) fill(H.Frame->H1_RzListBox_CPU);
    if (kind == 2) fill(H.Frame->H1_RzListBox_Names);
  }
  // 5.
  const int g = t.right(4).left(2).toInt(&ok);
  // Groups count from 1 and the array from 0: "0201" gives g = 2 and reads G_Hist_SubTypes[1]. A
  // group out of range leaves the SubType list empty.
  if (ok && g >= 1 && g <= int(H.Lists->G_Hist_SubTypes.size())) e.SubType->addItems(H.Lists->G_Hist_SubTypes[size_t(g - 1)]);
  e.SubType->setFocus();
}

void TKavoHistoryChartScreen::H1_RzListBox_SubTypeClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  QListWidgetItem* ti = e.Type->currentItem();
  QListWidgetItem* si = e.SubType->currentItem();
  if (!ti || !si) return;
  // 1.
  const QString type = ti->text(), group = type.right(4).left(2), sub = si->text();
  // 2.
  if (sub.size() >= 6 && sub[sub.size() - 6] == 'F') {
    // An 'F' six characters from the end marks a counter that is used whatever the ID box holds.
    // The exit handler skips its test for an empty ID in this case, and the use is ticked here
    // instead.
    H1_RzComboBox_IDDataExit(n);
    e.UseData->setChecked(true);
    return;
  }
  // 3.
  const QString name = sub.left(std::max<qsizetype>(0, sub.size() - 6)).trimmed();
  // 4.
  if (n == 0) {
    // Only D-0 governs this button, because H1_Button_AllCpuBySubTClick copies D-0's picks. It
    // goes back to its plain, disabled state first and is enabled just for the two CPU types.
    H1_Button_AllCpuBySubT->setText(kAllCpuBySubT);
    H1_Button_AllCpuBySubT->setEnabled(false);
    if (group == "02" && type == kCpuType) {
      H1_Button_AllCpuBySubT->setText("Chart all CPUs for " + name);
      H1_Button_AllCpuBySubT->setEnabled(true);
    } else if (group == "04" && type == kOssCpuType) {
      H1_Button_AllCpuBySubT->setText("Chart all OSS CPUs for " + name);
      H1_Button_AllCpuBySubT->setEnabled(true);
    }
  }
  // 5.
  e.IDData->setEnabled(true);
  if (e.IDData->isVisible()) e.IDData->setFocus();
}

// Ties the element's use to its ID: blank text unticks and disables it, other text ticks it. A
// change of the tick runs H1_CheckBox_UseDataClick through the toggled signal.
void TKavoHistoryChartScreen::H1_RzComboBox_IDDataChange(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  const bool on = !e.IDData->currentText().trimmed().isEmpty();
  e.UseData->setChecked(on);
  e.UseData->setEnabled(on);
}

// Commits the element's picks to Ctrl_H1. It runs when editing ends, and the quick picks and the
// drill-down call it after setting the ID.
void TKavoHistoryChartScreen::H1_RzComboBox_IDDataExit(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  const size_t k = size_t(n);
  const QString id = e.IDData->currentText().trimmed();
  // 1. The name to the top of the names list.
  if (!id.isEmpty())
    if (auto* names = qobject_cast<QListWidget*>(H.Frame->H1_RzListBox_Names)) {
      int at = -1;
      for (int i = 0; i < names->count() && at < 0; ++i)
        if (names->item(i)->text().compare(id, Qt::CaseInsensitive) == 0) at = i;
      if (at >= 0) {
        // The existing item moves up with its own spelling, as the comparison ignores case.
        // takeItem removes it from the list without deleting it.
        names->insertItem(0, names->takeItem(at));
      } else {
        names->insertItem(0, id);
        // takeItem hands the item to the caller, so the entry pushed out at the bottom must be
        // deleted here.
        if (names->count() > F.Settings.DropDownCount) delete names->takeItem(names->count() - 1);
      }
    }
  // 2.
  if (!(e.SubType->currentItem() && e.SubType->currentItem()->text().size() >= 6 &&
        e.SubType->currentItem()->text()[e.SubType->currentItem()->text().size() - 6] == 'F'))
    H1_RzComboBox_IDDataChange(n);
  // 3.
  H1_DateTimePickerExit();
  // 4.
  if (QListWidgetItem* si = e.SubType->currentItem()) {
    const QString sub = si->text();
    // A text of "ABC", padding and "T00012" splits into number "00012", flag 'T' and name "ABC".
    // With no subtype selected the three fields keep their earlier values.
    Ctrl_H1.Counter_Nbrs[k] = sub.right(5);
    Ctrl_H1.Key_Needed[k] = sub.size() >= 6 ? sub[sub.size() - 6] : QChar(' ');
    Ctrl_H1.Counter_Names[k] = sub.left(std::max<qsizetype>(0, sub.size() - 6)).trimmed();
  }
  Ctrl_H1.Entity_Keys[k] = id;
}

// Shows or hides the series and renames the element's tab and legend entry to match its current
// picks.
void TKavoHistoryChartScreen::H1_CheckBox_UseDataClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  const bool on = e.UseData->isChecked();
  // 1.
  if (on)
    e.Series->Graph->addToLegend();
  else
    e.Series->Graph->removeFromLegend();
  e.Series->Graph->setVisible(on);
  H1_RzButton_Connect->setEnabled(false);
  // 2.
  QString caption = "D-" + QString::number(n);
  if (on) {
    QListWidgetItem* si = e.SubType->currentItem();
    QListWidgetItem* ti = e.Type->currentItem() ? e.Type->currentItem() : e.Type->item(0);
    // The 80 blanks put the trailing code beyond position 80, so left(80) cuts it off and
    // trimmed() removes the remaining padding.
    caption = (si ? si->text().left(80).trimmed() : QString()) + " for " +
              (ti ? ti->text().left(80).trimmed() : QString()) + " " + e.IDData->currentText().trimmed();
    H1_RzButton_Connect->setEnabled(true);
  }
  History_PageControl_Chart->setTabText(n, caption);
  // 3.
  e.Series->Graph->setName(caption);
  // The legend may have gained or lost an entry, so its rows are worked out anew. The queued
  // replot lets the quick picks pass through many elements with their replots merged.
  FitLegend();
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_CheckBox_BoldClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  QPen pen = e.Series->Graph->pen();
  pen.setWidth(e.Bold->isChecked() ? 2 : 1);
  e.Series->Graph->setPen(pen);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_RzColorComboBox_ElementDataChange(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  QPen pen = e.Series->Graph->pen();
  pen.setColor(e.Color->currentData().value<QColor>());
  e.Series->Graph->setPen(pen);
  H1_Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoHistoryChartScreen::H1_RadioButton_AsisScaleClick(int n) {
  H1_Element_def& e = G_H1_Elements[size_t(n)];
  if (e.AsIs->isChecked()) {
    e.Multiplier->setEnabled(false);
    // Index 4 is the factor "1" in the multiplier list built by CreateControls, so As Is also
    // resets the factor.
    e.Multiplier->setCurrentIndex(4);
  } else {
    e.Multiplier->setEnabled(true);
    if (e.Multiplier->currentText().isEmpty()) e.Multiplier->setCurrentIndex(4);
  }
}

// The drill-down from a process: the chart of its busy from the given time.
void TKavoHistoryChartScreen::Switch_Page_to_H1(const QString& name, QChar state, int db_index,
                                                const QDateTime& start) {
  // 1.
  if (!H.Lists->G_Hist_Lists_Loaded) return;
  // 2.
  F.Change_Page(71, 1);
  Clear_Screen_H1();
  H1_RzPanel_Config->show();
  // 3.
  H1_DateTimePicker_Date->setDate(start.date());
  H1_DateTimePicker_Time->setTime(start.time());
  // An index outside the list selects nothing instead of some other database.
  H1_RzComboBox_db->setCurrentIndex(db_index >= 0 && db_index < H1_RzComboBox_db->count() ? db_index : -1);
  // Called directly because the box emits no signal when the index was already the wanted one.
  H1_RzComboBox_dbChange();
  const QString db = H1_RzComboBox_db->currentText();
  H1_Panel_DB->setText(db.left(std::max<qsizetype>(0, db.size() - 5)).trimmed());
  // 4.
  SetTitle("Chart for Process Busy for " + name);
  FitTitle();
  H1_RzSpinEdit_ChartMax->setValue(100);
  // 5.
  H1_Element_def& e = G_H1_Elements[0];
  // A missing type or subtype ends the drill-down with the Config panel still open and no request
  // sent.
  if (!SelectItem(e.Type, kProcessType)) return;
  H1_RzListBox_TypeClick(0);
  const QByteArray raw = UT_LoadLocalBuffer(F.Session().SystemInfo().Raw, L201::LENGTH);
  const QString counter = Field(raw, L201::ITEM2_TEXT).trimmed();
  const QString sub = counter + QString(80, ' ') + "T" + Field(raw, L201::ITEM2_ID).trimmed();
  if (!SelectItem(e.SubType, sub)) return;
  H1_RzListBox_SubTypeClick(0);
  // Must follow H1_RzListBox_TypeClick, which has just stored "PROCESS" as the type name; here the
  // counter's name replaces it.
  Ctrl_H1.Type_Names[0] = counter;
  Ctrl_H1.Key_Kinds[0] = 2;
  e.IDData->show();
  // The edit signal turns the name into upper case, and the exit handler below stores that form as
  // the key.
  e.IDData->setEditText(name.trimmed());
  H1_RzComboBox_IDDataExit(0);
  // 6.
  H1_RzPanel_Config->hide();
  H1_RzTrackBar_Speed->setEnabled(true);
  Ctrl().Hist_Start = start.toMSecsSinceEpoch();
  Ctrl().Direction = state;
  Ctrl_H1.Stop_Set = false;
  Ctrl_H1.Points_Per_Page = 200;
  Ctrl().Page_Size = 200;
  Request_H1();
  Connect_Button_State_H1(1);
}
