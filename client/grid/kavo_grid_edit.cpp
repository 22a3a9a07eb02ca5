// Cell editing: the in-place editor, its private messages, the editing
// events with validation; Tab and Enter moves in eight directions.
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "client/grid/kavo_grid.h"

// ============================================================ in-place editor

TNewInplaceEdit::TNewInplaceEdit(TKavoGrid* grid, QWidget* parent) : QPlainTextEdit(parent), grid_(grid) {
  setObjectName("InplaceEdit");
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The editor must not use Tab to change focus, because keyPressEvent hands that key to the grid.
  setTabChangesFocus(false);
  document()->setDocumentMargin(1);
}

void TNewInplaceEdit::SetAlignment(T_Align a) {
  align_ = a;
  // Starting from the document's present option keeps its other settings, so only the alignment
  // changes.
  QTextOption o = document()->defaultTextOption();
  o.setAlignment(a == al_Right ? Qt::AlignRight : a == al_Center ? Qt::AlignHCenter : Qt::AlignLeft);
  // The selection stays where it was.
  int start = SelStart(), len = SelLength();
  document()->setDefaultTextOption(o);
  SetSelection(start, len);
}

void TNewInplaceEdit::SetText(const QString& t) { setPlainText(t); }
void TNewInplaceEdit::SelectAll() { selectAll(); }
// Moving the cursor without keeping the anchor is what drops the selection; the cursor ends up
// behind the last character.
void TNewInplaceEdit::Deselect() {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
}
int TNewInplaceEdit::SelStart() const { return textCursor().selectionStart(); }
int TNewInplaceEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }
// A negative length selects everything. Otherwise both ends are held within the text: start 2 and
// length 5 in "abc" select only the "c".
void TNewInplaceEdit::SetSelection(int start, int length) {
  if (length < 0) {
    selectAll();
    return;
  }
  QTextCursor c = textCursor();
  int n = int(toPlainText().size());
  c.setPosition(std::clamp(start, 0, n));
  c.setPosition(std::clamp(start + length, 0, n), QTextCursor::KeepAnchor);
  setTextCursor(c);
}

// Takes over the look of the grid's current cell, its alignment, font and colours, and leaves the
// text alone. EditorOpened sets Col and Row again afterwards to the cell it was given.
void TNewInplaceEdit::UpdateContents() {
  Col = grid_->CurrentCol();
  Row = grid_->CurrentRow();
  SetAlignment(grid_->GetAlignCell(Col, Row));
  const TMyFont& f = grid_->GetFontCellComplete(Col, Row);
  setFont(f.font);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, UT_ColorToQColor(grid_->GetColorCell(Col, Row)));
  pal.setColor(QPalette::Text, UT_ColorToQColor(f.color));
  setPalette(pal);
  Multiline = grid_->EditMultiline;
}

