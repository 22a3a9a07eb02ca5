// The measuring screens of the Files page (pages 37 to 40): Disk Entity,
// DiskFile Entity, DiskOpen Entity and File Entity, each a list screen
// (kavo_list_screen.h) with its own hints, drill-downs and pop-up menu; the
// name editor panel that their Name buttons open, the OSS path panel, and
// the Disk Entity Detail panel's copy and drag.
#pragma once

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <array>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_list_screen.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TKavoPanel;
class TFrKavoGrid;

const std::vector<KavoListScreenDef>& KavoFilesScreenDefs();

// One item of a name list: "+" include (sign 1) or "-" exclude (sign 0).
struct KavoNameItem {
  int Sign = 1;
  QString Item;
};

// The name editor (FN_RzPanel_Select): up to 20 include/exclude rows.
class TKavoNameEditor : public QObject {
  Q_OBJECT
 public:
  TKavoNameEditor(TForm_KAVO& form, QWidget* parent);

  TKavoPanel* FN_RzPanel_Select;
  std::array<QLineEdit*, 20> FN_RzEdit_Name{};
  std::array<QToolButton*, 20> FN_SpeedButton_Plus{}, FN_SpeedButton_Minus{};
  QPushButton *FN_RzButton_OK, *FN_RzButton_Cancel, *FN_RzButton_Exit;

  // The screen that opened the editor (its page is the panel's tag).
  TKavoListScreen* Opener = nullptr;
  void Open(TKavoListScreen& screen);
  // Opened for a text field that has no Request button (the alarm
  // definition's entity name, tag 80): OK writes the list into it.
  QPointer<QLineEdit> OpenerEdit;
  void OpenFor(QLineEdit* edit, int tag, const QString& caption);
  void UT_FN_BreakDown(const QString& text);
  // Takes the next item from position (1-based); false when none is left.
  static bool UT_FN_Get_Next_Field(const QString& text, int& position, int& sign, QString& item);
  void UT_FN_ReGroup(QString& text);
  void FN_RzButton_OKClick();
  void FN_RzButton_CancelClick();
  void Hide();

 private:
  // Shows the editor for tag with text broken into its rows; false when it was shown and is now hidden.
  bool Place(int tag, const QString& text, const QString& caption);
  TForm_KAVO& F;
};

class TKavoFilesScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoFilesScreens(TForm_KAVO& form, QObject* parent = nullptr);
  ~TKavoFilesScreens() override;

  // TKavoScreen.
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  TKavoListScreen* Screen(const QString& code) const;
  TKavoListScreen *DE = nullptr, *DF = nullptr, *DO = nullptr, *FE = nullptr;
  TKavoNameEditor* NameEditor = nullptr;

  // The OSS path panel.
  TKavoPanel* OSSPath_RzPanel = nullptr;
  QLabel* OSSPath_RzPanel_Guardian = nullptr;
  QPlainTextEdit* OSSPath_RzMemo = nullptr;
  QPushButton* OSSPath_RzButton_Exit = nullptr;
  void Show_OSSPath(TKavoListScreen& s, int row, int caption_col, int guardian_col, int memo_col);

  // The Disk Entity Detail panel of the window, for a row of the DE grid;
  // a row outside the grid's data rows does nothing.
  void Switch_Page_to_DED_From_DE(int row);
  QLabel* DED_RzPanel_Detail = nullptr;  // made with the DE page's wiring
  QPushButton *DED_RzButton_Exit = nullptr, *DED_RzButton_Clipboard = nullptr;
  void DED_RzButton_ClipboardClick();
  void DE_CheckBox_VolumeViewClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Popup(TKavoListScreen& s, int row, const std::vector<std::pair<QString, std::function<void()>>>& items,
             int default_item, const std::vector<bool>& enabled);
  void Drill(const char* member, const QString& name);
  void WireDE();
  void WireDF();
  void WireDO();
  void WireFE();
  TForm_KAVO& F;
  std::vector<std::unique_ptr<TKavoListScreen>> screens_;
  QPoint ded_drag_;
};

// Puts the Files page's measuring screens into the window.
TKavoFilesScreens* KavoFilesScreens_Install(TForm_KAVO& form);

// Every record of a grid frame's store as rows: a header line of the column
// ids, titles and hidden flags ("id:title:0|1", tab-separated), then one line
// per record with its cells as the grid shows them (tab-separated), also the
// records off the visible page.
QStringList KavoGridDump(TFrKavoGrid* frame);
