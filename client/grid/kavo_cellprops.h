// Property objects of the grid: the display and column/row data of one cell,
// column, row, fixed column or fixed row, and the font and brush that record
// whether they were changed since they were set up.
#pragma once

#include <QFont>
#include <QString>
#include <memory>

#include "client/net/kavo_util.h"

class TKavoGrid;

enum T_Align : unsigned char { al_Right, al_Left, al_Center, al_Default };
enum T_Wordwrap : unsigned char { ww_none, ww_wordwrap, ww_ellipsis, ww_default };
enum T_nextcell : unsigned char {
  nc_rightdown, nc_downright, nc_leftdown, nc_downleft, nc_leftup, nc_upleft, nc_rightup, nc_upright
};
enum T_lastcell : unsigned char { lc_newcolrow, lc_stop, lc_first, lc_exit };

// A font with a colour; every change sets the changed flag and repaints the
// owning grid.
class TMyFont {
 public:
  QFont font;
  TColor color = clWindowText;
  bool changed = false;
  TKavoGrid* owner = nullptr;

  void SetColor(TColor c);
  void SetBold(bool b);
  void SetItalic(bool b);
  void SetUnderline(bool b);
  void SetStrikeOut(bool b);
  void SetSize(int points);
  void SetName(const QString& name);
  void Changed();
  // Copy of another font; the changed flag comes with it.
  void Assign(const TMyFont& src);
};

class TMyBrush {
 public:
  TColor color = clWindow;
  int style = 0;  // 0 solid
  bool changed = false;
  TKavoGrid* owner = nullptr;

  void SetColor(TColor c);
  void Changed();
  void Assign(const TMyBrush& src);
};

class TCellProperties {
 public:
  explicit TCellProperties(TKavoGrid* grid) : grid_(grid) {}
  TCellProperties(const TCellProperties&) = delete;
  TCellProperties& operator=(const TCellProperties&) = delete;

  std::unique_ptr<TMyBrush> Brush;
  std::unique_ptr<TMyFont> Font;
  std::unique_ptr<TMyBrush> SelBrush;
  std::unique_ptr<TMyFont> SelFont;
  T_Align Align = al_Default;
  int ColFormat = 0;
  QString ColHeader;
  bool ColMultiCell = false;
  bool ColNonExport = false;
  int ColumnWide = 0;
  QString PrimaryText;
  QString SecondaryText;
  unsigned char EditState = 0;
  bool FilterInUse = false;
  bool FilterInclude = false;
  double FilterMin = 0, FilterMax = 0;
  QString FilterString;
  bool FilterStartCheck = false;
  double FilterStartDate = 0, FilterStartTime = 0;
  bool FilterStopCheck = false;
  double FilterStopDate = 0, FilterStopTime = 0;
  bool FilterOverCheck = false, FilterUnderCheck = false;
  int FilterOUValue = 0;
  int FilterOUType = 0;
  bool HideCol = false;
  bool HideRow = false;
  QString HintColumn;
  QString HintFilter;
  int IdCol = 0;
  QString RowID;
  bool InvisibleCol = false;
  int HiddenColWidth = 0;
  int OldRowHeight = 0;
  unsigned char SortDirection = 0;
  unsigned char SortFilterType = 0;
  T_Wordwrap Wordwrap = ww_default;

  TKavoGrid* Grid() const { return grid_; }

  // Form stream: the fields that differ from their form defaults as
  // "id=value" items joined by ",", texts percent-encoded; read back by
  // ReadFromText. Ids as in the property table.
  QString WriteToText() const;
  bool ReadFromText(const QString& text);
  // assign(none): form defaults; assign(src): copy of every field.
  void AssignDefaults();
  void Assign(const TCellProperties& src);
  std::unique_ptr<TCellProperties> Clone() const;
  // Every field at its form default and no font or brush.
  bool IsEmpty() const;

  // A font as "colour/size/name/pitch/style" (style bits 1 bold, 2 italic,
  // 4 underline, 8 struck out; the name percent-encoded) and a brush as
  // "colour/style"; the readers give false for a text that does not read
  // and then leave the font or brush unchanged.
  static QString FontToText(const TMyFont& f);
  static bool FontFromText(const QString& v, TMyFont& f);
  static QString BrushToText(const TMyBrush& b);
  static bool BrushFromText(const QString& v, TMyBrush& b);

 private:
  TKavoGrid* grid_;
};