void TNewInplaceEdit::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  if (Col < 0 || Row < 0) {  // no cell: the key is dropped
    e->accept();
    return;
  }
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    if (Multiline) {
      // A new line only where the cell may be changed.
      if (grid_->GetEditCell(Col, Row)) QPlainTextEdit::keyPressEvent(e);
      else e->accept();
      return;
    }
    // The message is queued, so it is handled only after EndInplaceEdit has committed and closed.
    // Ended must be set before that call, or closeEditor would post an edit exit for the same edit
    // as well.
    grid_->PostEditMessage(KG_EDIT_RETURN, Col, Row);
    Ended = true;
    grid_->EndInplaceEdit(this);
    return;
  }
  if (k == Qt::Key_Escape) {
    // Back to the text the edit started with; the edit closes as with Enter.
    SetText(SavedText);
    grid_->PostEditMessage(KG_EDIT_CANCEL, Col, Row);
    Ended = true;
    grid_->EndInplaceEdit(this);
    return;
  }
  if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {  // the grid moves to the next cell
    grid_->EditorKeyToGrid(e);
    return;
  }
  // One line: the keys that move between rows go to the grid. Several lines
  // keep Page Up, Page Down, End, Home and the arrows in the editor.
  if (!Multiline && (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown)) {
    grid_->EditorKeyToGrid(e);
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

// ================================================================ messages

TNewInplaceEdit* TKavoGrid::InplaceEditor() const { return editor_.data(); }

// Queued even within the same thread, so the handlers run once the present key or focus event is
// finished. The cell is captured by value because the editor may be gone by then.
void TKavoGrid::PostEditMessage(int msg, int col, int row) {
  QMetaObject::invokeMethod(this, [this, msg, col, row] { EditMessage(msg, col, row); }, Qt::QueuedConnection);
}

void TKavoGrid::EditMessage(int msg, int col, int row) {
  if (OnEditMessage) OnEditMessage(msg, col, row);
  // A message without a cell still reaches OnEditMessage and still changes editing_, but calls
  // none of the edit handlers.
  const bool real = col >= 0 && row >= 0;
  switch (msg) {
    case KG_EDIT_CANCEL:
      editing_ = false;
      if (real && OnCancelEdit) OnCancelEdit(this, col, row);
      break;
    case KG_EDIT_RETURN:
    case KG_EDIT_EXIT: {
      editing_ = false;
      if (real) {
        // Without a validating handler the edit counts as accepted. OnAfterEdit is called only for
        // an accepted edit.
        bool ok = true;
        if (OnValidateEdit) OnValidateEdit(this, col, row, ok);
        if (!ok) {
          // Back to the cell, with the editor.
          SetCurrentCell(col, row);
          ShowEdit();
        } else if (OnAfterEdit) {
          OnAfterEdit(this, col, row);
        }
      }
      // If validation refused the edit and ShowEdit reopened the editor, editing_ is true again
      // and the move to the next cell is skipped.
      if (msg == KG_EDIT_RETURN && AutoEditNextCell && !editing_ && real) {
        int x = cur_col_, y = cur_row_;
        // The result is not needed, as x and y tell enough: -1 means the end was reached and
        // nothing opens. If the search came round to its start, they name the starting cell, which
        // is then tried again.
        NextEditableCell(x, y);
        if (x >= 0 && y >= 0) {
          SetCurrentCell(x, y);
          ShowEdit();
        }
      }
      break;
    }
    case KG_EDIT_SHOW:
      if (real && OnBeforeEdit) OnBeforeEdit(this, col, row);
      editing_ = true;
      break;
    case KG_EDIT_SHOWAGAIN:
      ShowEdit();
      // Uses the selection closeEditor saved when the focus left. ShowEdit may not have opened an
      // editor, hence the check.
      if (auto* e = InplaceEditor()) e->SetSelection(saved_sel_start_, saved_sel_len_);
      break;
    case KG_EDIT_UPDATE:
    default:
      break;
  }
}

// ================================================================== editing

void TKavoGrid::EditorOpened(TNewInplaceEdit* e, int col, int row) {
  editor_ = e;
  e->UpdateContents();
  // UpdateContents has just set these to the current cell; the cell the editor was opened for
  // takes precedence.
  e->Col = col;
  e->Row = row;
  // Shown lets the start of an edit be announced once per opening, so a repeated call neither runs
  // OnBeforeEdit again nor replaces SavedText. closeEditor resets it.
  if (!e->Shown) {
    e->Shown = true;
    // Called directly, not posted: OnBeforeEdit may change the cell, and SavedText has to be read
    // after that.
    EditMessage(KG_EDIT_SHOW, col, row);
    e->SavedText = Cells(col, row);
  }
  PostEditMessage(KG_EDIT_UPDATE, col, row);
}

void TKavoGrid::EditCommit(int col, int row, const QString& text) { SetCells(col, row, text); }

void TKavoGrid::EndInplaceEdit(TNewInplaceEdit* e) {
  if (!e) return;
  // The commit needs the live editor, so it comes before the close.
  commitData(e);
  closeEditor(e, QAbstractItemDelegate::NoHint);
}

void TKavoGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint) {
  if (auto* e = dynamic_cast<TNewInplaceEdit*>(editor)) {
    // Ended means that Enter, Escape or HideEdit already reports the end of this edit, so no exit
    // is posted for it.
    if (!e->Ended && e->Shown && e->Col >= 0 && e->Row >= 0) {
      // The editor closes because the current cell moved or the focus left:
      // an edit exit for its cell. When the focus left the grid, the editor
      // comes back with its selection when the focus returns.
      QWidget* f = QApplication::focusWidget();
      if (f && f != this && f != e && !isAncestorOf(f)) {
        reshow_ = true;
        saved_sel_start_ = e->SelStart();
        saved_sel_len_ = e->SelLength();
      }
      PostEditMessage(KG_EDIT_EXIT, e->Col, e->Row);
    }
    // Clearing Shown keeps a second close of the same widget from posting another exit. editor_ is
    // cleared only if it still refers to this editor, so a newer one is not lost.
    e->Shown = false;
    if (editor_ == e) editor_ = nullptr;
  }
  // The grid makes its own moves: no "next item" from the view.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TKavoGrid::EditorKeyToGrid(QKeyEvent* e) { keyPressEvent(e); }

void TKavoGrid::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  // Posted, so that the editor opens after the focus change has been dealt with and not in the
  // middle of it.
  if (reshow_ && OptAlwaysShowEditor && !InplaceEditor()) PostEditMessage(KG_EDIT_SHOWAGAIN, cur_col_, cur_row_);
}

