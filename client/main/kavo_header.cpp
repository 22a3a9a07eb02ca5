// The main window's header aids.
#include "client/main/kavo_header.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_calendar.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_cursors.h"
#include "client/main/kavo_timezone.h"

namespace {

// Sends a picture of the main window to a printer or the clipboard, opens the calendar and
// time-zone panels, and lets named pop-up panels be dragged. The target number kept by SetTarget
// decides what a press of the print button does, and the button's caption and hint follow it.
// Printing goes through three replaceable functions (printer present, make one, ask the user),
// which the automation commands swap. Date and time presses and the drag all arrive through one
// event filter on the application, installed by the constructor.
const char* const kPrinterHint = "Press to print screen\n\n Right-click sets print location\n  to either Printer or Clipboard";
const char* const kClipboardHint =
    "Press to Copy to Clipboard\n\n Right-click sets print location\n  to either Printer or Clipboard";

}  // namespace

// The form is the QObject parent and so owns this object; HeaderAids on the form is the pointer Of
// hands out. The print button may be null and is wired conditionally, but the date and time panels
// are used without a check and must exist by now.
TKavoHeaderAids::TKavoHeaderAids(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoHeaderAids");
  form.HeaderAids = this;
  Main_Button_Print = form.Main_Button_Print;
  Main_PopupMenu_Print = new QMenu(&form);
  Main_PopupMenu_Print->setObjectName("Main_PopupMenu_Print");
  QMenu* sub = Main_PopupMenu_Print->addMenu("Configure Button Action");
  Main_PopupItem_Configure = sub->menuAction();
  Main_PopupItem_Configure->setObjectName("Main_PopupItem_Configure");
  Main_PopupItem_Configure->setToolTip("Select destination below");
  Main_PopupMenu_Print->setDefaultAction(Main_PopupItem_Configure);
  Main_PopupItem_SendToPrinter = sub->addAction("Send to Printer");
  Main_PopupItem_SendToPrinter->setObjectName("Main_PopupItem_SendToPrinter");
  Main_PopupItem_CopyToClipboard = sub->addAction("Copy to Clipboard");
  Main_PopupItem_CopyToClipboard->setObjectName("Main_PopupItem_CopyToClipboard");
  form.RegisterControl(Main_PopupMenu_Print);
  form.RegisterControl(Main_PopupItem_Configure);
  form.RegisterControl(Main_PopupItem_SendToPrinter);
  form.RegisterControl(Main_PopupItem_CopyToClipboard);
  connect(Main_PopupItem_SendToPrinter, &QAction::triggered, this, [this] { Main_PopupItem_SendToPrinterClick(); });
  connect(Main_PopupItem_CopyToClipboard, &QAction::triggered, this, [this] { Main_PopupItem_CopyToClipboardClick(); });
  if (Main_Button_Print) {
    Main_Button_Print->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Main_Button_Print, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Main_PopupMenu_Print->popup(Main_Button_Print->mapToGlobal(p)); });
    connect(Main_Button_Print, &QPushButton::clicked, this, [this] { Main_Button_PrintClick(); });
  }
  for (QWidget* w : {form.Main_Panel_Date, form.Main_Panel_Time})
    w->setCursor(KavoHandCursor("HANDPOINTL"));  // its press: eventFilter
  // Kept as members so that they can be replaced at run time. Main_Button_PrintClick calls them in
  // this order: printers present, make the printer, show its dialog.
  HavePrinters = [] { return !QPrinterInfo::availablePrinters().isEmpty(); };
  MakePrinter = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };
  PrintDialog = [this](QPrinter& p) {
    QPrintDialog d(&p, &f_);
    return d.exec() == QDialog::Accepted;
  };
  // The pop-up panels follow a drag with any button.
  qApp->installEventFilter(this);
  // A first setting that does not look for printers; ChooseStartTarget makes that check.
  SetTarget(1);
  // The hook: "printtopdf <file>" puts in a printer that writes a PDF file
  // (its dialog accepted), "noprinters" takes every printer away and
  // chooses the start-up target again, "clipboardsize" tells the size of
  // the clipboard's picture.
  KavoAutomation::AddCommand("printtopdf", [this](const QStringList& a, QString* answer) {
    // The first item is dropped and the rest joined again, so a file name split at a space
    // survives: "printtopdf", "my", "page.pdf" gives "my page.pdf".
    const QString file = a.mid(1).join(' ');
    HavePrinters = [] { return true; };
    MakePrinter = [file] {
      auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setOutputFileName(file);
      return p;
    };
    PrintDialog = [](QPrinter&) { return true; };
    *answer = "ok";
  });
  KavoAutomation::AddCommand("noprinters", [this](const QStringList&, QString* answer) {
    HavePrinters = [] { return false; };
    // With HavePrinters now false this ends on the clipboard, and "Send to Printer" has no effect
    // until HavePrinters is replaced again.
    ChooseStartTarget();
    *answer = "ok";
  });
  KavoAutomation::AddCommand("clipboardsize", [](const QStringList&, QString* answer) {
    // A clipboard without a picture yields a null image, so the answer is then "ok 0 0".
    const QImage i = QApplication::clipboard()->image();
    *answer = "ok " + QString::number(i.width()) + " " + QString::number(i.height());
  });
}

