// The All Processes screen's process trees: the tree selection panel, the
// descendants panel with its find, its pop-up and its export to a text file.
#include "client/screens/kavo_process_screens.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_common.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_file_locator.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_process;
using kavo_screens::Named;
using kavo_screens::Put;

// ---------------------------------------------------------------- the trees

void TKavoProcessScreens::CreateTrees() {
  QWidget* page = AP->Page;
  AP_RzPanel_Tree = Named(F, new QFrame(page), "AP_RzPanel_Tree", 420, 150, 300, 200);
  AP_RzPanel_Tree->setFrameShape(QFrame::Panel);
  AP_RzPanel_Tree->setAutoFillBackground(true);
  AP_RzPanel_Tree->setToolTip("Display a Tree of processes based on the selected item");
  (new QLabel("Tree Display Selections", AP_RzPanel_Tree))->setGeometry(6, 4, 200, 18);
  struct R {
    QRadioButton** B;
    const char *Name, *Text;
  };
  const R radios[] = {{&AP_RzRadioButton_Tree_Descendant, "AP_RzRadioButton_Tree_Descendant", "Descendants"},
                      {&AP_RzRadioButton_Tree_Priority, "AP_RzRadioButton_Tree_Priority", "Current Priority"},
                      {&AP_RzRadioButton_Tree_HomeTerm, "AP_RzRadioButton_Tree_HomeTerm", "Home Terminal"},
                      {&AP_RzRadioButton_Tree_Object, "AP_RzRadioButton_Tree_Object", "Object Name"},
                      {&AP_RzRadioButton_Tree_User, "AP_RzRadioButton_Tree_User", "User ID"},
                      {&AP_RzRadioButton_Tree_Login, "AP_RzRadioButton_Tree_Login", "Login Name"}};
  int t = 26;
  for (const R& r : radios) {
    *r.B = Named(F, new QRadioButton(r.Text, AP_RzPanel_Tree), r.Name, 12, t, 180, 20);
    t += 24;
  }
  AP_RzRadioButton_Tree_Descendant->setToolTip("Display Descendants Tree");
  // Radio buttons with one parent exclude each other in Qt, so with one checked here exactly one
  // stays checked, and AP_RzButton_Tree_RequestClick finds a kind of tree to build.
  AP_RzRadioButton_Tree_Descendant->setChecked(true);
  AP_RzButton_Tree_Request =
      Named(F, new QPushButton("Request", AP_RzPanel_Tree), "AP_RzButton_Tree_Request", 200, 140, 90, 24);
  AP_RzButton_Tree_Exit = Named(F, new QPushButton("X", AP_RzPanel_Tree), "AP_RzButton_Tree_Exit", 272, 2, 24, 20);
  AP_RzButton_Tree_Close =
      Named(F, new QPushButton("Close", AP_RzPanel_Tree), "AP_RzButton_Tree_Close", 200, 170, 90, 24);
  AP_RzPanel_Tree->hide();

  AP_RzPanel_Descendant = Named(F, new QFrame(page), "AP_RzPanel_Descendant", 0, 0, 770, 350);
  AP_RzPanel_Descendant->setFrameShape(QFrame::Panel);
  AP_RzPanel_Descendant->setAutoFillBackground(true);
  AP_RzPanel_Descendant->setToolTip("Display Process Decendant Tree derived from data collected on All Process Screen");
  AP_RzPanel_Descendant_Caption = Named(F, PlainLabel(AP_RzPanel_Descendant), "AP_RzPanel_Descendant_Caption", 6, 2,
                                        700, 18);
  AP_RzPanel_Descendant_Caption->setText("Process Descendants Tree");
  AP_RzTreeView_Descendant = Named(F, new QTreeWidget(AP_RzPanel_Descendant), "AP_RzTreeView_Descendant", 4, 22, 762,
                                   294);
  AP_RzTreeView_Descendant->setHeaderHidden(true);
  AP_RzTreeView_Descendant->setIndentation(19);
  AP_RzTreeView_Descendant->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AP_RzTreeView_Descendant->setUniformRowHeights(true);
  // The node texts are padded with blanks to common widths, so their brackets line up only in a
  // fixed-pitch font; the style hint makes Qt look for another one where the named font is absent.
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  AP_RzTreeView_Descendant->setFont(mono);
  // Mouse events of an item view arrive at its viewport, not at the tree widget, so the filter has
  // to sit there; the positions are then viewport positions, as itemAt expects.
  AP_RzTreeView_Descendant->viewport()->installEventFilter(this);
  AP_RzEdit_Descendant_Find = Named(F, new QLineEdit(AP_RzPanel_Descendant), "AP_RzEdit_Descendant_Find", 4, 322, 160,
                                    22);
  AP_RzEdit_Descendant_Find->setToolTip("Find a key value");
  auto button = [&](QPushButton** b, const char* name, const char* text, int l, int w) {
    *b = Named(F, new QPushButton(text, AP_RzPanel_Descendant), name, l, 322, w, 22);
  };
  button(&AP_RzButton_Descendant_Find, "AP_RzButton_Descendant_Find", "Find", 168, 50);
  button(&AP_RzButton_Descendant_Next, "AP_RzButton_Descendant_Next", "Next", 220, 50);
  button(&AP_RzButton_Descendant_Expand, "AP_RzButton_Descendant_Expand", "+ Expand +", 330, 90);
  button(&AP_RzButton_Descendant_Collapse, "AP_RzButton_Descendant_Collapse", "- Collapse -", 424, 90);
  button(&AP_Button_Descendants_Export, "AP_Button_Descendants_Export", "Export", 520, 70);
  button(&AP_RzButton_Descendant_Close, "AP_RzButton_Descendant_Close", "Close", 680, 70);
  AP_RzButton_Descendant_Exit = Named(F, new QPushButton("X", AP_RzPanel_Descendant), "AP_RzButton_Descendant_Exit",
                                      742, 2, 24, 18);
  // Both start disabled because there is no text and no hit yet: AP_RzEdit_Descendant_FindChange
  // turns Find on with the first visible character, and a hit in AP_RzButton_Descendant_FindClick
  // turns Next on.
  AP_RzButton_Descendant_Find->setEnabled(false);
  AP_RzButton_Descendant_Next->setEnabled(false);
  AP_Button_Descendants_Export->setToolTip("Export the Descendant Tree to a text file");
  connect(AP_Button_Descendants_Export, &QPushButton::clicked, this, [this] { AP_Button_Descendants_ExportClick(); });
  AP_RzLabel_DescendantNotFound = Named(F, PlainLabel(AP_RzPanel_Descendant), "AP_RzLabel_DescendantNotFound", 274,
                                        322, 54, 22);
  AP_RzLabel_DescendantNotFound->setText("Not Found");
  AP_RzLabel_DescendantNotFound->setToolTip("Process was not found");
  AP_RzLabel_DescendantNotFound->setStyleSheet("color: red");
  AP_RzLabel_DescendantNotFound->hide();
  AP_RzPanel_Descendant->hide();

  connect(AP_RzButton_Tree_Request, &QPushButton::clicked, this, [this] { AP_RzButton_Tree_RequestClick(); });
  connect(AP_RzButton_Tree_Exit, &QPushButton::clicked, AP_RzPanel_Tree, &QWidget::hide);
  connect(AP_RzButton_Tree_Close, &QPushButton::clicked, AP_RzPanel_Tree, &QWidget::hide);
  connect(AP_RzButton_Descendant_Exit, &QPushButton::clicked, AP_RzPanel_Descendant, &QWidget::hide);
  connect(AP_RzButton_Descendant_Close, &QPushButton::clicked, AP_RzPanel_Descendant, &QWidget::hide);
  connect(AP_RzEdit_Descendant_Find, &QLineEdit::textChanged, this, [this] { AP_RzEdit_Descendant_FindChange(); });
  // Return in the edit is the same as pressing Find, with the same condition: a blank text is
  // contained in every node text and would simply hit the first node.
  connect(AP_RzEdit_Descendant_Find, &QLineEdit::returnPressed, this, [this] {
    if (AP_RzButton_Descendant_Find->isEnabled()) AP_RzButton_Descendant_FindClick();
  });
  connect(AP_RzButton_Descendant_Find, &QPushButton::clicked, this, [this] { AP_RzButton_Descendant_FindClick(); });
  connect(AP_RzButton_Descendant_Next, &QPushButton::clicked, this, [this] { AP_RzButton_Descendant_NextClick(); });
  auto top = [this] {
    if (AP_RzTreeView_Descendant->topLevelItemCount() > 0)
      AP_RzTreeView_Descendant->scrollToItem(AP_RzTreeView_Descendant->topLevelItem(0),
                                             QAbstractItemView::PositionAtTop);
  };
  connect(AP_RzButton_Descendant_Expand, &QPushButton::clicked, this, [this, top] {
    AP_RzTreeView_Descendant->expandAll();
    top();
  });
  connect(AP_RzButton_Descendant_Collapse, &QPushButton::clicked, this, [this, top] {
    AP_RzTreeView_Descendant->collapseAll();
    top();
  });
}

