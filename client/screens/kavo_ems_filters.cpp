// The EMS screen's filters: the filter panel's fields, the stored filters and the pre-filter.
#include "client/screens/kavo_ems_screen.h"
#include "client/screens/kavo_ems_parts.h"

using namespace kavo_ems_parts;

// ================================================================ filters

void TKavoEmsScreen::AppendMemos() {
  // Trimmed lines are added to what the lists already hold, so callers run ClearLists first;
  // otherwise the previous filter's items would stay in force.
  auto add = [](QStringList& l, const QPlainTextEdit* m) {
    for (const QString& s : MemoLines(m)) l << s.trimmed();
  };
  add(Filter.Any, EM_RzMemo_Include);
  add(Filter.All, EM_RzMemo_IncludeAll);
  add(Filter.Exclude, EM_RzMemo_Exclude);
}

// Applies the chosen filter under mode 1: Ring is kept and no request is sent, only the grid is
// emptied and displayed again.
void TKavoEmsScreen::EM_Button_FilterClick() {
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(true);
  // With no name the buttons have already switched, but the mode, the name and the lists in use
  // stay as they were.
  if (EM_RzComboBox_Filter->currentText().isEmpty()) return;
  FilterMode = 1;
  Filter.Name = EM_RzComboBox_Filter->currentText();
  // The chosen filter's items replace those in use.
  Filter.ClearLists();
  AppendMemos();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_Button_PreFilterClick() {
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(true);
  if (EM_RzComboBox_Filter->currentText().isEmpty()) return;
  FilterMode = 2;
  Filter.Name = EM_RzComboBox_Filter->currentText();
  Filter.ClearLists();
  AppendMemos();
  // Unlike the plain filter, mode 2 drops the held messages and asks for them again. The lists are
  // filled before the request goes out.
  Ring.Clear();
  Clear_Grid_EM();
  Request_EMS_Msgs();
}

// Puts the panel's current lines to use without storing them, so they can be tried before a save;
// FilterMode is left as it is.
void TKavoEmsScreen::EM_RzButton_UseClick() {
  Filter.Name = EM_RzComboBox_Define_Name->currentText().trimmed();
  if (Filter.Name.isEmpty()) Filter.Name = "temp";
  EM_Edit_Save_Name->setText(Filter.Name);
  EM_RzComboBox_Filter->setEditText(Filter.Name);
  Filter.ClearLists();
  AppendMemos();
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(true);
  EM_RzPanel_Filter->hide();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::EM_Button_NoFilterClick() {
  // Under mode 2 the messages came from a request made for the pre-filter, so emptying the lists
  // is not enough: Ring is emptied and a new request sent. Under mode 1 a redisplay of what is
  // held will do.
  if (FilterMode == 2) {
    FilterMode = 1;
    Ring.Clear();
    Filter.ClearLists();
    Request_EMS_Msgs();
  }
  EM_Button_Filter->setEnabled(false);
  EM_Button_PreFilter->setEnabled(false);
  EM_Button_NoFilter->setEnabled(false);
  EM_RzComboBox_Filter->setCurrentIndex(-1);
  EM_RzComboBox_Filter->setEditText(QString());
  ClearFilterFields();
  Filter.ClearLists();
  Clear_Grid_EM();
  Display_EM_Msgs();
}

void TKavoEmsScreen::ClearFilterFields() {
  EM_RzComboBox_Define_Name->setCurrentIndex(-1);
  EM_RzComboBox_Define_Name->setEditText(QString());
  EM_Edit_Save_Name->clear();
  EM_RzMemo_Include->clear();
  EM_RzMemo_IncludeAll->clear();
  EM_RzMemo_Exclude->clear();
}

// Fills only the three memos; the lists in use change when AppendMemos next runs. Without an ini
// the memos keep their text.
void TKavoEmsScreen::LoadFilter(const QString& name) {
  if (!F.Ini()) return;
  const TKavoFilterLines l = KavoLoadFilter(*F.Ini(), kEmsIni + name);
  EM_RzMemo_Include->setPlainText(l.Include.join('\n'));
  EM_RzMemo_IncludeAll->setPlainText(l.IncludeAll.join('\n'));
  EM_RzMemo_Exclude->setPlainText(l.Exclude.join('\n'));
}

void TKavoEmsScreen::EM_RzComboBox_FilterChange() {
  EM_Button_Filter->setEnabled(true);
  EM_Button_PreFilter->setEnabled(true);
  const int i = EM_RzComboBox_Filter->currentIndex();
  // Text that matches no chosen entry has index -1: the buttons are enabled, but no stored filter
  // replaces the memo lines.
  if (i < 0) return;
  const QString name = EM_RzComboBox_Filter->itemText(i).trimmed();
  EM_RzComboBox_Define_Name->setEditText(name);
  EM_Edit_Save_Name->setText(name);
  LoadFilter(name);
}

void TKavoEmsScreen::EM_RzComboBox_Define_NameChange() {
  const int i = EM_RzComboBox_Define_Name->currentIndex();
  if (i < 0) {
    MainStatus(" No Filter was selected");
    return;
  }
  EM_RzButton_Delete->setEnabled(true);
  const QString name = EM_RzComboBox_Define_Name->itemText(i).trimmed();
  EM_Edit_Save_Name->setText(name);
  LoadFilter(name);
}

void TKavoEmsScreen::Save_EMS_Filter() {
  // Names are stored in upper case, so "disk" and "Disk" both end up in the one section for
  // "DISK".
  const QString name = EM_Edit_Save_Name->text().trimmed().toUpper();
  if (name.isEmpty()) {
    MainStatus(" Filter needs a name");
    return;
  }
  if (!KavoFilterNameOk(name)) {
    MainStatus(" Filter name can not hold ] = ; a leading [ or a line break");
    return;
  }
  if (!F.Ini()) return;
  const TKavoFilterLines l{MemoLines(EM_RzMemo_Include), MemoLines(EM_RzMemo_IncludeAll), MemoLines(EM_RzMemo_Exclude)};
  if (!KavoSaveFilter(*F.Ini(), kEmsIni, name, l, TKavoFilterKeys::ByLine)) {
    MainStatus(" Filter could not be saved");
    return;
  }
  for (QComboBox* b : {EM_RzComboBox_Filter, EM_RzComboBox_Define_Name}) {
    // MatchFixedString ignores case, so an entry "Disk" is removed before "DISK" is added and the
    // name is not listed twice. Sorting then puts the new entry in its place.
    const int at = b->findText(name, Qt::MatchFixedString);
    if (at >= 0) b->removeItem(at);
    b->addItem(name);
    b->model()->sort(0);
  }
}

void TKavoEmsScreen::EM_RzButton_SaveClick() {
  const QString name = EM_Edit_Save_Name->text().trimmed();
  Save_EMS_Filter();
  // A refused name keeps the panel and its lines for a correction.
  if (!name.isEmpty() && !KavoFilterNameOk(name)) return;
  EM_RzPanel_Filter->hide();
  ClearFilterFields();
}

void TKavoEmsScreen::EM_RzButton_DeleteClick() {
  // Stays disabled until EM_RzComboBox_Define_NameChange sees a chosen entry again.
  EM_RzButton_Delete->setEnabled(false);
  const int i = EM_RzComboBox_Define_Name->currentIndex();
  if (i < 0) {
    MainStatus(" No Filter was selected");
    return;
  }
  // The name is copied before the loop, because removing the entry from this box makes index i
  // stale. The lists in Filter are not touched, so a deleted filter that is in use stays in force.
  const QString name = EM_RzComboBox_Define_Name->itemText(i);
  if (F.Ini()) F.Ini()->EraseSection(kEmsIni + name);
  for (QComboBox* b : {EM_RzComboBox_Filter, EM_RzComboBox_Define_Name}) {
    const int at = b->findText(name, Qt::MatchFixedString);
    if (at >= 0) b->removeItem(at);
  }
  ClearFilterFields();
}

QString TKavoEmsScreen::PopupSource() const {
  // The casts pick the way to read the selection by widget type; a null or other source gives an
  // empty string, on which EM_PopupItemClick does nothing.
  if (auto* e = qobject_cast<QLineEdit*>(popup_source_)) return e->selectedText().trimmed();
  if (auto* m = qobject_cast<QPlainTextEdit*>(popup_source_)) return m->textCursor().selectedText().trimmed();
  return QString();
}

void TKavoEmsScreen::EM_PopupItemClick(int list) {
  const QString t = PopupSource();
  if (t.isEmpty()) return;
  // 0 is the any list, 1 the all list and every other value the exclude list. The text goes to
  // both memo and live list: the redisplay below uses it at once, and a later save or use, which
  // reads the memos, still includes it.
  QPlainTextEdit* memo = list == 0 ? EM_RzMemo_Include : list == 1 ? EM_RzMemo_IncludeAll : EM_RzMemo_Exclude;
  QStringList& l = list == 0 ? Filter.Any : list == 1 ? Filter.All : Filter.Exclude;
  memo->appendPlainText(t);
  l << t;
  EM_Button_NoFilter->setEnabled(true);
  // A filter already named keeps its name, so the added item extends it in use; its stored section
  // changes only on a save.
  if (Filter.Name.isEmpty()) {
    Filter.Name = "temp";
    EM_Edit_Save_Name->setText(Filter.Name);
    EM_RzComboBox_Filter->setEditText(Filter.Name);
  }
  EM_RzPanel_Detail->hide();
  Clear_Grid_EM();
  Display_EM_Msgs();
}
