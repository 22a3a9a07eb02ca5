// The Expand line and path detail screens (family "ExpandDetail"): page 65,
// the "Detail" tab of the Expand "Lines" tab, and page 61, the "Detail" tab
// of "Paths". They send no request: they show the cells of the line and
// path grids for the line or path chosen in their drop-down, box by box,
// by one table of value labels (kavo_expand_detail_labels.inc), and print
// the whole scrolling panel on one page.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <functional>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"

class QPainter;
class QPicture;
class QProgressDialog;
class TKavoGrid;

// How a value label shows its cells.
enum KavoDetailRule {
  kValue,        // the cell text
  kValueBlank,   // the cell text and one blank
  kEmpty,        // an empty text
  kOnOff,        // "ON" when the cell is not empty, else "OFF"
  kAddress,      // "(" + column + "," + second column + ")"
  kCpuPin,       // column + "," + second column when column is not blank, else empty
  kError,        // "Error " + the cell unless it is blank or "0", else empty
  kLoaded,       // empty when column is empty; else "LOADED" or "UNLOADED" by the second column
  kTrace,        // empty when column is blank; else "ON" or "OFF" by the second column
  kStateColor,   // the cell text, in the font colour of that cell
};

// One value label: its box, the inner box it lies in ("" none), its
// caption, its name, the grid column(s) it shows (original column numbers
// of the box's grid kind) and the rule; Header is the grid column's header.
struct KavoDetailLabel {
  const char* Box;
  const char* Inner;
  const char* Caption;
  const char* Label;
  int Col, Col2;
  KavoDetailRule Rule;
  const char* Header;
};
const std::vector<KavoDetailLabel>& KavoExpandDetailLabels();

// One group box of a detail screen: its grid kind, place, design caption,
// hint, inner boxes ('|' between them) and caption and value pairs to a row.
struct KavoDetailBox {
  const char* Box;
  const char* Kind;
  int X, Y, W, H;
  const char* Caption;
  const char* Hint;
  const char* Inner;
  int Pairs = 2;
};
const std::vector<KavoDetailBox>& KavoExpandDetailBoxes();

// The text of a label from its row's cells (cell: the grid's text of an
// original column).
QString KavoDetailText(const KavoDetailLabel& l, const std::function<QString(int col)>& cell);

class TKavoExpandDetail : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoExpandDetail(QObject* parent = nullptr);
  ~TKavoExpandDetail() override;

  // What the main window gives.
  std::function<TKavoGrid*(const QString& kind)> Grid;  // the grid of a kind (null: not made)
  std::function<bool()> GridsCreated = [] { return false; };
  std::function<void(const QString& text)> ShowMessage;  // LB_ShowMessage
  std::function<bool()> PrinterInstalled;                // null: any printer of the system
  // Sets up the printer and shows the print dialog; false: cancelled (tests
  // put in a printer that writes a PDF file).
  std::function<bool(QPrinter& printer)> AskPrinter;

  // Makes both pages' controls in their tab sheets.
  void Create_Pages(QWidget* line_sheet, QWidget* path_sheet);

  // The screen hooks: the clears and the display routines by name.
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  void Display_ELD_Screen();
  void Clear_Screen_ELD();
  void Display_EPD_Screen();
  void Clear_Screen_EPD();
  void ELD_RzComboBox_LineNameChange() { Display_ELD_Screen(); }
  void EPD_RzComboBox_PathNameChange() { Display_EPD_Screen(); }
  void ELD_ScrollBarChange(int pos) { ScrollBarChange(Line, pos); }
  void EPD_ScrollBarChange(int pos) { ScrollBarChange(Path, pos); }
  void ELD_ScrollBarScroll() { ScrollBarScroll(Line); }
  void EPD_ScrollBarScroll() { ScrollBarScroll(Path); }
  void ELD_Button_PrintClick() { PrintClick(Line); }
  void EPD_Button_PrintClick() { PrintClick(Path); }
  // The progress text of a frame print (page column, row and percent).
  static QString AppPrintingCallbackFn(int col, int row, int percent);
  // The data row of g whose column 0 is name: the first or the last (-1 none).
  static int FindRow(TKavoGrid* g, const QString& name, bool last);

  // One detail page's controls.
  struct Side {
    QString Prefix;  // "ELD" or "EPD"
    QWidget* Page = nullptr;
    QLabel* NameLabel = nullptr;
    QComboBox* Combo = nullptr;
    QPushButton* Print = nullptr;
    QWidget *OutLine = nullptr, *Base = nullptr, *Scroll = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QHash<QString, QGroupBox*> Boxes;  // by name
    QString Shown;                     // the name the boxes were last filled for
  };
  Side Line, Path;
  QHash<QString, QLabel*> Labels;  // every value label by its name
  QList<QObject*> Controls() const;

  // The print in progress (one page), split on the event loop.
  QPointer<QProgressDialog> Progress;
  bool Printing() const { return job_ != nullptr; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Reflow(Side& s);  // boxes as tall as their rows, none over another
  void Fit(Side& s);     // the panel and its boxes as wide as the window onto them
  void InFront(Side& s, const QStringList& group, const QString& front);
  struct Job;
  void CreateSide(Side& s, QWidget* sheet, const char* name_caption, const char* name_hint, const char* combo_hint,
                  const char* print_hint, int scroll_height);
  // Fills the labels of box from the row of its grid (-1: none, emptied).
  void FillBox(const QString& box, TKavoGrid* g, int row);
  void Captions(Side& s, const QStringList& boxes, const QString& caption);
  // Empties the boxes and the captions; names: the drop-down's items too.
  void ClearSide(Side& s, bool names);
  void ScrollBarChange(Side& s, int pos);
  void ScrollBarScroll(Side& s);
  void PrintClick(Side& s);
  void PrintPage();
  void PrintEnd(bool ok);
  bool Cancelled() const;
  static void Record(QWidget* panel, QPicture& picture);  // the user cancelled the print in progress
  std::unique_ptr<Job> job_;
};

class TForm_KAVO;
// Makes the screen, its pages and its registry rows' owner (before the
// Expand screens, which take its drop-downs).
TKavoExpandDetail* KavoExpandDetail_Install(TForm_KAVO& form);