TKavoHeaderAids* TKavoHeaderAids::Of(const TForm_KAVO& form) {
  return form.HeaderAids;
}

const QStringList& TKavoHeaderAids::MovablePanels() {
  // These must equal the widgets' object names exactly, since eventFilter compares them as text.
  static const QStringList l = {"Main_RzPanel_Hint", "Main_RzPanel_ChangeNbr", "Main_RzPanel_ChangeOne",
                                "Main_RzPanel_Confirm", "Main_RzPanel_Location", "FN_RzPanel_Select",
                                "DED_RzPanel_Detail", "OSSPath_RzPanel", "PA_RzPanel_Action", "Debug_RzPanel"};
  return l;
}

void TKavoHeaderAids::SetTarget(int target) {
  // Stored before the button check, so the choice holds even when there is no button to show it.
  target_ = target;
  if (!Main_Button_Print) return;
  Main_Button_Print->setText(target == 1 ? "Print Screen" : "Clipboard");
  Main_Button_Print->setToolTip(target == 1 ? kPrinterHint : kClipboardHint);
}

void TKavoHeaderAids::ChooseStartTarget() {
  SetTarget(1);
  if (!HavePrinters || !HavePrinters()) Main_PopupItem_CopyToClipboardClick();
}

void TKavoHeaderAids::Main_PopupItem_SendToPrinterClick() {
  // Without a printer the request is ignored and the present target stays.
  if (HavePrinters && HavePrinters()) SetTarget(1);
}

void TKavoHeaderAids::Main_PopupItem_CopyToClipboardClick() { SetTarget(2); }

QImage TKavoHeaderAids::WindowPicture() const {
  const QRect frame = f_.frameGeometry();
  // With a window manager the frame is part of the picture; without one
  // there is nothing around the window to take.
  if (QGuiApplication::platformName() == "xcb" && frame != f_.geometry())
    if (QScreen* s = f_.screen()) {
      // Copies the screen's pixels, title bar included, so the window must already be repainted
      // and uncovered. A null result falls through to the widget's own rendering, which has no
      // frame.
      QPixmap pm = s->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
      if (!pm.isNull()) return pm.toImage();
    }
  return f_.grab().toImage();
}

void TKavoHeaderAids::Main_Button_PrintClick() {
  if (target_ == 2) {
    // The client area, 24 bits per pixel.
    QImage picture = f_.grab(f_.rect()).toImage().convertToFormat(QImage::Format_RGB888);
    QApplication::clipboard()->setImage(picture);
    return;
  }
  // Printers are looked up again at each press, since the last one may have gone after the target
  // was chosen.
  if (!HavePrinters || !HavePrinters() || !MakePrinter) return;
  std::unique_ptr<QPrinter> printer = MakePrinter();
  if (!printer) return;
  // Set ahead of the dialog, which works on this same printer object, so the user starts from one
  // landscape copy.
  printer->setCopyCount(1);
  printer->setPageOrientation(QPageLayout::Landscape);
  if (PrintDialog && !PrintDialog(*printer)) return;
  QApplication::processEvents();  // the dialog goes and the window is painted again
  // Taken only after the dialog has closed and pending events have run; otherwise the screen copy
  // could show the dialog.
  const QImage picture = WindowPicture();
  printer->setFullPage(true);
  QPainter p;
  if (!p.begin(printer.get())) return;
  // The whole page, the picture's proportions not kept.
  p.drawImage(QRect(0, 0, p.device()->width(), p.device()->height()), picture);
  p.end();
}

