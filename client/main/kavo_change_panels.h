// The main window's shared change panels: "Change Single Item" (a text),
// "Change Single Number" (a spin edit), "Confirm Change" (change only the
// clicked item or all marked items) and "Working...". The screens that
// change things (file alters, spooler jobs, FTP) register the range of their
// change codes with what the panels' buttons do for them; the panels keep
// the pending code and whether a "Change ALL" chain is running.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TForm_KAVO;
class TKavoPanel;

class TKavoChangePanels : public QObject {
  Q_OBJECT
 public:
  explicit TKavoChangePanels(TForm_KAVO& form);

  // The code of the change the panels carry out, and a "Change ALL" chain under way.
  qint32 Pending_Change = 0;
  bool Change_All_Running = false;

  TKavoPanel* Main_RzPanel_ChangeOne = nullptr;
  QLabel* Main_Label_ActionOne = nullptr;
  QLineEdit* Main_Edit_ChangeOne = nullptr;
  QPushButton *Main_RzButton_ChangeOne = nullptr, *Main_RzButton_ChangeOneExit = nullptr,
              *Main_RzButton_ChangeOneCancel = nullptr;

  TKavoPanel* Main_RzPanel_ChangeNbr = nullptr;
  QLabel* Main_Label_ActionNbr = nullptr;
  QSpinBox* Main_RzSpinEdit_ChangeNbr = nullptr;
  QPushButton *Main_RzButton_ChangeNbr = nullptr, *Main_RzButton_ChangeNbrExit = nullptr,
              *Main_RzButton_ChangeNbrCancel = nullptr;

  TKavoPanel* Main_RzPanel_Confirm = nullptr;
  QPushButton *Main_RzButton_ChangeSingle = nullptr, *Main_RzButton_ChangeAll = nullptr,
              *Main_RzButton_ConfirmCancel = nullptr, *Main_RzButton_ConfirmExit = nullptr;

  TKavoPanel* Main_RzPanel_Working = nullptr;

  // What the buttons do for the codes lo to hi.
  struct Handler {
    qint32 Lo = 0, Hi = 0;
    std::function<void()> ChangeOne;     // a dialog's "Change"
    std::function<void()> ChangeSingle;  // "Change ONLY current Item"
    std::function<void()> ChangeAll;     // "Change ALL Selected Items"
    std::function<void()> EditEnter;     // Enter in the text field (none: as ChangeSingle)
  };
  void AddHandler(Handler h);

  void Main_Button_ChangeOneClick();
  void Main_Button_ChangeSingleClick();
  void Main_Button_ChangeAllClick();
  void Main_Edit_ChangeOneKeyPress();
  void Main_RzSpinEdit_ChangeNbrKeyPress();

  // Shows a panel in front over host (null: the window), centred vertically.
  void Place(QWidget* panel, QWidget* host);
  // Opens the text dialog or the number dialog.
  void ShowText(const QString& caption, const QString& label, const QString& value, QWidget* host);
  void ShowNumber(const QString& caption, const QString& label, int value, int lo, int hi, QWidget* host);
  void HideDialogs();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  const Handler* HandlerOf(qint32 code) const;
  TForm_KAVO& F;
  std::vector<Handler> handlers_;
};

// The window's panels, made the first time they are asked for.
TKavoChangePanels& KavoChangePanels(TForm_KAVO& form);

// A button of a panel, named, with its hint and place.
QPushButton* KavoPanelButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, int l,
                             int t, int w, int h);
// A panel of the window in place of the window's placeholders of its name
// and its children's: registered, brought to the front when pressed, hidden.
void KavoRegisterPanel(TForm_KAVO& form, TKavoPanel* panel);
