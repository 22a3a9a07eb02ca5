// The in-place editor and its private messages, driven by keys as a user
// would: show, update, return, cancel, exit, validation and the next cell.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QScrollBar>

#include "client/grid/tests/grid_env.h"

namespace {

struct EditRig {
  std::unique_ptr<TKavoGrid> g;
  std::vector<std::string> trace;
  bool refuse_once = false;

  EditRig() {
    g = MakeGrid({{"A", 0, 1}, {"B", 0, 1}, {"C", 0, 1}}, 3);
    g->resize(400, 200);
    g->show();
    g->SetOptEditing(true);
    for (int r = 1; r <= 3; ++r)
      for (int c = 0; c < 3; ++c) g->SetCells(c, r, QString("%1%2").arg(c).arg(r));
    auto at = [](const char* what, int col, int row) { return std::string(what) + " " + std::to_string(col) + "," + std::to_string(row); };
    g->OnEditMessage = [this, at](int msg, int col, int row) { trace.push_back(at(std::to_string(msg).c_str(), col, row)); };
    g->OnBeforeEdit = [this, at](TKavoGrid*, int c, int r) { trace.push_back(at("before", c, r)); };
    g->OnAfterEdit = [this, at](TKavoGrid*, int c, int r) { trace.push_back(at("after", c, r)); };
    g->OnCancelEdit = [this, at](TKavoGrid*, int c, int r) { trace.push_back(at("cancel", c, r)); };
    g->OnValidateEdit = [this, at](TKavoGrid*, int c, int r, bool& ok) {
      trace.push_back(at("validate", c, r));
      if (refuse_once) ok = refuse_once = false;
    };
  }
  void Key(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w, &e);
  }
  void Type(const QString& s) {
    for (QChar ch : s) Key(g->InplaceEditor(), ch.unicode(), QString(ch));
  }
  std::vector<std::string> Take() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto t = trace;
    trace.clear();
    return t;
  }
};

using V = std::vector<std::string>;

TEST(GridEditor, EnterReturnsEscapeCancelsAndTheEditorTakesTheCellsLook) {
  EditRig rig;
  auto& g = rig.g;
  g->SetAlignCol(1, al_Right);
  g->GetFontCol(1).SetBold(true);
  g->SetCurrentCell(1, 2);
  g->ShowEdit();
  TNewInplaceEdit* e = g->InplaceEditor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->objectName(), "InplaceEdit");
  EXPECT_EQ(QPoint(e->Col, e->Row), QPoint(1, 2));
  EXPECT_EQ(e->Alignment(), al_Right);
  EXPECT_TRUE(e->font().bold());
  EXPECT_EQ(e->SavedText, "12");
  EXPECT_TRUE(g->Editing());
  // Edit show runs at once; edit update comes through the message loop.
  EXPECT_EQ(rig.trace, (V{"3027 1,2", "before 1,2"}));
  EXPECT_EQ(rig.Take(), (V{"3027 1,2", "before 1,2", "3029 1,2"}));
  rig.Type("new");  // the whole text was selected, so typing replaces it
  rig.Key(e, Qt::Key_Return, "\r");
  EXPECT_EQ(g->InplaceEditor(), nullptr);
  EXPECT_EQ(g->Cells(1, 2), "new");
  EXPECT_EQ(rig.Take(), (V{"3025 1,2", "validate 1,2", "after 1,2"}));
  EXPECT_FALSE(g->Editing());

  // Escape: the text the edit began with, and an edit cancel only.
  g->ShowEdit();
  rig.Take();
  rig.Type("zzz");
  rig.Key(g->InplaceEditor(), Qt::Key_Escape);
  EXPECT_EQ(g->Cells(1, 2), "new");
  EXPECT_EQ(rig.Take(), (V{"3024 1,2", "cancel 1,2"}));

  // Enter on the grid opens the editor; HideEdit without cancel ends the
  // edit at once with the exit handling, with cancel as Escape.
  rig.Key(g.get(), Qt::Key_Return, "\r");
  ASSERT_NE(g->InplaceEditor(), nullptr);
  rig.Take();
  rig.Type("kept");
  g->HideEdit(false);
  EXPECT_EQ(rig.trace, (V{"3026 1,2", "validate 1,2", "after 1,2"}));
  EXPECT_EQ(g->Cells(1, 2), "kept");
  rig.Take();
  g->ShowEdit();
  rig.Take();
  rig.Type("gone");
  g->HideEdit();
  EXPECT_EQ(g->Cells(1, 2), "kept");
  EXPECT_EQ(rig.Take(), (V{"3024 1,2", "cancel 1,2"}));
}

