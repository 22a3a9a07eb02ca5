// TKavoTerminal: a VT100 screen on libvterm, drawn with QPainter.
#include "client/platform/kavo_terminal.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Feeds host bytes through libvterm, whose callbacks keep the cursor and the scroll-back in step
// with the screen and ask for repaints; painting then reads the cells back one at a time. Key
// presses also go through libvterm, which turns them into the bytes a VT100 would send. What
// libvterm emits passes through one gate, where in_feed_ decides between holding it in
// pending_out_ and sending it at once. view_offset_ counts how many scroll-back rows stand above
// the live screen; new host data sets it back to 0.
TKavoTermCell ToCell(const VTermScreen* screen, VTermScreenCell c) {
  TKavoTermCell out;
  // A cell holds a base character followed by any combining marks, ended by a zero, so one cell
  // may give a Text of several characters and an empty cell gives "".
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
    char32_t u = c.chars[i];
    out.Text += QString::fromUcs4(&u, 1);
  }
  out.Bold = c.attrs.bold;
  out.Underline = c.attrs.underline != 0;
  out.Italic = c.attrs.italic;
  out.Blink = c.attrs.blink;
  out.Reverse = c.attrs.reverse;
  // The default flags have to be read before the conversion below, which turns the colour into
  // plain RGB and drops them. paintEvent relies on them to choose its own black and light grey.
  out.DefaultFg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  out.DefaultBg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  vterm_screen_convert_color_to_rgb(screen, &c.fg);
  vterm_screen_convert_color_to_rgb(screen, &c.bg);
  out.Fg = QColor(c.fg.rgb.red, c.fg.rgb.green, c.fg.rgb.blue);
  out.Bg = QColor(c.bg.rgb.red, c.bg.rgb.green, c.bg.rgb.blue);
  return out;
}

// Empty cells count as spaces so that later text keeps its column: "a", "", "b", "" gives "a b",
// the last blank being trimmed.
QString LineText(const std::vector<TKavoTermCell>& cells) {
  QString s;
  for (const TKavoTermCell& c : cells) s += c.Text.isEmpty() ? QStringLiteral(" ") : c.Text;
  while (s.endsWith(' ')) s.chop(1);
  return s;
}

}  // namespace

TKavoTerminal::TKavoTerminal(QWidget* parent, int rows, int cols) : QWidget(parent), rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TKavoTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps this pointer and passes it back as user, so the callbacks can find the widget.
  // They are installed before the reset below, which may already report damage and a cursor
  // position.
  vterm_screen_set_callbacks(screen_, Callbacks(), this);
  // Damage is merged, scrolls included, and held back until it is flushed, which is why Feed ends
  // its write with a flush.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen_, 1);
  setFocusPolicy(Qt::StrongFocus);
  // Qt may skip erasing the background because paintEvent fills the whole widget itself; a paint
  // path that left pixels untouched would show stale ones.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(13);
  setFont(f);
}

// The screen belongs to the VTerm and is freed with it, so screen_ must not be released
// separately.
TKavoTerminal::~TKavoTerminal() { vterm_free(vt_); }

const VTermScreenCallbacks* TKavoTerminal::Callbacks() {
  // libvterm stores the address and does not copy the table, so it must outlive each terminal; the
  // static gives it that lifetime. Entries left null are events this widget does not handle.
  static const VTermScreenCallbacks cb = [] {
    VTermScreenCallbacks c{};
    c.damage = &TKavoTerminal::OnDamage;
    c.movecursor = &TKavoTerminal::OnMoveCursor;
    c.sb_pushline = &TKavoTerminal::OnPushLine;
    c.sb_popline = &TKavoTerminal::OnPopLine;
    return c;
  }();
  return &cb;
}

// The damaged rectangle is ignored and the whole widget is scheduled for repaint; Qt merges
// repeated update calls into one paint.
int TKavoTerminal::OnDamage(VTermRect, void* user) {
  static_cast<TKavoTerminal*>(user)->update();
  return 1;
}

