// The lunch finder panel of the main window: a list of places kept in [Lunch]
// of KAVO.ini and a random pick of one of them.
#include "client/main/kavo_lunch.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "client/main/kavo_form.h"
#include "client/platform/kavo_desktop.h"
#include "client/platform/kavo_ini.h"

// Shows a panel that picks one place at random from a list the user edits, and saves that list to
// the ini file. Find and Save both pass the memo's text through KavoLunchPlaces, so blank lines
// and outer spaces count in neither. The panel's "Tag" property holds the mode: 1 widens the panel
// to uncover the list editor, 0 narrows it again. A pick is shown in a font size chosen to fit the
// label.
QStringList KavoLunchPlaces(const QString& list) {
  QStringList places;
  for (const QString& line : list.split('\n'))
    if (!line.trimmed().isEmpty()) places << line.trimmed();
  return places;
}

// Steps down from 12 until the text fits with 2 pixels to spare. For a width of 298 the limit is
// 296: if the text measures 340 at 12, 312 at 11 and 284 at 10, the result is 10.
int KavoLunchFontSize(const QString& face, const QString& text, int width) {
  int size = 12;
  // Below 5 points nothing is measured, so the size stops at 4.
  while (LB_TextWidth(face, size, true, text) > width - 2) --size;
  return size;
}

// Lays the panel out 310 wide but puts the list, its title and Save at x 314 and beyond, where the
// panel's edge cuts them off until SetMode widens it.
TKavoLunch::TKavoLunch(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoLunch");
  form.Lunch = this;
  QWidget* host = form.centralWidget() ? form.centralWidget() : &form;
  // Deleted only once control is back in the event loop, so controls below that are its children
  // can be moved to the new panel first.
  if (QObject* old = form.FindControl("Lunch_Panel_Lunch")) old->deleteLater();
  Lunch_Panel_Lunch = new QFrame(host);
  Lunch_Panel_Lunch->setObjectName("Lunch_Panel_Lunch");
  Lunch_Panel_Lunch->setFrameShape(QFrame::Box);
  Lunch_Panel_Lunch->setAutoFillBackground(true);
  Lunch_Panel_Lunch->setGeometry(60, 60, 310, 150);
  auto* title = new QLabel("Lunch Finder", Lunch_Panel_Lunch);
  title->setGeometry(6, 4, 200, 18);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto button = [this](const char* name, const QString& text, const QString& hint, const QRect& g) {
    auto* b = new QPushButton(text, Lunch_Panel_Lunch);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setGeometry(g);
    return b;
  };
  Lunch_Button_X = button("Lunch_Button_X", "X", "Close the Lunch Finder", QRect(284, 4, 22, 20));
  Lunch_Button_Find = button("Lunch_Button_Find", "Where do I go for lunch today?", "Click here to select lunch location",
                             QRect(6, 26, 298, 24));
  auto* where = new QLabel("Lunch today is at:", Lunch_Panel_Lunch);
  where->setGeometry(6, 54, 200, 16);
  // A control the form already has is reused, so other holders of its pointer stay valid;
  // otherwise a new one is made.
  Lunch_Panel_Where = form.C<QLabel>("Lunch_Panel_Where");
  if (!Lunch_Panel_Where) Lunch_Panel_Where = new QLabel;
  Lunch_Panel_Where->setParent(Lunch_Panel_Lunch);
  Lunch_Panel_Where->setGeometry(6, 72, 298, 40);
  Lunch_Panel_Where->setAlignment(Qt::AlignCenter);
  Lunch_Panel_Where->setToolTip("Go here for lunch");
  Lunch_Panel_Where->setFont(bold);
  Lunch_Panel_Where->clear();
  // setParent hides a widget, so a reused label would stay invisible without this.
  Lunch_Panel_Where->show();
  Lunch_Button_Config = button("Lunch_Button_Config", "Config", "Configure Lunch Locations", QRect(6, 118, 80, 24));
  Lunch_Button_Close = button("Lunch_Button_Close", "Close", "Close the Lunch Finder", QRect(224, 118, 80, 24));
  auto* list = new QLabel("List of lunch locations", Lunch_Panel_Lunch);
  list->setGeometry(314, 4, 220, 18);
  Lunch_Memo_Lunch = form.C<QPlainTextEdit>("Lunch_Memo_Lunch");
  if (!Lunch_Memo_Lunch) Lunch_Memo_Lunch = new QPlainTextEdit;
  Lunch_Memo_Lunch->setParent(Lunch_Panel_Lunch);
  Lunch_Memo_Lunch->setGeometry(314, 24, 230, 90);
  Lunch_Memo_Lunch->setToolTip("Make list of available lunch locations");
  Lunch_Memo_Lunch->show();
  Lunch_Button_Save = button("Lunch_Button_Save", "Save", "Save the list of lunch locations", QRect(464, 118, 80, 24));
  Lunch_Panel_Lunch->setProperty("Tag", 0);
  Lunch_Panel_Lunch->hide();
  for (QObject* o : std::initializer_list<QObject*>{Lunch_Panel_Lunch, Lunch_Button_X, Lunch_Button_Find,
                                                    Lunch_Button_Config, Lunch_Button_Close, Lunch_Button_Save})
    form.RegisterControl(o);
  // Gives an index from 0 to n - 1 and needs n to be at least 1, which Lunch_Button_FindClick
  // ensures by returning early on an empty list. As a member it can be replaced.
  Random = [](int n) {
    // Seeded from the clock at each pick.
    std::mt19937 gen(std::uint32_t(QDateTime::currentMSecsSinceEpoch()));
    return std::uniform_int_distribution<int>(0, n - 1)(gen);
  };
  connect(Lunch_Button_Find, &QPushButton::clicked, this, [this] { Lunch_Button_FindClick(); });
  connect(Lunch_Button_Config, &QPushButton::clicked, this, [this] { Lunch_Button_ConfigClick(); });
  connect(Lunch_Button_Save, &QPushButton::clicked, this, [this] { Lunch_Button_SaveClick(); });
  connect(Lunch_Button_Close, &QPushButton::clicked, this, [this] { Lunch_Button_CloseClick(); });
  connect(Lunch_Button_X, &QPushButton::clicked, this, [this] { Lunch_Button_CloseClick(); });
}