TEST(GridEditor, LeavingTheCellExitsAndValidationSendsTheUserBack) {
  EditRig rig;
  auto& g = rig.g;
  g->SetCurrentCell(0, 1);
  g->ShowEdit();
  rig.Type("x");
  rig.Take();
  // Tab in the editor moves the current cell; the edit of the old cell exits.
  rig.Key(g->InplaceEditor(), Qt::Key_Tab, "\t");
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(1, 1));
  EXPECT_EQ(g->Cells(0, 1), "x");
  EXPECT_EQ(rig.Take(), (V{"3026 0,1", "validate 0,1", "after 0,1"}));

  // A refused value: the current cell and the editor come back.
  g->SetCurrentCell(2, 3);
  g->ShowEdit();
  rig.Take();
  rig.refuse_once = true;
  rig.Key(g->InplaceEditor(), Qt::Key_Return, "\r");
  EXPECT_EQ(rig.Take(), (V{"3025 2,3", "validate 2,3", "3027 2,3", "before 2,3", "3029 2,3"}));
  ASSERT_NE(g->InplaceEditor(), nullptr);
  EXPECT_EQ(QPoint(g->InplaceEditor()->Col, g->InplaceEditor()->Row), QPoint(2, 3));
  EXPECT_TRUE(g->Editing());
  // Up in a one-line editor goes to the grid and leaves the cell.
  rig.Key(g->InplaceEditor(), Qt::Key_Up);
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(2, 2));
  EXPECT_EQ(rig.Take(), (V{"3026 2,3", "validate 2,3", "after 2,3"}));
}

TEST(GridEditor, AutoEditNextCellAndMultiline) {
  EditRig rig;
  auto& g = rig.g;
  g->AutoEditNextCell = true;
  g->SetEditCol(1, false);
  g->SetCurrentCell(0, 1);
  g->ShowEdit();
  rig.Take();
  rig.Key(g->InplaceEditor(), Qt::Key_Return, "\r");
  // Column 1 is not editable: the editor opens on column 2.
  EXPECT_EQ(rig.Take(), (V{"3025 0,1", "validate 0,1", "after 0,1", "3027 2,1", "before 2,1", "3029 2,1"}));
  ASSERT_NE(g->InplaceEditor(), nullptr);
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(2, 1));
  g->HideEdit();
  rig.Take();

  // Several lines: Enter makes a new line, the arrows stay in the editor.
  g->AutoEditNextCell = false;
  g->EditMultiline = true;
  g->SetCurrentCell(0, 2);
  g->ShowEdit();
  TNewInplaceEdit* e = g->InplaceEditor();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->Multiline);
  rig.Type("a");
  rig.Key(e, Qt::Key_Return, "\r");
  rig.Type("b");
  rig.Key(e, Qt::Key_Up);
  ASSERT_EQ(g->InplaceEditor(), e);
  EXPECT_EQ(e->Text(), "a\nb");
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(0, 2));
  // Enter on the grid itself does not open a multi-line editor.
  g->HideEdit(false);
  rig.Take();
  rig.Key(g.get(), Qt::Key_Return, "\r");
  EXPECT_EQ(g->InplaceEditor(), nullptr);
  EXPECT_EQ(g->Cells(0, 2), "a\nb");
}