int TKavoTerminal::OnMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* t = static_cast<TKavoTerminal*>(user);
  t->cur_row_ = pos.row;
  t->cur_col_ = pos.col;
  t->cur_visible_ = visible != 0;
  t->update();
  return 1;
}

// libvterm calls this when a row leaves the top of the screen. Its cells are valid only during the
// call, so they are converted and copied here. Returning 0 says the row was not kept; with a limit
// of 1000, the 1001st row pushes out the oldest.
int TKavoTerminal::OnPushLine(int cols, const VTermScreenCell* cells, void* user) {
  auto* t = static_cast<TKavoTerminal*>(user);
  if (t->sb_max_ <= 0) return 0;
  std::vector<TKavoTermCell> row;
  row.reserve(size_t(cols));
  for (int c = 0; c < cols; ++c) row.push_back(ToCell(t->screen_, cells[c]));
  t->scrollback_.push_back(std::move(row));
  while (int(t->scrollback_.size()) > t->sb_max_) t->scrollback_.pop_front();
  return 1;
}

// The reverse of OnPushLine: when the screen grows taller, libvterm asks for the newest saved row
// back, and 0 tells it there is none. Only the text is restored, in default colours and without
// attributes. An 80-column row returned to a 132-column screen leaves columns 80 to 131 blank.
int TKavoTerminal::OnPopLine(int cols, VTermScreenCell* cells, void* user) {
  auto* t = static_cast<TKavoTerminal*>(user);
  if (t->scrollback_.empty()) return 0;
  const std::vector<TKavoTermCell> row = std::move(t->scrollback_.back());
  t->scrollback_.pop_back();
  for (int c = 0; c < cols; ++c) {
    VTermScreenCell& cell = cells[c];
    cell = VTermScreenCell{};
    cell.width = 1;
    vterm_color_rgb(&cell.fg, 255, 255, 255);
    // The flag is added to the RGB type rather than replacing it, so the colour stays valid and
    // ToCell still sees it as the default.
    cell.fg.type = VTermColorType(cell.fg.type | VTERM_COLOR_DEFAULT_FG);
    vterm_color_rgb(&cell.bg, 0, 0, 0);
    cell.bg.type = VTermColorType(cell.bg.type | VTERM_COLOR_DEFAULT_BG);
    if (size_t(c) < row.size() && !row[size_t(c)].Text.isEmpty()) {
      const QList<uint> u = row[size_t(c)].Text.toUcs4();
      for (int i = 0; i < u.size() && i < VTERM_MAX_CHARS_PER_CELL; ++i) cell.chars[i] = u[i];
    }
  }
  return 1;
}

void TKavoTerminal::OnOutput(const char* s, size_t len, void* user) {
  static_cast<TKavoTerminal*>(user)->Emit(QByteArray(s, qsizetype(len)));
}

void TKavoTerminal::Emit(const QByteArray& b) {
  // Answers produced while feeding (device status, identification) leave
  // once the feed is done, so that a receiver may feed again.
  if (in_feed_) {
    pending_out_ += b;
    return;
  }
  emit Send(b);
}

// Out-of-range sizes are pulled to the nearest limit, so 1 by 600 becomes 2 by 500. The comparison
// comes after the clamping, so a request that ends at the current size emits no SizeChanged.
void TKavoTerminal::SetSize(int rows, int cols) {
  rows = std::clamp(rows, 2, 200);
  cols = std::clamp(cols, 2, 500);
  if (rows == rows_ && cols == cols_) return;
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows_, cols_);
  updateGeometry();
  update();
  emit SizeChanged(rows_, cols_);
}

// "43x132" gives 43 rows and 132 columns. The separator is a lower-case x, and both halves must be
// numbers, otherwise the size stays as it is.
void TKavoTerminal::SetSizeText(const QString& rows_x_cols) {
  const QStringList p = rows_x_cols.trimmed().split('x');
  bool ok_r = false, ok_c = false;
  const int r = p.size() == 2 ? p[0].toInt(&ok_r) : 0, c = p.size() == 2 ? p[1].toInt(&ok_c) : 0;
  if (ok_r && ok_c) SetSize(r, c);
}

