// The list screen: the pattern that every list screen of the Files,
// Processes, SQL/MP and alarm pages follows. The user names what to look at
// in a combo with a history, presses Request, and the screen sends one
// request, stores the reply records through its grid kind and redraws the
// grid at the end of each answer; measuring screens are asked again every
// refresh interval until they are stopped. A screen is one row of
// KavoListScreenDef plus what it does differently (its hooks).
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/screens/kavo_cursors.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class TForm_KAVO;
class TFrKavoGrid;
class TKavoGrid;
struct Ctrl_def;

// A menu item under its component name, registered with the window.
QAction* KavoMenuItem(TForm_KAVO& form, QMenu* menu, const QString& name, const QString& caption);
// The window under a panel with the panel painted over it, as a 24-bit
// bitmap on the clipboard.
void KavoCopyPanelToClipboard(QWidget* panel);

// The facts of one list screen.
struct KavoListScreenDef {
  const char* Code;           // "DE"
  const char* Title;          // tab caption ("Disk Entity")
  int Page;                   // 37
  int RequestCode;            // 320
  int RequestLength;          // 646 (terminator included)
  const char* NameDefault;    // " $*" or ""
  bool Wild;                  // history with "$*" first (UT_Save_Item_Wild), else UT_Save_Item_NoWild
  int RecordSize;             // 3924
  const char* NameButton;     // "Disk Name"
  const char* ComboHint;
  const char* ConfigCaption;  // "Disk Entity Config"
  const char* EditorCaption;  // the name editor's caption for this screen
  const char* TabSheet;       // "File_TabSheet_DE"
  const char* TabHint;        // "" none
  bool Option;                // has the one extra option box (Volume View)
  bool Refresh = true;        // asked again every refresh interval (false: answered once)
  bool TextOnly = true;       // a block whose row flag (L320::ROW_FLAG) is 'F' is a text-only block
};

// One cell action of a mouse-press or hint table.
struct KavoCellRule {
  int Col;  // column id, -1 any other column
  const char* Cursor;  // "HANDPOINTLR", "HANDPOINTL", "HANDPOINTR" or "" default
  // Hint lines ("\n" between them) with %N (name, column 0), %O (opener, column 1)
  // and %C (the cell's own text; the rule holds only over a cell with text).
  const char* Hint;
};

// What a display changes on the grid while it loads rows, to be set back.
struct KavoDisplayState {
  QCursor Cursor;
  bool Sort = false, Tools = false;
  int Left = 0;
};
// The grid shows the hourglass, the frame's sort/filter and tools panels
// are hidden and the grid draws nothing until KavoDisplayEnd.
KavoDisplayState KavoDisplayBegin(TFrKavoGrid* frame);
// Widths and heights fitted, the left column as it was, the selected-cell
// colour (highlight while the first column filters), no cell selected, the
// cursor back and the grid drawn again.
void KavoDisplayEnd(TFrKavoGrid* frame, const KavoDisplayState& st);
void KavoShowPanelsAgain(TFrKavoGrid* frame, const KavoDisplayState& st);
// A grid-mode list: one row per record (at least min_rows rows), each
// decoded by the grid's row handler, widths, heights and the sort/filter
// fitted, back to the first data row when the list is shorter than before.
void KavoLoadRecordRows(TKavoGrid* g, int count, const std::function<QByteArray(int)>& rec, int size,
                        int min_rows = 0);
// Text shown in a tooltip as it stands (never as rich text).
QString KavoPlainTip(const QString& text);
// A screen's status panel: the text (plain), red for an error, and its hint.
void KavoStatusText(QLabel* panel, const QString& text, bool error);

class TKavoListScreen : public QObject {
  Q_OBJECT
 public:
  TKavoListScreen(const KavoListScreenDef& def, TForm_KAVO& form, QObject* parent = nullptr);

  const KavoListScreenDef& Def;
  TForm_KAVO& F;
  Ctrl_def& Ctrl() const;

