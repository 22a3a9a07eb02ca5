// The Expand detail screens in the main window: their pages on the Lines and
// Paths "Detail" tabs, the grids they read, the message panel, the printer
// flag, and the automation hook's printer for tests.
#include <QLabel>
#include <QPrinter>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/platform/kavo_desktop.h"
#include "client/screens/kavo_expand_detail.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_views.h"

TKavoExpandDetail* KavoExpandDetail_Install(TForm_KAVO& f) {
  auto* d = new TKavoExpandDetail(&f);
  d->setObjectName("KavoExpandDetail");
  auto host = [&f](const char* sheet) -> QWidget* {
    QWidget* h = f.GridHost(sheet);
    if (h)
      for (QLabel* l : h->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) l->hide();
    return h;
  };
  d->Create_Pages(host("ExpandLine_TabSheet_Detail"), host("ExpandPath_TabSheet_Detail"));
  for (QObject* o : d->Controls()) f.RegisterControl(o);
  d->Grid = [&f](const QString& kind) -> TKavoGrid* {
    TFrKavoGrid* frame = f.Views().Frame(kind);
    return frame ? frame->Grid : nullptr;
  };
  d->ShowMessage = [](const QString& text) { LB_ShowMessage(text); };
  // The window's flag, set at start-up when the system has no printer.
  d->PrinterInstalled = [&f] { return !f.property("kavoPrintToClipboard").toBool(); };
  // "detailprinter <file.pdf>": a printer that writes that PDF file and
  // whose dialog is always accepted; "detailprinter none": no printer.
  KavoAutomation::AddCommand("detailprinter", [d](const QStringList& a, QString* answer) {
    if (a.size() != 2) {
      *answer = "error usage: detailprinter <file.pdf>|none";
      return;
    }
    const QString path = a[1];
    const bool none = path == "none";
    d->PrinterInstalled = [none] { return !none; };
    d->AskPrinter = [path](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      return true;
    };
    *answer = "ok";
  });
  // "detailfront <ELD|EPD> <part>": the box whose name starts with
  // <prefix>_RzGroupBox_<part> that lies in front of the others (the last
  // of them among the scrolling panel's children).
  KavoAutomation::AddCommand("detailfront", [d](const QStringList& a, QString* answer) {
    if (a.size() != 3 || (a[1] != "ELD" && a[1] != "EPD")) {
      *answer = "error usage: detailfront ELD|EPD <part>";
      return;
    }
    const TKavoExpandDetail::Side& s = a[1] == "ELD" ? d->Line : d->Path;
    QString front;
    for (QObject* o : s.Scroll->children())
      if (o->objectName().startsWith(a[1] + "_RzGroupBox_" + a[2])) front = o->objectName();
    *answer = "ok " + front;
  });
  f.InstallScreen("ExpandDetail", d);
  return d;
}