void TKavoTerminal::SetEightBit(bool on) { vterm_set_utf8(vt_, on ? 0 : 1); }

void TKavoTerminal::SetScrollbackRows(int n) {
  sb_max_ = std::clamp(n, 0, kMaxScrollback);
  while (int(scrollback_.size()) > sb_max_) scrollback_.pop_front();
  // A shorter scroll-back may no longer reach the row in view; without this, paintEvent would
  // compute an index below 0.
  view_offset_ = std::min(view_offset_, int(scrollback_.size()));
}

void TKavoTerminal::SetCellSize(int line_height, int char_width) {
  line_height_ = std::clamp(line_height, 4, 64);
  char_width_ = std::clamp(char_width, 3, 40);
  // The largest font whose characters fit the cell.
  QFont f = font();
  // Tries pixel sizes from the line height downwards and stops at the first that fits both ways.
  // If none fits, the font stays at 4 pixels, the last size tried.
  for (int px = line_height_; px >= 4; --px) {
    f.setPixelSize(px);
    const QFontMetrics m(f);
    if (m.height() <= line_height_ && m.horizontalAdvance('M') <= char_width_) break;
  }
  setFont(f);
  updateGeometry();
  update();
}

void TKavoTerminal::Feed(const QByteArray& bytes) {
  QByteArray data = bytes;
  // With auto_lf_ on, "a\r" becomes "a\r\n". The loop reads the original bytes, so an added
  // character is never expanded in turn.
  if (auto_lf_ || auto_cr_) {
    QByteArray out;
    out.reserve(data.size());
    for (char ch : data) {
      out += ch;
      if (auto_lf_ && ch == '\r') out += '\n';
      if (auto_cr_ && ch == '\n') out += '\r';
    }
    data = out;
  }
  in_feed_ = true;
  vterm_input_write(vt_, data.constData(), size_t(data.size()));
  vterm_screen_flush_damage(screen_);
  in_feed_ = false;
  view_offset_ = 0;
  if (!pending_out_.isEmpty()) {
    QByteArray out;
    // The buffer is emptied before the signal goes out, so a receiver that calls Feed again starts
    // with no old answers and cannot send these twice.
    out.swap(pending_out_);
    emit Send(out);
  }
  update();
}

// Erasing the display does not push rows through OnPushLine, so the copy is made here, blank rows
// included. It must precede the Feed, which wipes the cells. Any excess is trimmed once after the
// loop.
void TKavoTerminal::Clear() {
  if (copy_on_clear_)
    for (int r = 0; r < rows_; ++r) {
      std::vector<TKavoTermCell> row;
      for (int c = 0; c < cols_; ++c) row.push_back(Cell(r, c));
      if (sb_max_ > 0) scrollback_.push_back(std::move(row));
    }
  while (int(scrollback_.size()) > sb_max_) scrollback_.pop_front();
  Feed("\x1b[2J\x1b[H");
}

// With local echo the screen gets CR LF for each CR so that the cursor moves to a new line, while
// the host still receives the bytes unchanged.
void TKavoTerminal::SendKeySequence(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  if (local_echo_) {
    QByteArray shown = bytes;
    Feed(shown.replace("\r", "\r\n"));
  }
  emit Send(bytes);
}

// Line ends become CR, the byte the Return key stands for: "ls\n" is sent as "ls\r".
void TKavoTerminal::TypeText(const QString& text) {
  QByteArray out;
  for (QChar ch : text) out += ch == '\n' ? QByteArray("\r") : QString(ch).toUtf8();
  SendKeySequence(out);
}

void TKavoTerminal::CopyToClipboard() const {
  if (QClipboard* c = QApplication::clipboard()) c->setText(ScreenText());
}

void TKavoTerminal::PasteFromClipboard() {
  if (QClipboard* c = QApplication::clipboard()) TypeText(c->text());
}

// A position outside the screen gives an empty cell instead of an error, so RowText of a bad row
// is "".
TKavoTermCell TKavoTerminal::Cell(int row, int col) const {
  VTermScreenCell c{};
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_ || !vterm_screen_get_cell(screen_, VTermPos{row, col}, &c))
    return {};
  return ToCell(screen_, c);
}

