// TKavoTerminal: a VT100 screen on libvterm, drawn with QPainter. Bytes from
// the host go in through Feed (any byte stream is accepted); what the keyboard
// and paste produce comes out through Send. The scroll-back keeps at most
// ScrollbackRows rows.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <vector>

#include <vterm.h>

struct TKavoTermCell {
  QString Text;  // "" for an empty cell
  bool Bold = false, Underline = false, Italic = false, Blink = false, Reverse = false;
  QColor Fg, Bg;  // the cell's colours after reverse video is undone
  bool DefaultFg = true, DefaultBg = true;
};

class TKavoTerminal : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString kavoScreenText READ ScreenText)
  Q_PROPERTY(int kavoRows READ Rows)
  Q_PROPERTY(int kavoCols READ Cols)
  Q_PROPERTY(int kavoScrollback READ ScrollbackCount)
  Q_PROPERTY(bool LocalEcho READ LocalEcho WRITE SetLocalEcho)
  // Text typed through the automation hook ("set OV_TnEmulVT kavoType ls").
  Q_PROPERTY(QString kavoType READ Empty WRITE TypeText)
  // The size as "rows x columns" ("43x132"), as the options set it; a text
  // of another form is ignored.
  Q_PROPERTY(QString kavoSize READ SizeText WRITE SetSizeText)

 public:
  static constexpr int kMaxScrollback = 10000;
  explicit TKavoTerminal(QWidget* parent = nullptr, int rows = 25, int cols = 80);
  ~TKavoTerminal() override;

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // A new size (rows 2..200, columns 2..500); SizeChanged follows when it changed.
  void SetSize(int rows, int cols);
  QString SizeText() const { return QString("%1x%2").arg(rows_).arg(cols_); }
  void SetSizeText(const QString& rows_x_cols);
  int ScrollbackRows() const { return sb_max_; }
  void SetScrollbackRows(int n);
  int ScrollbackCount() const { return int(scrollback_.size()); }
  int LineHeight() const { return line_height_; }
  int CharWidth() const { return char_width_; }
  void SetCellSize(int line_height, int char_width);
  bool Monochrome() const { return mono_; }
  void SetMonochrome(bool on) { mono_ = on; update(); }
  // Clearing copies the screen to the scroll-back first.
  bool CopyOnClear() const { return copy_on_clear_; }
  void SetCopyOnClear(bool on) { copy_on_clear_ = on; }
  bool LocalEcho() const { return local_echo_; }
  void SetLocalEcho(bool on) { local_echo_ = on; }
  bool AutoLF() const { return auto_lf_; }
  void SetAutoLF(bool on) { auto_lf_ = on; }
  // 8-bit characters (Latin-1) rather than UTF-8 from the host.
  void SetEightBit(bool on);
  bool AutoCR() const { return auto_cr_; }
  void SetAutoCR(bool on) { auto_cr_ = on; }

  // Bytes from the host.
  void Feed(const QByteArray& bytes);
  // Text written to the screen as if the host sent it (Latin-1 / UTF-8 text).
  void WriteStr(const QString& s) { Feed(s.toUtf8()); }
  // Empties the screen (and homes the cursor).
  void Clear();
  // What the user would type: the keys' sequences to Send.
  void TypeText(const QString& text);
  void SendKeySequence(const QByteArray& bytes);
  void CopyToClipboard() const;
  void PasteFromClipboard();

  // The screen: one line per row, trailing blanks dropped.
  QString ScreenText() const;
  QString RowText(int row) const;
  TKavoTermCell Cell(int row, int col) const;
  int CursorRow() const { return cur_row_; }
  int CursorCol() const { return cur_col_; }
  QStringList ScrollbackText() const;

  QSize sizeHint() const override;

 signals:
  // Bytes for the host (keys, paste, the terminal's answers to queries).
  void Send(const QByteArray& bytes);
  void SizeChanged(int rows, int cols);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab goes to the host

 private:
  static const VTermScreenCallbacks* Callbacks();
  static int OnDamage(VTermRect, void* user);
  static int OnMoveCursor(VTermPos pos, VTermPos, int visible, void* user);
  static int OnPushLine(int cols, const VTermScreenCell* cells, void* user);
  static int OnPopLine(int cols, VTermScreenCell* cells, void* user);
  static void OnOutput(const char* s, size_t len, void* user);
  QString Empty() const { return {}; }
  void Emit(const QByteArray& b);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_, cols_;
  int sb_max_ = 1000;
  std::deque<std::vector<TKavoTermCell>> scrollback_;
  int view_offset_ = 0;  // rows of scroll-back shown above the screen
  int line_height_ = 16, char_width_ = 10;
  bool mono_ = false, copy_on_clear_ = true, local_echo_ = false, auto_lf_ = false, auto_cr_ = false;
  int cur_row_ = 0, cur_col_ = 0;
  bool cur_visible_ = true;
  QByteArray pending_out_;
  bool in_feed_ = false;
};
