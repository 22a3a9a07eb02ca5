#include "client/screens/kavo_last_startstop.h"

#include "client/screens/kavo_screen_fields.h"

using namespace kavo_screens;

TKavoLastStartStopScreen::TKavoLastStartStopScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Std(std_requests), PR(std_requests.PR) {}

void TKavoLastStartStopScreen::BeforeTabs(int) { Set_LP_Split(SplitHorizontal()); }

void TKavoLastStartStopScreen::Enter(int) {
  Std.Refresh_Settings();
  Request_LP();
}

void TKavoLastStartStopScreen::Clear(const QString&, const QStringList&) { Clear_Screen_LP(); }

void TKavoLastStartStopScreen::Request_LP() {
  Std.Mc().UT_MsgCtrl_Delete(Std.Id("LP"));
  Std.Id("LP") = Std.Mc().UT_MsgCtrl_Add(nullptr, nullptr, false, Std.RefreshMs, false,
                                [this](const QByteArray& r) { Process_LP(r); });
  Std.Send("LP", 241, 205);
}

void TKavoLastStartStopScreen::Process_LP(const QByteArray& reply) {
  TKavoStartStop s = KavoDecode205(reply);
  for (int i = 0; i < 40; ++i) {
    LP_Table[0][size_t(i)] = i < s.Started.size() ? s.Started[i] : QByteArray();
    LP_Table[1][size_t(i)] = i < s.Stopped.size() ? s.Stopped[i] : QByteArray();
  }
  Display_LP_Processes();
}

void TKavoLastStartStopScreen::Display_LP_Processes() {
  if (!PR) return;
  QTableWidget* grids[2] = {PR->LP_StringAlignGrid_Start, PR->LP_StringAlignGrid_Stop};
  QLabel* none[2] = {PR->LP_Start_RzPanel_NotFound, PR->LP_Stop_RzPanel_NotFound};
  for (int k = 0; k < 2; ++k) {
    QTableWidget* g = grids[k];
    none[k]->raise();
    none[k]->show();
    QStringList rows;
    for (int i = 0; i < 40; ++i) {
      const QByteArray& row = LP_Table[size_t(k)][size_t(i)];
      if (row.isEmpty()) {
        for (int c = 0; c < 10; ++c) g->setItem(i, c, nullptr);
        continue;
      }
      none[k]->hide();
      TKavoRow268 t = KavoDecodeRow268(row);
      QString when = k == 0 ? t.Started : t.Stopped;
      QStringList cells = {" " + when + " ", " " + t.Cpu + "," + t.Pin + " ", " " + t.Name + " ", t.Backup ? "B" : "",
                           " " + t.CurPri + " ", t.PType == '1' ? "G" : t.PType == '2' ? "O" : "?",
                           " " + t.Object + " ", " " + t.UserId + " ", " " + t.Ancestor + " ", " " + t.HomeTerm + " "};
      for (int c = 0; c < 10; ++c) g->setItem(i, c, new QTableWidgetItem(cells[c]));
      QStringList trimmed;
      for (const QString& c : cells) trimmed << c.trimmed();
      rows << trimmed.join(';');
    }
    g->setProperty("kavoRows", rows.join('|'));
    g->resizeColumnsToContents();  // every text whole
  }
}

void TKavoLastStartStopScreen::Clear_Screen_LP() {
  for (auto& t : LP_Table)
    for (QByteArray& r : t) r.clear();
  Display_LP_Processes();
}

void TKavoLastStartStopScreen::Set_LP_Split(bool horizontal) {
  if (!PR) return;
  QWidget* tab = PR->LP_Page;
  int H = tab->height(), W = tab->width();
  if (horizontal) {
    PR->LP_GroupBox_Start->setGeometry(0, 0, W - 3, H / 2 - 5);
    PR->LP_GroupBox_Stop->setGeometry(0, H / 2 - 6, W - 3, H / 2 - 5);
  } else {
    PR->LP_GroupBox_Start->setGeometry(0, 0, W / 2 - 2, H - 12);
    PR->LP_GroupBox_Stop->setGeometry(W / 2, 0, W / 2 - 2, H - 12);
  }
}