QString TKavoTerminal::RowText(int row) const {
  std::vector<TKavoTermCell> cells;
  for (int c = 0; c < cols_; ++c) cells.push_back(Cell(row, c));
  return LineText(cells);
}

// Only blank rows at the end are dropped. Text on rows 0 and 2 keeps the empty line between them,
// as in "ls\n\na".
QString TKavoTerminal::ScreenText() const {
  QStringList rows;
  for (int r = 0; r < rows_; ++r) rows << RowText(r);
  while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
  return rows.join('\n');
}

QStringList TKavoTerminal::ScrollbackText() const {
  QStringList out;
  for (const auto& row : scrollback_) out << LineText(row);
  return out;
}

QSize TKavoTerminal::sizeHint() const { return QSize(cols_ * char_width_ + 6, rows_ * line_height_ + 4); }

void TKavoTerminal::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor back = Qt::black, fore = QColor(229, 229, 229);
  p.fillRect(rect(), back);
  p.setFont(font());
  const int ascent = p.fontMetrics().ascent();
  const int top_pad = std::max(0, (line_height_ - p.fontMetrics().height()) / 2);
  for (int vr = 0; vr < rows_; ++vr) {
    const int sb_index = int(scrollback_.size()) - view_offset_ + vr;
    const bool from_sb = sb_index < int(scrollback_.size());
    for (int c = 0; c < cols_; ++c) {
      TKavoTermCell cell;
      if (from_sb) {
        // Saved rows keep the width they had when they scrolled off, so a narrower one is filled
        // up with empty cells.
        const auto& row = scrollback_[size_t(sb_index)];
        if (size_t(c) < row.size()) cell = row[size_t(c)];
      } else {
        cell = Cell(vr - view_offset_, c);
      }
      QColor fg = mono_ || cell.DefaultFg ? fore : cell.Fg;
      QColor bg = mono_ || cell.DefaultBg ? back : cell.Bg;
      if (cell.Reverse) std::swap(fg, bg);
      if (cell.Bold && !mono_ && cell.DefaultFg) fg = Qt::white;
      const QRect box(2 + c * char_width_, 2 + vr * line_height_, char_width_, line_height_);
      if (bg != back) p.fillRect(box, bg);
      if (!cell.Text.isEmpty() && cell.Text != " ") {
        QFont f = font();
        f.setBold(cell.Bold);
        f.setItalic(cell.Italic);
        f.setUnderline(cell.Underline);
        p.setFont(f);
        p.setPen(fg);
        // drawText takes the baseline, not the top, hence the ascent on top of the padding that
        // centres the font in the line.
        p.drawText(box.left(), box.top() + top_pad + ascent, cell.Text);
        p.setFont(font());
      } else if (cell.Underline) {
        // The font draws an underline only along with a character, so blank underlined cells get
        // their line by hand.
        p.fillRect(box.left(), box.bottom() - 1, char_width_, 1, fg);
      }
    }
  }
  // The cursor position refers to the live screen, so it is left out while scroll-back is in view.
  // With focus it is a bar three pixels high, otherwise an outline of the cell.
  if (cur_visible_ && view_offset_ == 0) {
    const QRect box(2 + cur_col_ * char_width_, 2 + cur_row_ * line_height_, char_width_, line_height_);
    if (hasFocus())
      p.fillRect(box.adjusted(0, line_height_ - 3, 0, 0), fore);
    else {
      p.setPen(fore);
      p.drawRect(box.adjusted(0, 0, -1, -1));
    }
  }
}

void TKavoTerminal::wheelEvent(QWheelEvent* e) {
  const int step = e->angleDelta().y() > 0 ? 3 : -3;
  // Offset 0 is the live screen and the scroll-back count its oldest row; staying between them
  // keeps paintEvent's row index from going negative.
  view_offset_ = std::clamp(view_offset_ + step, 0, int(scrollback_.size()));
  update();
}

