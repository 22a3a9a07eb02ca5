// The text viewer of the screens that show a file or a job as lines (View
// File; the spooler's View Job reuses it with its own texts): a one-column
// text grid filled one line at a time with its count panel, search with the
// matches in blue and bold and steps between them, a larger and smaller
// font, copy of lines to the clipboard, print, export to a PC text file and
// mail, with the export and config panels. The screen that owns it sends
// its requests and hands it the lines.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QTableWidget;
class QWidget;
class TForm_KAVO;
class TKavoSendMessage;

// The texts a screen gives its viewer (object names are Prefix + "_" + the
// control's part name).
struct KavoTextViewerTexts {
  const char* Prefix;              // "FVF"
  const char* CountHint;           // the count panel's hint
  const char* GridHint;            // "File Contents"
  const char* SearchHint;          // the search group's and button's hint
  const char* ExportHint;          // the Export button's hint
  const char* ExportPanel;         // " File View Export Options"
  const char* PrintCaption;        // "Print File to PC Printer"
  const char* ExportFileCaption;   // "Export File to PC Text File"
  const char* EMailCaption;        // "EMail File"
  const char* EMailHint;           // "Send File in EMail"
  const char* ConfigHint;          // the Config button's hint
  const char* ConfigPanel;         // " File View Config Options"
  const char* ProposedFile;        // "KAVO File "
};

// The main window's mail component (one per program).
TKavoSendMessage& KavoMainSendMessage();

class TKavoTextViewer : public QObject {
  Q_OBJECT
 public:
  TKavoTextViewer(TForm_KAVO& form, QWidget* page, const KavoTextViewerTexts& texts, QObject* parent = nullptr);

  const KavoTextViewerTexts& T;
  QTableWidget* StringAlignGrid = nullptr;
  QLabel *Label_Count = nullptr, *Panel_Count = nullptr, *Label_Found = nullptr, *Panel_Found = nullptr;
  QLineEdit* Edit_Search = nullptr;
  QPushButton *Button_Search = nullptr, *BitBtn_Forward = nullptr, *BitBtn_Previous = nullptr,
              *BitBtn_SearchClear = nullptr, *Button_Bigger = nullptr, *Button_Smaller = nullptr,
              *Button_Export = nullptr, *Button_Config = nullptr, *Button_Print = nullptr,
              *Button_ExportFile = nullptr, *Button_EMail = nullptr;
  QFrame *RzPanel_ExportTools = nullptr, *RzPanel_Config = nullptr;
  QCheckBox* RzCheckBox_Multi = nullptr;
  QMenu* PopupMenu = nullptr;

  // Loading: a fresh grid of one empty row; the first line's start (grid
  // hidden, Export and Config off); each line into the last row, which then
  // gets a new empty row after it; the end (count, grid shown).
  void Clear_Grid();
  void BeginLines();
  void AddLine(const QString& text);
  void EndLines();
  // While lines load (between BeginLines and EndLines).
  bool Loading() const { return loading_; }
  // Every row's text, the last empty row included.
  QStringList Rows() const;
  // False when the grid holds only its one empty row.
  bool HasLines() const;
  int TopRow() const { return top_; }
  void SetTopRow(int row);
  bool Marked(int row) const;
  int FontSize() const;
  // The line count as the count panel shows it ("1,234 ").
  static QString CountText(int n);

  void Button_SearchClick();
  void Edit_SearchChange();
  void BitBtn_ForwardClick();
  void BitBtn_PreviousClick();
  void BitBtn_SearchClearClick();
  void Button_BiggerClick();
  void Button_SmallerClick();
  void Button_ExportClick();
  void Button_ConfigClick();
  void Button_PrintClick();
  void Button_ExportFileClick();
  void Button_EMailClick();
  void PopupItem_CopytoClipboardClick();
  // Prints the rows on a printer set up by the caller: a line of one blank,
  // then every row without its trailing blanks.
  bool PrintRows(QPrinter& printer) const;

  // What tests and the owning screen set: the printer's dialog (false:
  // cancelled; unset: none when no printer is installed, else the print
  // preview), the save dialog (empty: cancelled), the combo's text for the
  // proposed file name, and the lines a mail carries (unset: every row).
  std::function<bool(QPrinter& printer)> AskPrinter;
  std::function<QString(const QString& title, const QString& proposed, const QString& filter, const QString& folder)>
      AskSaveFileName;
  std::function<QString()> ProposedName;
  std::function<QStringList(const QStringList& rows)> MailLines;
  // The configuration screen's box of the same option (disabled while loading).
  QCheckBox* ConfigMulti = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void SetRowFont(int row, bool mark);
  // One point larger (1) or smaller (-1), within 8 to 16.
  void StepFont(int delta);
  void FitWidth(const QString& text);
  void EnableAfterLoad(bool on);
  TForm_KAVO& F;
  int top_ = 0;
  bool loading_ = false;
  int font_size_ = 9;
};