TEST(GridEditor, EditorKeepsItsCellWhenTheRowMovesAndScrollingPostsUpdate) {
  EditRig rig;
  auto& g = rig.g;
  g->SetRowCount(40);
  g->SetCurrentCell(1, 2);
  g->ShowEdit();
  rig.Take();
  g->RowMoved(2, 1);
  TNewInplaceEdit* e = g->InplaceEditor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(QPoint(e->Col, e->Row), QPoint(1, 1));
  EXPECT_EQ(g->CurrentRow(), 1);
  g->verticalScrollBar()->setValue(3);
  EXPECT_EQ(rig.Take(), (V{"3029 1,1"}));
  rig.Key(g->InplaceEditor(), Qt::Key_Return, "\r");
  EXPECT_EQ(g->Cells(1, 1), "12");
  EXPECT_EQ(rig.Take(), (V{"3025 1,1", "validate 1,1", "after 1,1"}));

  // A column moved under an open editor: the text lands in its own cell.
  g->SetCurrentCell(0, 3);
  g->ShowEdit();
  rig.Take();
  g->ColumnMoved(0, 2);
  EXPECT_EQ(QPoint(g->InplaceEditor()->Col, g->InplaceEditor()->Row), QPoint(2, 3));
  rig.Type("moved");
  rig.Key(g->InplaceEditor(), Qt::Key_Return, "\r");
  EXPECT_EQ(g->Cells(2, 3), "moved");
  EXPECT_EQ(g->Cells(0, 3), "13");
  EXPECT_EQ(rig.Take(), (V{"3025 2,3", "validate 2,3", "after 2,3"}));

  // A character typed on the grid starts the editor with that character.
  g->SetCurrentCell(1, 2);
  rig.Key(g.get(), Qt::Key_Q, "q");
  ASSERT_NE(g->InplaceEditor(), nullptr);
  EXPECT_EQ(g->InplaceEditor()->Text(), "q");
  EXPECT_EQ(rig.Take(), (V{"3027 1,2", "before 1,2", "3029 1,2"}));
}

TEST(GridEditor, FocusLeavingExitsAndTheEditorComesBackWithItsSelection) {
  EnsureGuiApp();
  QWidget form;
  auto* lay = new QVBoxLayout(&form);
  auto g = MakeGrid({{"A", 0, 1}, {"B", 0, 1}}, 2);
  TKavoGrid* grid = g.release();
  lay->addWidget(grid);
  auto* other = new QLineEdit(&form);
  other->setObjectName("Other");
  lay->addWidget(other);
  form.resize(400, 300);
  form.show();
  form.activateWindow();
  QCoreApplication::processEvents();
  grid->SetOptEditing(true);
  grid->OptAlwaysShowEditor = true;
  grid->SetCells(1, 1, "abcdef");
  std::vector<int> msgs;
  grid->OnEditMessage = [&](int m, int, int) { msgs.push_back(m); };
  int after = 0;
  grid->OnAfterEdit = [&](TKavoGrid*, int, int) { ++after; };
  grid->setFocus();
  grid->SetCurrentCell(1, 1);
  grid->ShowEdit();
  TNewInplaceEdit* e = grid->InplaceEditor();
  ASSERT_NE(e, nullptr);
  e->setFocus();
  QCoreApplication::processEvents();
  if (QApplication::focusWidget() != e) GTEST_SKIP() << "no keyboard focus on this platform";
  e->SetSelection(1, 3);
  other->setFocus();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->InplaceEditor(), nullptr);
  EXPECT_EQ(after, 1);
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), int(KG_EDIT_EXIT)), 1);
  // Focus back: edit show again, with the selection it had.
  msgs.clear();
  grid->setFocus();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_NE(std::find(msgs.begin(), msgs.end(), int(KG_EDIT_SHOWAGAIN)), msgs.end());
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  EXPECT_EQ(grid->InplaceEditor()->SelStart(), 1);
  EXPECT_EQ(grid->InplaceEditor()->SelLength(), 3);
}

}  // namespace
