// The explanations the client gives of itself: the long hints set once at
// start-up (Load_Hints) and the page hint panel above the "?" panel, with
// its hover and click modes.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <vector>

class TForm_KAVO;

// One clickable item of a page: the screen item, what a left click and
// what a right click does (empty: nothing).
using KavoHintItem = std::array<QString, 3>;
struct KavoPageHint {
  int Page;
  QString Title;  // group and page names joined by " : "
  QStringList Lines;
  std::vector<KavoHintItem> Items;
};
// Pages 1 to 87 in page order.
const std::vector<KavoPageHint>& KavoPageHints();
const KavoPageHint* KavoPageHintOf(int page);

class TKavoPageHints : public QObject {
  Q_OBJECT
 public:
  explicit TKavoPageHints(TForm_KAVO& form);
  static TKavoPageHints* Of(const TForm_KAVO& form);

  QLabel* Main_RzPanel_HintDisplay;
  QFrame* Main_RzPanel_Hint;
  QLabel* Main_Label_HintCaption;
  QPlainTextEdit* Main_RzMemo_Hint;
  QTreeWidget* Main_RzListView_Hint;
  QPushButton* Main_RzButton_HelpExit;

  void Show_Page_Hint();
  void UT_Set_PageHelp_Button();
  bool ClickMode() const;
  void Main_RzPanel_HintDisplayMouseEnter();
  void Main_RzPanel_HintDisplayMouseLeave();
  void Main_RzPanel_HintDisplayClick();
  // The long hints of the window's and the screens' controls (once, at start-up).
  void Load_Hints();
  // The "?" panel in the title area, left of the status row.
  void Place();
  // The room the title area leaves left of its status row for the "?" panel.
  static constexpr int kRoom = 22;

  static constexpr int kDesignWidth = 750;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TForm_KAVO& f_;
  bool hints_loaded_ = false;
};
