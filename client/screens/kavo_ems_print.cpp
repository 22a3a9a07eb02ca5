// The EMS screen's print of its list: the lines of each page and the printer dialog.
#include "client/screens/kavo_ems_screen.h"
#include "client/screens/kavo_ems_parts.h"

using namespace kavo_ems_parts;

// ================================================================ printing

QStringList TKavoEmsScreen::PrintLines() const {
  // One printed row is six columns of 5, 14, 17, 26, 5 and 80 characters with two blanks between
  // them, 157 in all. Each field is cut to its width before it is padded, so an overlong value
  // cannot push the later columns out of line.
  auto fmt = [](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                const QString& t) {
    auto l = [](const QString& s, int n) { return s.left(n).leftJustified(n, ' '); };
    auto r = [](const QString& s, int n) { return s.left(n).rightJustified(n, ' '); };
    return l(a, 5) + "  " + l(b, 14) + "  " + l(c, 17) + "  " + l(d, 26) + "  " + r(e, 5) + "  " + l(t, 80);
  };
  QString system;
  if (auto* p = F.Main_Panel_System) system = p->text();
  const QTableWidget* g = EM_StringAlignGrid;
  auto head = [g](int c) { return g->item(0, c) ? g->item(0, c)->text() : QString(); };
  QStringList out;
  // The count starts above the limit of 53 so that the first event opens page 1 with its heading.
  // An empty ring never enters the loop and gives an empty list, without a heading.
  int lines = 54, page = 0;
  for (int n = 1; n <= Ring.Rec_Count(); ++n) {
    if (lines > 53) {
      // Page 1 opens with an empty string where later pages have a form feed;
      // EM_Button_PrintListClick drops that one leading line.
      out << (page == 0 ? QString() : QString("\f"));
      ++page;
      const QString title = "KAVO EMS (" + system + " " + head(0) + ") message log printout with " +
                            (Filter.Name.isEmpty() ? QString("NO filter") : Filter.Name + " filter");
      out << title + QString(70, ' ') + "Page: " + QString::number(page) << QString() << QString();
      out << fmt(head(0), head(1), head(2), head(3), head(4), head(5));
      out << fmt(QString(5, '-'), QString(14, '-'), QString(17, '-'), QString(26, '-'), QString(5, '-'),
                 QString(80, '-'));
      lines = 0;
    }
    const Rec_EMS_def& e = Ring.At(n);
    if (!UT_Passed_Filter_EMS(Filter, e)) continue;
    const QString type = e.Color == kEmsRed ? "A" : e.Color == kEmsYellow ? "E" : " ";
    out << fmt("  " + type + "  ", e.DateTime.mid(5, 14), e.Process, e.SystemId, e.MsgNbr, e.Text.left(80));
    ++lines;
    // The row above holds the first 80 characters, and the rest follows in pieces of 80 up to
    // character 640. A text of 200 gives the row plus pieces of 80 and 40. Blank pieces are
    // neither printed nor counted. The page check runs only between events, so an event's pieces
    // stay on the page of its row.
    for (int p = 80; p < std::min<int>(int(e.Text.size()), 640); p += 80) {
      const QString piece = e.Text.mid(p, 80).trimmed();
      if (piece.isEmpty()) continue;
      out << QString(5, ' ') + "  " + piece;
      ++lines;
    }
  }
  return out;
}

void TKavoEmsScreen::EM_Button_PrintListClick() {
  QPrinter printer;
  printer.setCopyCount(1);
  printer.setPageOrientation(QPageLayout::Landscape);
  // A set AskPrinter replaces the dialog altogether. Without it, a machine with no printer gets
  // false before a dialog is built, and nothing is printed.
  const bool go = AskPrinter ? AskPrinter(printer) : [&] {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrintDialog dialog(&printer, &F);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  QPainter p;
  if (!p.begin(&printer)) return;
  QFont font(F.Settings.FontPrinter.isEmpty() ? QString("Courier New") : F.Settings.FontPrinter);
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(6);
  p.setFont(font);
  const int step = p.fontMetrics().lineSpacing();
  // drawText takes the baseline, so the first line starts one line spacing down; at 0 its letters
  // would lie above the page's top edge.
  int y = step;
  bool first = true;
  for (const QString& line : PrintLines()) {
    if (line == "\f") {
      printer.newPage();
      y = step;
      continue;
    }
    // Only the very first line is dropped when empty. Later empty lines draw nothing but still
    // move y, which keeps the gap below the title.
    if (first && line.isEmpty()) {
      first = false;
      continue;
    }
    first = false;
    p.drawText(0, y, line);
    y += step;
  }
  p.end();
}

TKavoEmsScreen* KavoEmsScreen_Install(TForm_KAVO& form) {
  // The form is the QObject parent and therefore deletes the screen; the returned pointer must not
  // be deleted by the caller.
  auto* s = new TKavoEmsScreen(form, &form);
  form.InstallScreen("Ems", s);
  return s;
}