void TKavoHeaderAids::Main_Panel_DateClick() {
  TKavoCalendar* cal = f_.Calendar;
  TKavoTimeZone* tz = TKavoTimeZone::Of(f_);
  if (!cal) return;
  if (tz) tz->TZ_RzPanel_TimeZone->hide();
  cal->Calendar_RzPanel_Labels->hide();
  cal->Calendar_RzPanel_Edit->hide();
  cal->Main_Panel_Calendar->raise();
  // Toggles on isHidden, the panel's own flag, rather than on isVisible, which is also false while
  // a parent is not shown. The test below therefore sees the new state: not hidden means it has
  // just been opened.
  cal->Main_Panel_Calendar->setVisible(cal->Main_Panel_Calendar->isHidden());
  qApp->setProperty("kavoHintsForced", false);
  if (!cal->Main_Panel_Calendar->isHidden()) {
    cal->ShowToday();
    qApp->setProperty("kavoHintsForced", true);  // the day items show as hints
  } else if (tz) {
    // Reached only when this press closed the calendar.
    tz->UT_TimeZone_Save();
  }
}

void TKavoHeaderAids::Main_Panel_TimeClick() {
  if (auto* cal = f_.Calendar) {
    // The calendar and the time-zone panel exclude each other: opening one hides the other, and
    // the forced hints end with the calendar.
    cal->Main_Panel_Calendar->hide();
    qApp->setProperty("kavoHintsForced", false);
  }
  if (TKavoTimeZone* tz = TKavoTimeZone::Of(f_)) {
    tz->TZ_RzPanel_TimeZone->raise();
    tz->TZ_RzPanel_TimeZone->setVisible(tz->TZ_RzPanel_TimeZone->isHidden());
  }
}

// Sees the events of all the application's widgets, so it must return false for whatever it does
// not use up. Only left presses on the date and time panels are swallowed; drag events go on to
// their widget.
bool TKavoHeaderAids::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease) return false;
  auto* m = static_cast<QMouseEvent*>(e);
  if (t == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
    if (o == f_.Main_Panel_Date) {
      Main_Panel_DateClick();
      return true;
    }
    if (o == f_.Main_Panel_Time) {
      Main_Panel_TimeClick();
      return true;
    }
  }
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return false;
  // A drag starts only if none is running and the form's registered control of that name is this
  // very widget, so a namesake elsewhere is left alone.
  if (t == QEvent::MouseButtonPress && !dragged_ && MovablePanels().contains(w->objectName()) &&
      f_.FindControl(w->objectName()) == w && w->parentWidget()) {
    dragged_ = w;
    drag_start_ = m->globalPosition().toPoint();
    panel_start_ = w->pos();
    return false;
  }
  if (t == QEvent::MouseMove && dragged_ && m->buttons() != Qt::NoButton) {
    QWidget* p = dragged_->parentWidget();
    // Computed from the start positions instead of adding steps, so a move delivered twice does no
    // harm. Panel at (100,50), press at (400,300), mouse now at (420,290): the panel goes to
    // (120,40).
    QPoint to = panel_start_ + (m->globalPosition().toPoint() - drag_start_);
    // Inside the parent.
    to.setX(std::clamp(to.x(), 0, std::max(0, p->width() - dragged_->width())));
    // The inner max keeps the upper limit from going below 0 when the panel is larger than its
    // parent, which std::clamp does not allow.
    to.setY(std::clamp(to.y(), 0, std::max(0, p->height() - dragged_->height())));
    dragged_->move(to);
    return false;
  }
  // On a release, buttons() holds those still down, so with two pressed the drag lasts until the
  // second is let go. dragged_ is a QPointer and turns null by itself if the panel is destroyed.
  if (t == QEvent::MouseButtonRelease && dragged_ && m->buttons() == Qt::NoButton) dragged_.clear();
  return false;
}
