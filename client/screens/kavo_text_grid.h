// The text grid of the viewer screens (View Job, View File): one column of
// plain-text lines, the last row always empty (the next line's place), a
// font of its own between 8 and 16 points, search with next and previous
// (matches blue and bold), copy to the clipboard, save to a text file,
// printing on a QPrinter and the lines for a mail. The screens give it their
// own texts and rules for which lines are page ejects or left out.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

class QPrinter;

class TKavoTextModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(lines_.size()) + 1; }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& i, int role) const override;

  void Reset();
  void Append(const QString& line);
  const QString& Line(int row) const;
  int Lines() const { return int(lines_.size()); }
  std::vector<char> Match;  // per line: a search match
  QFont Font;

 private:
  QStringList lines_;
  QFont bold_;
  friend class TKavoTextGrid;
};

class TKavoTextGrid : public QTableView {
 public:
  TKavoTextGrid(QWidget* parent, const QString& name);

  // The rows: the lines and one empty row.
  void Clear();
  void AppendLine(const QString& text);
  int RowCount() const { return model_.rowCount(); }
  QString Cell(int row) const { return model_.Line(row); }
  QStringList Lines() const;
  int ColWidth() const { return col_width_; }

  // Font size of every row (the cells, the grid and the row height together).
  int FontSize() const { return model_.Font.pointSize(); }
  bool Bigger();   // false at 16
  bool Smaller();  // false at 8
  void SetFontFace(const QString& face);

  // Search: the number of rows holding the text (no case), the top row the
  // first of them (0 when none).
  int Search(const QString& text);
  bool IsMatch(int row) const { return row >= 0 && row < int(model_.Match.size()) && model_.Match[size_t(row)]; }
  bool Next();      // the first match below the top row becomes the top row
  bool Previous();  // the first match above it
  void ClearSearch();
  int TopRow() const;
  void SetTopRow(int row);

  // The selected rows (every line when none), each followed by CR LF.
  QString ClipboardText() const;
  void CopyToClipboard();
  // Every line, each followed by CR LF; false with the reason when the file
  // cannot be written (the rows stay).
  bool SaveToFile(const QString& path, QString* why) const;

  // What printing and mail leave out, and where a new page starts.
  struct PrintRules {
    std::function<bool(const QString&)> PageEject, LeftOut;
  };
  // The lines on the printer: first a line holding one blank, each page
  // eject a new page, the left-out lines not at all. The printer's font
  // face and size 8.
  void Print(QPrinter& printer, const QString& face, const PrintRules& rules) const;
  // The lines of a mail: trailing blanks cut, the left-out lines not there.
  QStringList MailLines(const PrintRules& rules) const;

  std::function<void(QMouseEvent*)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void ApplyFont();
  TKavoTextModel model_;
  int col_width_ = 80;
};