void TKavoTerminal::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers m = e->modifiers();
  // Copy and paste on the terminal's own keys (Ctrl+C goes to the host).
  if (m == (Qt::ControlModifier | Qt::ShiftModifier) && e->key() == Qt::Key_C) return CopyToClipboard();
  if ((m == (Qt::ControlModifier | Qt::ShiftModifier) && e->key() == Qt::Key_V) ||
      (m == Qt::ShiftModifier && e->key() == Qt::Key_Insert))
    return PasteFromClipboard();
  if (m == Qt::ShiftModifier && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
    // Half a screen at a time: with 25 rows the step is 12 up or 12 down.
    const int step = e->key() == Qt::Key_PageUp ? rows_ / 2 : -rows_ / 2;
    view_offset_ = std::clamp(view_offset_ + step, 0, int(scrollback_.size()));
    update();
    return;
  }
  int mod = VTERM_MOD_NONE;
  if (m & Qt::ShiftModifier) mod |= VTERM_MOD_SHIFT;
  if (m & Qt::AltModifier) mod |= VTERM_MOD_ALT;
  if (m & Qt::ControlModifier) mod |= VTERM_MOD_CTRL;
  VTermKey key = VTERM_KEY_NONE;
  switch (e->key()) {
    case Qt::Key_Return: key = VTERM_KEY_ENTER; break;
    case Qt::Key_Enter: key = VTERM_KEY_KP_ENTER; break;
    case Qt::Key_Tab: key = VTERM_KEY_TAB; break;
    case Qt::Key_Backtab: key = VTERM_KEY_TAB; mod |= VTERM_MOD_SHIFT; break;
    case Qt::Key_Backspace: key = VTERM_KEY_BACKSPACE; break;
    case Qt::Key_Escape: key = VTERM_KEY_ESCAPE; break;
    case Qt::Key_Up: key = VTERM_KEY_UP; break;
    case Qt::Key_Down: key = VTERM_KEY_DOWN; break;
    case Qt::Key_Left: key = VTERM_KEY_LEFT; break;
    case Qt::Key_Right: key = VTERM_KEY_RIGHT; break;
    case Qt::Key_Insert: key = VTERM_KEY_INS; break;
    case Qt::Key_Delete: key = VTERM_KEY_DEL; break;
    case Qt::Key_Home: key = VTERM_KEY_HOME; break;
    case Qt::Key_End: key = VTERM_KEY_END; break;
    case Qt::Key_PageUp: key = VTERM_KEY_PAGEUP; break;
    case Qt::Key_PageDown: key = VTERM_KEY_PAGEDOWN; break;
    default:
      if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) key = VTermKey(VTERM_KEY_FUNCTION(e->key() - Qt::Key_F1 + 1));
  }
  in_feed_ = true;  // collect the key's bytes, then echo and send them together
  // Keys named above go to libvterm as keys because their bytes depend on modes the host has set,
  // such as application cursor keys. Other keys are sent by the text they produce.
  if (key != VTERM_KEY_NONE) {
    vterm_keyboard_key(vt_, key, VTermModifier(mod));
  } else if (!e->text().isEmpty()) {
    const QList<uint> u = e->text().toUcs4();
    for (uint ch : u) {
      if (ch < 0x20 || ch == 0x7f) {
        // Control characters (Ctrl+letter) as the keyboard made them.
        pending_out_ += char(ch);
      } else {
        // Shift is removed because the text already reflects it: Shift+a arrives as "A".
        vterm_keyboard_unichar(vt_, ch, VTermModifier(mod & ~VTERM_MOD_SHIFT));
      }
    }
  } else {
    // Keys with neither a mapping nor text, such as Shift alone, go to the base class. The flag
    // must be cleared first, or later output would stay in pending_out_.
    in_feed_ = false;
    return QWidget::keyPressEvent(e);
  }
  in_feed_ = false;
  QByteArray out;
  // pending_out_ must be empty before SendKeySequence: with local echo that calls Feed, which
  // would send whatever is still pending, and the key would reach the host twice.
  out.swap(pending_out_);
  SendKeySequence(out);
}