void TKavoGrid::ShowEdit() {
  QModelIndex i = ModelIndex(cur_col_, cur_row_);
  if (!i.isValid()) return;
  // An editor already open on the current cell is kept, with its text and selection.
  if (auto* e = InplaceEditor(); e && e->Col == cur_col_ && e->Row == cur_row_) {
    editing_ = true;
    return;
  }
  if (model_->flags(i) & Qt::ItemIsEditable) {
    edit(i);
    // edit() returns nothing, so success is judged by whether EditorOpened has registered an
    // editor.
    if (InplaceEditor()) editing_ = true;
  }
}

// Without an open editor only editing_ is cleared. Cancelling goes through the editor's Escape
// handling, whose message is posted; the ordinary way ends with a direct call, so validation is
// done on return. A refused edit may therefore have its editor open again by then.
void TKavoGrid::HideEdit(bool cancel) {
  editing_ = false;
  TNewInplaceEdit* e = InplaceEditor();
  if (!e) return;
  if (cancel) {
    // As Escape in the editor: its text back and an edit cancel.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e, &esc);
    return;
  }
  // Set first so that closeEditor posts no exit beside the direct one below.
  e->Ended = true;
  EndInplaceEdit(e);
  EditMessage(KG_EDIT_EXIT, cur_col_, cur_row_);
}

// ============================================================ keyboard moves

