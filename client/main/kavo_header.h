// The main window's header aids: the print target of the "Print Screen"
// button (printer or clipboard) with its right-click menu, the date and time
// panels that open the calendar and the time-zone panel, and the dragging of
// the pop-up panels.
#pragma once

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>

class QPrinter;
class TForm_KAVO;

class TKavoHeaderAids : public QObject {
  Q_OBJECT
 public:
  explicit TKavoHeaderAids(TForm_KAVO& form);
  static TKavoHeaderAids* Of(const TForm_KAVO& form);

  QPushButton* Main_Button_Print;
  QMenu* Main_PopupMenu_Print;
  QAction *Main_PopupItem_Configure, *Main_PopupItem_SendToPrinter, *Main_PopupItem_CopyToClipboard;

  // 1 printer, 2 clipboard.
  int PrintTarget() const { return target_; }
  void Main_PopupItem_SendToPrinterClick();
  void Main_PopupItem_CopyToClipboardClick();
  void Main_Button_PrintClick();
  void Main_Panel_DateClick();
  void Main_Panel_TimeClick();
  // The print target at start-up: the printer, or the clipboard when no printer is installed.
  void ChooseStartTarget();

  // What the printing uses (tests put their own in): whether a printer is
  // installed, the printer, and its dialog (false: cancelled).
  std::function<bool()> HavePrinters;
  std::function<std::unique_ptr<QPrinter>()> MakePrinter;
  std::function<bool(QPrinter&)> PrintDialog;
  // The picture of the window with its frame, as the printer gets it.
  QImage WindowPicture() const;
  // The panels that can be dragged (by name).
  static const QStringList& MovablePanels();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void SetTarget(int target);
  TForm_KAVO& f_;
  int target_ = 1;
  QPointer<QWidget> dragged_;
  QPoint drag_start_, panel_start_;
};
