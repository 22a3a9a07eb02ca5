// The main window's spooler job panels: "Change Location" (with its history
// box) and "Make Copy of Job" (collector box, the "..." button that shows the
// collector list SCC, owner, delete-original, page limits). The list SCC
// holds the collectors of every spooler (request 225), fullest first, with
// a bar of the full percent.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStyledItemDelegate>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TForm_KAVO;
class TKavoPanel;

// Column 3 of the collector list: a bar of the percent in column 2.
class TKavoSccBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
  // The whole-number part of a "12.34%" text (0 when none).
  static int Percent(const QString& text);
};

class TKavoJobPanels : public QObject {
  Q_OBJECT
 public:
  explicit TKavoJobPanels(TForm_KAVO& form);

  TKavoPanel* Main_RzPanel_Location = nullptr;
  QComboBox* Main_RzComboBox_Location = nullptr;
  QPushButton *Main_RzButton_Change = nullptr, *Main_RzButton_LocationCancel = nullptr,
              *Main_RzButton_LocationExit = nullptr;

  TKavoPanel* Main_RzPanel_CopyJob = nullptr;
  QComboBox* Main_RzComboBox_CopyJobCollector = nullptr;
  QPushButton* Main_Button_Collectors = nullptr;
  QLineEdit* Main_Edit_CopyJobUserID = nullptr;
  QCheckBox *Main_RzCheckBox_CopyJobDelete = nullptr, *Main_RzCheckBox_LimitPages = nullptr;
  QLabel *Main_Label_StartPage = nullptr, *Main_Label_StopPage = nullptr;
  QLineEdit *Main_RzEdit_StartPage = nullptr, *Main_RzEdit_StopPage = nullptr;
  QPushButton *Main_RzButton_CopyJob = nullptr, *Main_RzButton_CopyJobCancel = nullptr,
              *Main_RzButton_CopyJobExit = nullptr;
  QTableWidget* SCC_StringAlignGrid = nullptr;

  // The copy panel's two widths: without and with the collector list.
  int NarrowWidth() const;
  int WideWidth() const;

  void Main_RzComboBox_CopyJobCollectorChange();
  void Main_RzCheckBox_LimitPagesClick();
  void Main_RzButton_CopyJobCloseClick();
  void Main_Button_CollectorsClick();
  void Request_SCC();
  void Process_SCC(const QByteArray& block);
  void Display_SCC();
  void SCC_StringAlignGridMouseDown(int row);
  std::vector<QByteArray> SCC;  // the collector records (454 bytes)
  QString SCC_Id;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TForm_KAVO& F;
};

TKavoJobPanels& KavoJobPanels(TForm_KAVO& form);

// The hint of the page limit edits (the copy panel's and View Job's).
QString KavoPageLimitHint();