void TKavoGrid::NextCell(T_nextcell dir, T_lastcell afterLast, int& row, int& col) {
  // Mind the argument order: row comes before col here, but after it in NextEditableCell. Row 0 is
  // the heading, so moves stay in rows from 1 and columns from fixed_cols_.
  const int fc = fixed_cols_, fr = 1;
  int lc = col_count_ - 1, lr = RowCount() - 1;
  bool end = false;
  grew_ = false;
  // The first word of a direction is the step, the second what happens at the edge. With one fixed
  // column and five in all, nc_rightdown goes from column 4, row 2 to column 1, row 3; from column
  // 4 of the last row it sets end.
  switch (dir) {
    case nc_rightdown: if (++col > lc) { col = fc; if (++row >= RowCount()) end = true; } break;
    case nc_downright: if (++row > lr) { row = fr; if (++col >= col_count_) end = true; } break;
    case nc_leftdown: if (--col < fc) { col = lc; if (++row >= RowCount()) end = true; } break;
    case nc_downleft: if (++row > lr) { row = fr; if (--col < fc) end = true; } break;
    case nc_leftup: if (--col < fc) { col = lc; if (--row < fr) end = true; } break;
    case nc_upleft: if (--row < fr) { row = lr; if (--col < fc) end = true; } break;
    case nc_rightup: if (++col > lc) { col = fc; if (--row < fr) end = true; } break;
    case nc_upright: if (--row < fr) { row = lr; if (++col >= col_count_) end = true; } break;
  }
  if (!end) return;
  // For lc_stop and lc_exit this pair of -1 is the answer, telling the caller that there is no
  // next cell.
  row = col = -1;
  switch (afterLast) {
    case lc_stop: return;
    case lc_exit: focusNextChild(); return;
    // Starts over at the corner where a run in this direction begins, such as the last column and
    // last row for nc_leftup.
    case lc_first:
      switch (dir) {
        case nc_rightdown: case nc_downright: col = fc; row = fr; break;
        case nc_leftdown: case nc_downleft: col = lc; row = fr; break;
        case nc_leftup: case nc_upleft: col = lc; row = lr; break;
        case nc_rightup: case nc_upright: col = fc; row = lr; break;
      }
      return;
    case lc_newcolrow:
      // Tells NextEditableCell to accept the new cell without asking GetEditCell; otherwise it
      // could go on adding rows or columns. Directions whose second word is left or up insert at
      // the front, the others append.
      grew_ = true;
      switch (dir) {
        case nc_rightdown: SetRowCount(RowCount() + 1); col = fc; row = RowCount() - 1; break;
        case nc_downright: SetColCount(col_count_ + 1); col = col_count_ - 1; row = fr; break;
        case nc_leftdown: SetRowCount(RowCount() + 1); col = col_count_ - 1; row = RowCount() - 1; break;
        case nc_downleft: InsertCol(fc); col = fc; row = fr; break;
        case nc_leftup: InsertRow(fr); col = col_count_ - 1; row = fr; break;
        case nc_upleft: InsertCol(fc); col = fc; row = RowCount() - 1; break;
        case nc_rightup: InsertRow(fr); col = fc; row = fr; break;
        case nc_upright: SetColCount(col_count_ + 1); col = col_count_ - 1; row = RowCount() - 1; break;
      }
      return;
  }
}

bool TKavoGrid::NextEditableCell(int& col, int& row) {
  const int sc = col, sr = row;
  for (;;) {
    NextCell(NextCellEdit, AfterLastCellEdit, row, col);
    if (col < 0 || row < 0) return false;
    if (grew_ || GetEditCell(col, row)) return true;
    // Back at the start, no other cell was editable. Without this test a search that wraps round
    // with lc_first would not end.
    if (col == sc && row == sr) return false;
  }
}

void TKavoGrid::keyPressEvent(QKeyEvent* e) {
  const auto mods = e->modifiers();
  if (e->key() == Qt::Key_Insert && (mods & Qt::ShiftModifier)) { PasteFromClipboard(); return; }
  if (e->key() == Qt::Key_Insert && (mods & Qt::ControlModifier)) { CopyToClipboard(); return; }
  if (e->key() == Qt::Key_Delete && (mods & Qt::ShiftModifier)) { CutToClipboard(); return; }
  if (e->matches(QKeySequence::Copy)) { CopyToClipboard(); return; }
  if (e->matches(QKeySequence::Cut)) { CutToClipboard(); return; }
  if (e->matches(QKeySequence::Paste)) { PasteFromClipboard(); return; }
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !(mods & Qt::AltModifier)) {
    int x = cur_col_, y = cur_row_;
    const int sx = x, sy = y;
    T_nextcell d = NextCellTab;
    // Backwards is the direction four places further on in T_nextcell, so the order of that enum
    // matters: 6 becomes (6 + 4) % 8 = 2.
    if (e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier)) d = T_nextcell((int(d) + 4) % 8);
    for (;;) {
      NextCell(d, AfterLastCellTab, y, x);
      // No next cell: the current one is kept. With lc_exit the focus has already moved on inside
      // NextCell.
      if (x < 0 || y < 0) {
        x = sx;
        y = sy;
        break;
      }
      // Without a TabStop handler every column is a stop. With one, the loop skips refused columns
      // until it is back at its start.
      if (!TabStop || TabStop(x)) break;
      if (x == sx && y == sy) break;
    }
    SetCurrentCell(x, y);
    e->accept();
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && opt_editing_ && !OptAlwaysShowEditor) {
    // Enter opens the editor (with one-line editing only).
    if (!EditMultiline && !InplaceEditor()) ShowEdit();
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}