TKavoLunch* TKavoLunch::Of(const TForm_KAVO& form) {
  return form.Lunch;
}

int TKavoLunch::Mode() const { return Lunch_Panel_Lunch->property("Tag").toInt(); }

// Changes the width only. At a ratio of 1.25 the widths 550 and 310 become 688 and 388.
void TKavoLunch::SetMode(int mode) {
  Lunch_Panel_Lunch->setProperty("Tag", mode);
  const int design = mode == 1 ? 550 : 310;
  Lunch_Panel_Lunch->resize(int(std::lround(design * f_.G_Resizer_Width_Ratio)), Lunch_Panel_Lunch->height());
}

void TKavoLunch::Lunch_Button_FindClick() {
  // Blank lines of the list are no places.
  const QStringList places = KavoLunchPlaces(Lunch_Memo_Lunch->toPlainText());
  if (places.isEmpty()) {
    Lunch_Panel_Where->clear();
    return;
  }
  // A replaced Random cannot lead outside the list: with five places, 7 becomes 4 and -1 becomes
  // 0. With no function set, the first place is taken.
  const int pick = std::clamp(Random ? Random(int(places.size())) : 0, 0, int(places.size()) - 1);
  const QString& text = places[pick];
  QFont font = Lunch_Panel_Where->font();
  // Worked out anew for each pick, so a short name after a long one returns to the larger size.
  font.setPointSize(KavoLunchFontSize(font.family(), text, Lunch_Panel_Where->width()));
  Lunch_Panel_Where->setFont(font);
  Lunch_Panel_Where->setText(text);
}

void TKavoLunch::Lunch_Button_ConfigClick() { SetMode(Mode() == 1 ? 0 : 1); }

void TKavoLunch::Lunch_Button_SaveClick() {
  if (TKavoIni* ini = f_.Ini()) {
    TKavoIni::Batch batch(*ini);
    // The keys are renumbered from 0, so the old section has to go first; otherwise cutting five
    // places to three would leave keys 3 and 4 behind.
    ini->EraseSection("Lunch");
    int key = 0;
    for (const QString& place : KavoLunchPlaces(Lunch_Memo_Lunch->toPlainText()))
      ini->WriteString("Lunch", QString::number(key++), place);
  }
  // Folds the editor away even if there was no ini to write to.
  SetMode(0);
}

// Only hides the panel; the mode, the last pick and unsaved text in the list are still there when
// it is shown again.
void TKavoLunch::Lunch_Button_CloseClick() { Lunch_Panel_Lunch->hide(); }