  // The controls (object names "<code>_...").
  QWidget* Page = nullptr;  // the tab sheet's page: the grid frame at its top left, the controls below
  QComboBox* RzComboBox_Name = nullptr;
  QPushButton* RzButton_Name = nullptr;
  QPushButton* RzButton_Connect = nullptr;
  QLabel* RzPanel_Connect = nullptr;
  QLabel* Panel_Out = nullptr;
  QLabel* Panel_Status = nullptr;
  QPushButton* Button_Clear = nullptr;
  QCheckBox* CheckBox_Rated = nullptr;
  QPushButton* Button_Config = nullptr;
  QFrame* RzPanel_Config = nullptr;
  QCheckBox* RzCheckBox_AllRecs = nullptr;
  QPushButton* RzButton_Exit = nullptr;
  QPushButton* RzButton_Close = nullptr;
  QCheckBox* CheckBox_Option = nullptr;  // Volume View ("<code>_CheckBox_VolumeView") when the screen has it
  QMenu* PopupMenu = nullptr;
  // The grid frame, once made.
  TFrKavoGrid* Grid() const;

  // Creates the controls on the tab sheet's page and registers them.
  void Create();

  // The request's options as of the last Request.
  QString Name;
  bool All_Recs = false, Option = false;
  int Row = 0;        // the grid row of the last press on a data row
  static int Popup_Row;  // the row the last pop-up menu was opened for (all screens)

  // Routines (Part names with the screen code left out).
  void RzButton_ConnectClick();
  // Steps 1 to 6 of the Request button (also before a drill-down's request).
  void PrepareRequest();
  void Request();
  QByteArray BuildRequest(const QString& id) const;
  void Process(const QByteArray& block);
  void Display_KavoGrid();
  // The grid-mode display: every stored record of the kind, in list order.
  void Display_KavoGrid_Records(const std::function<void(bool)>& enable);
  void Clear_Screen();
  void Connect_Button_State(int state);
  void Button_ClearClick();
  void Button_ConfigClick();
  void RzButton_ExitClick();
  void CheckBox_RatedClick();
  void RzButton_NameClick();
  void KavoGridGridMouseDown(Qt::MouseButton button, int x, int y);
  void KavoGridGridMouseMove(int x, int y);
  // The cell of a row by column id, trimmed ("" outside the grid).
  QString CellText(int row, int id) const;
  // The trimmed combo text with the sign rule: every "+ " then every "- "
  // replaced, each over the whole text twice.
  static QString NormaliseName(const QString& text);
  // A volume or file pattern in the name combo: empty, "*" or "$*" asks for
  // every one ("$*"), the combo then showing shown_all; "$" in front unless
  // the name starts with "$" or "\".
  void PatternName(const QString& shown_all);

  // What a screen does differently.
  std::function<void(QByteArray& request)> BodyOptions;        // bytes after the name
  std::vector<KavoCellRule> HintRules;
  int HintNameCol = 0;  // the column whose text is the row's name (%N)
  // A press on a data cell: (button, column id, row); true when handled.
  std::function<bool(Qt::MouseButton, int col, int row)> OnCellPress;
  std::function<bool()> RefuseRequest;   // true: the Request button does nothing at all
  std::function<void()> AfterEndBlock;   // after the display of a complete answer
  std::function<QString()> StatusNote;   // added to the text of a text-only block
  std::function<void()> BeforeConnect;   // before the controller (actions log lines)
  std::function<void()> AfterPrepare;    // the end of PrepareRequest (the screen's own name rules)
  std::function<void()> AfterRated;      // after the Rated box has changed the grid
  std::function<void()> AfterClear;
  std::function<void()> BeforeClearButton;  // the Clear button, before the clear
  std::function<void()> OnClearStart;       // the clear routine, before it resets anything
  // The name editor of the window (set by the family).
  std::function<void(TKavoListScreen&)> OpenNameEditor;
  std::function<void()> HideNameEditor;

  // Counts (tests): requests sent, answers displayed.
  int Requests = 0, Displays = 0;

 signals:
  // Emitted at the end of every display of the screen's grid.
  void DisplayDone();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Text(QLabel* panel, const QString& text, bool error);
  void WireGrid(TFrKavoGrid* frame);
  bool wired_ = false;
};