// Works as a switch over both panels. An open descendants panel is closed and the selection panel
// stays as it is, so opening that needs a second press; otherwise the selection panel is shown or
// hidden, and raised so that its siblings on the page do not cover it.
void TKavoProcessScreens::AP_Button_TreeClick() {
  AP->RzPanel_Config->hide();
  if (AP_RzPanel_Descendant->isVisible()) {
    AP_RzPanel_Descendant->hide();
    return;
  }
  AP_RzPanel_Tree->setVisible(!AP_RzPanel_Tree->isVisible());
  AP_RzPanel_Tree->raise();
}

// Copies what the trees need out of the grid's records, so the builders work on plain strings and
// need no grid. Without a grid the answer is empty, and a tree built from it holds just its system
// line.
std::vector<KavoTreeRow> TKavoProcessScreens::TreeRows() const {
  std::vector<KavoTreeRow> rows;
  TFrKavoGrid* f = AP->Grid();
  if (!f) return rows;
  const TKavoMemData* m = f->Grid->mData();
  // The column ids are turned into field indexes once, ahead of the loop over the records; a
  // negative index is read as a column the grid does not have and gives blank text.
  auto idx = [m](int id) { return m->FieldIndex("Col_" + QString::number(id)); };
  const int i3 = idx(3), i5 = idx(5), i6 = idx(6), i27 = idx(27), i34 = idx(34), i35 = idx(35), i48 = idx(48),
            i70 = idx(70), i71 = idx(71), i72 = idx(72), i73 = idx(73);
  rows.reserve(size_t(std::max(0, m->RecordCount())));
  for (int r = 1; r <= m->RecordCount(); ++r) {
    auto v = [m, r](int i) { return i < 0 ? QString() : Plain(m->FieldText(r, i)).trimmed(); };
    // The values go in by position, so they must keep the order in which KavoTreeRow declares its
    // fields (3, 5, 6, 27, 34, 35, 48, 70 to 73). All are strings, so the compiler would not
    // notice two that changed places.
    rows.push_back({v(i3), v(i5), v(i6), v(i27), v(i34), v(i35), v(i48), v(i70), v(i71), v(i72), v(i73)});
  }
  return rows;
}

KavoTreeContext TKavoProcessScreens::TreeContext() const {
  KavoTreeContext c;
  if (auto* sys = F.Main_Panel_System) c.SystemName = sys->text().trimmed();
  c.StatusText = AP->Panel_Status->text();
  c.DisplayCaption = AP_RzPanel_Display->text();
  return c;
}

// Closes the selection panel, then either hides an open descendants panel or builds the checked
// tree into it. All kinds of tree share the one panel and tree widget, and a build replaces
// whatever the widget held.
void TKavoProcessScreens::AP_RzButton_Tree_RequestClick() {
  AP_RzPanel_Tree->hide();
  AP_RzPanel_Descendant->move(0, 0);
  AP_RzPanel_Descendant->raise();
  if (AP_RzPanel_Descendant->isVisible()) {
    AP_RzPanel_Descendant->hide();
    return;
  }
  AP_RzPanel_Descendant->show();
  AP_RzEdit_Descendant_Find->clear();
  QString caption;
  // The numbers are column ids that Display_AP_Tree accepts as keys; for another number it would
  // answer an empty caption and leave the tree as it was.
  const std::pair<QRadioButton*, int> keys[] = {{AP_RzRadioButton_Tree_Priority, 5},
                                                {AP_RzRadioButton_Tree_HomeTerm, 48},
                                                {AP_RzRadioButton_Tree_User, 34},
                                                {AP_RzRadioButton_Tree_Object, 27},
                                                {AP_RzRadioButton_Tree_Login, 35}};
  if (AP_RzRadioButton_Tree_Descendant->isChecked()) {
    caption = Display_AP_Descendants(AP_RzTreeView_Descendant, TreeRows(), TreeContext());
  } else {
    for (const auto& [b, k] : keys)
      if (b->isChecked()) caption = Display_AP_Tree(AP_RzTreeView_Descendant, k, TreeRows(), TreeContext());
  }
  if (!caption.isEmpty()) AP_RzPanel_Descendant_Caption->setText(caption);
  // Comes after the build, because the builders end by giving the focus to the tree itself.
  AP_RzEdit_Descendant_Find->setFocus();
}

void TKavoProcessScreens::AP_RzEdit_Descendant_FindChange() {
  AP_RzLabel_DescendantNotFound->hide();
  AP_RzButton_Descendant_Find->setEnabled(!AP_RzEdit_Descendant_Find->text().trimmed().isEmpty());
}

namespace {
// Opens every ancestor and the node itself, so that the hit shows with its children, and puts it
// at the top of the view. It also becomes the current item, which is where
// AP_RzButton_Descendant_NextClick starts from.
void ShowFound(QTreeWidget* tree, QTreeWidgetItem* item) {
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  item->setExpanded(true);
  tree->scrollToItem(item, QAbstractItemView::PositionAtTop);
  tree->clearSelection();
  tree->setCurrentItem(item);
  item->setSelected(true);
  tree->setFocus();
}
}  // namespace

// Searches from the first node, whatever is selected. On a miss the view returns to the top and
// Next is disabled, as there is no hit to go on from.
void TKavoProcessScreens::AP_RzButton_Descendant_FindClick() {
  QTreeWidget* t = AP_RzTreeView_Descendant;
  if (t->topLevelItemCount() == 0) return;
  t->collapseAll();
  if (QTreeWidgetItem* i = KavoTreeFind(t, AP_RzEdit_Descendant_Find->text())) {
    ShowFound(t, i);
    AP_RzButton_Descendant_Next->setEnabled(true);
    return;
  }
  t->scrollToItem(t->topLevelItem(0), QAbstractItemView::PositionAtTop);
  AP_RzLabel_DescendantNotFound->show();
  AP_RzButton_Descendant_Next->setEnabled(false);
}

// Goes on from the current item, so clicking another node moves the starting point. The search
// does not wrap: after the last hit it shows Not Found, and Next stays disabled until a Find
// succeeds again.
void TKavoProcessScreens::AP_RzButton_Descendant_NextClick() {
  QTreeWidget* t = AP_RzTreeView_Descendant;
  if (t->topLevelItemCount() == 0) return;
  if (QTreeWidgetItem* i = KavoTreeFind(t, AP_RzEdit_Descendant_Find->text(), t->currentItem())) {
    ShowFound(t, i);
    return;
  }
  t->scrollToItem(t->topLevelItem(0), QAbstractItemView::PositionAtTop);
  AP_RzLabel_DescendantNotFound->show();
  AP_RzButton_Descendant_Next->setEnabled(false);
}

void TKavoProcessScreens::AP_RzTreeView_DescendantMouseDown(Qt::MouseButton b, const QPoint& pos) {
  if (b != Qt::RightButton) return;
  QTreeWidget* t = AP_RzTreeView_Descendant;
  QTreeWidgetItem* item = t->itemAt(pos);
  if (!item) return;
  t->clearSelection();
  t->setCurrentItem(item);
  item->setSelected(true);
  const QString text = item->text(0);
  // Test the untouched text: Qt counts the no-break space as white space, so trimming would remove
  // the mark and a disk would get the pop-up of a process.
  const bool disk = text.endsWith(kKavoDiskMark);
  const QString name = KavoTreePickedName(text);
  // No name, no pop-up: a priority node such as 007 holds no blank, and KavoTreePickedName answers
  // an empty string for it.
  if (name.isEmpty()) return;
  Std.Selected_Process.Process_Name = name;
  // A choice comes back by one of two callbacks: a text goes to Popup_Go, an action number goes to
  // Std.Actions, which is tested at the time of the choice because it may be null.
  const auto items = KavoPrepareProcessPopup(
      AP->PopupMenu, name, disk ? TKavoPopupRow::DiskNode : TKavoPopupRow::ProcessNode, Std.VadAru(), false,
      [this](const QString& r) { Popup_Go(r); },
      [this](int action) {
        if (Std.Actions) Std.Actions->Open_Action(action);
      });
  for (QAction* a : items) F.RegisterControl(a);
  // popup() returns at once, so the menu has to outlive this method; the position must be mapped
  // from the viewport, the widget it was measured in.
  AP->PopupMenu->popup(t->viewport()->mapToGlobal(pos));
}


// ------------------------------------------------------------ descendants export

void TKavoProcessScreens::AP_Button_Descendants_ExportClick() {
  UT_Export_Descendants(AP_RzPanel_Descendant_Caption ? AP_RzPanel_Descendant_Caption->text() : QString());
}

// Proposes a file name made from the title, lets the user pick the path and writes the tree the
// widget holds, whichever kind it is. The outcome is left in Descendants_Export_Error, empty after
// a success.
void TKavoProcessScreens::UT_Export_Descendants(const QString& title) {
  const QString folder = F.G_Export_Path.isEmpty() ? F.Folders.Desktop : F.G_Export_Path;
  const QString name = LB_ValidFileName(title);
  const QString filter = "Text files (*.txt)";
  const QString caption = "Save to what Text FileName?";
  QString path;
  if (SaveFileName) {
    path = SaveFileName(caption, name, filter, folder);
  } else {
    QFileDialog d(&F, caption, folder, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix("txt");
    d.selectFile(name);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) path = d.selectedFiles().first();
  }
  if (path.isEmpty()) return;
  QString why;
  Descendants_Export_Error.clear();
  if (!KavoSaveTreeText(AP_RzTreeView_Descendant, path, &why)) {
    Descendants_Export_Error = "Export Failed: " + path + ": " + why;
    // The reason is shown as the button's hint and in the trace, without a message box; the next
    // success puts back the usual hint.
    AP_Button_Descendants_Export->setToolTip(Descendants_Export_Error);
    F.Add_Actions_Trace(Descendants_Export_Error);
  } else {
    AP_Button_Descendants_Export->setToolTip("Export the Descendant Tree to a text file");
  }
}
