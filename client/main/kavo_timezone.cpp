// The world time-zone panel.
#include "client/main/kavo_timezone.h"

#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <map>

#include "client/main/kavo_form.h"

// Lets the user pick a time zone from hour buttons on a drawn map or from a list of cities, and
// puts the choice into the form's G_TZ_Offset and G_TZ_Half. The list starts from Qt's zone
// database and can be replaced by the lines of a file. A button press moves the list to item 0,
// and a city with a readable offset unchecks the buttons. While setting_ is true the list's change
// signal is ignored. TimeZone_File_Read has to run before UT_TimeZone_Read, because the saved list
// index is a position in whichever list is loaded.
QStringList KavoTimeZoneBuiltIn(const QDateTime& at) {
  std::map<QString, QString> places;  // by name, the first zone of a name
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
    const QString name = QString::fromLatin1(id);
    // Ids without a slash, and the Etc and SystemV groups, name no city, so they stay out of the
    // list.
    if (!name.contains('/') || name.startsWith("Etc/") || name.startsWith("SystemV/")) continue;
    // The last part of the id becomes the label, so "America/New_York" is listed as "New York". A
    // later id that ends in the same city is dropped by the count check below.
    QString city = name.section('/', -1).replace('_', ' ');
    if (city.isEmpty() || places.count(city)) continue;
    QTimeZone z(id);
    if (!z.isValid()) continue;
    const int secs = z.standardTimeOffset(at);
    QString off;
    // Whole hours print as an integer, -25200 s giving "-7". Other offsets print without a sign,
    // lose their trailing zeros and then get the sign back: 34200 s goes "9.50", "9.5", "+9.5".
    if (secs % 3600 == 0) {
      off = QString::number(secs / 3600);
    } else {
      off = QString::number(std::fabs(secs / 3600.0), 'f', 2);
      while (off.endsWith('0')) off.chop(1);
      off.prepend(secs < 0 ? '-' : '+');
    }
    // Whole positive hours have no sign yet, while the fractional branch has already added one.
    // Zero stays "0".
    if (secs > 0 && !off.startsWith('+')) off.prepend('+');
    places.emplace(city, off);
  }
  // The longest city sets the pad width, so that the offsets end in one column.
  // KavoTimeZoneItemOffset relies on the offset being at the end of the item.
  int width = 0;
  for (const auto& [city, off] : places) width = std::max(width, int(city.size()));
  // Item 0 carries no offset. KavoTimeZoneItemOffset refuses it, and so choosing it leaves the map
  // button's zone in force.
  QStringList list{"  use map below"};
  for (const auto& [city, off] : places) list << city.leftJustified(width) + off.rightJustified(7);
  return list;
}

QStringList KavoTimeZoneFileItems(const QString& text) {
  QStringList items;
  for (QString line : text.split('\n')) {
    // Splitting at '\n' leaves the '\r' of a CRLF file on the line. It has to go before the empty
    // test, or a blank line would count as an item.
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith("==") || line.isEmpty()) continue;
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    items << line;
  }
  return items;
}

bool KavoTimeZoneItemOffset(const QString& item, double* hours) {
  // The length is that of the trimmed text, so trailing blanks do not shift the field. For an item
  // ending in "    -7" the field is "   -7", which trims to "-7". An item shorter than five
  // characters is read from its start.
  const int n = int(item.trimmed().size());
  // The five characters from position n - 4 (counting from 1) of the item.
  const QString field = item.mid(std::max(0, n - 5), 5).trimmed();
  bool ok = false;
  const double v = field.toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) >= 24) return false;
  *hours = v;
  return true;
}

QPixmap KavoWorldMap(const QSize& size) {
  // Longitude and latitude map linearly to x and y. In a 638 by 300 picture longitude 0, latitude
  // 0 lands at (319, 150), and longitude -180, latitude 90 at the top left corner.
  QPixmap pm(size);
  pm.fill(QColor(150, 190, 230));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = size.width(), h = size.height();
  // Longitude, latitude to the picture.
  auto at = [&](double lon, double lat) { return QPointF((lon + 180) / 360 * w, (90 - lat) / 180 * h); };
  // Fills one closed outline given as longitude and latitude pairs. Later calls paint over earlier
  // ones, so the dark areas have to follow the green continents they lie on.
  auto land = [&](std::initializer_list<std::pair<double, double>> pts, const QColor& c) {
    QPainterPath path;
    bool first = true;
    for (auto [lon, lat] : pts) {
      if (first) path.moveTo(at(lon, lat));
      else path.lineTo(at(lon, lat));
      first = false;
    }
    path.closeSubpath();
    p.fillPath(path, c);
  };
  const QColor green(150, 200, 120), dark(110, 110, 110);
  land({{-165, 65}, {-140, 70}, {-95, 72}, {-60, 60}, {-55, 50}, {-80, 25}, {-97, 18}, {-85, 10}, {-105, 22},
        {-125, 40}, {-130, 55}, {-165, 60}}, green);                                     // North America
  land({{-80, 10}, {-50, 0}, {-35, -7}, {-40, -22}, {-65, -55}, {-75, -45}, {-80, -5}}, green);  // South America
  land({{-10, 36}, {-10, 55}, {10, 60}, {30, 70}, {40, 65}, {40, 45}, {25, 35}}, green);         // Europe
  land({{-17, 15}, {-5, 35}, {30, 32}, {50, 12}, {40, -15}, {20, -35}, {10, -5}}, green);        // Africa
  land({{40, 45}, {40, 70}, {100, 78}, {180, 68}, {140, 40}, {120, 20}, {105, 10}, {90, 22}, {75, 8}, {60, 25},
        {50, 30}}, green);                                                               // Asia
  land({{113, -22}, {130, -12}, {145, -15}, {153, -28}, {145, -38}, {115, -34}}, green);  // Australia
  land({{-55, 60}, {-20, 65}, {-40, 83}, {-60, 80}}, green);                             // Greenland
  // The places that add 30 minutes.
  land({{68, 24}, {88, 22}, {80, 8}, {73, 18}}, dark);                    // India
  land({{44, 38}, {61, 36}, {61, 25}, {50, 27}}, dark);                   // Iran
  land({{61, 36}, {72, 37}, {70, 30}, {61, 30}}, dark);                   // Afghanistan
  land({{129, -12}, {138, -12}, {141, -26}, {129, -26}}, dark);           // Central Australia
  land({{-59, 47}, {-53, 52}, {-52, 47}}, dark);                          // Newfoundland
  // The zone bands.
  p.setPen(QPen(QColor(80, 80, 120, 120), 1));
  // The lines stand halfway between the 15 degree meridians, from -172.5 for k = -12 to 172.5 for
  // k = 11. At k = 12 the line would be at 187.5, beyond the right edge, so it is not drawn.
  for (int k = -12; k <= 12; ++k) {
    const double x = (k * 15 + 7.5 + 180) / 360 * w;
    if (k < 12) p.drawLine(QPointF(x, 0), QPointF(x, h));
  }
  return pm;
}

TKavoTimeZone::TKavoTimeZone(TForm_KAVO& form) : QObject(&form), f_(form) {
  setObjectName("KavoTimeZone");
  form.TimeZone = this;
  QWidget* host = form.centralWidget() ? form.centralWidget() : &form;
  // deleteLater leaves the old control alive until control returns to the event loop. The new
  // frame takes over its object name at once.
  if (QObject* old = form.FindControl("TZ_RzPanel_TimeZone")) old->deleteLater();
  TZ_RzPanel_TimeZone = new QFrame(host);
  TZ_RzPanel_TimeZone->setObjectName("TZ_RzPanel_TimeZone");
  TZ_RzPanel_TimeZone->setFrameShape(QFrame::Box);
  TZ_RzPanel_TimeZone->setAutoFillBackground(true);
  TZ_RzPanel_TimeZone->setToolTip("Timezone map");
  TZ_RzPanel_TimeZone->setGeometry(150, 60, 646, 420);
  auto* caption = new QLabel(" World TimeZone Map                     ", TZ_RzPanel_TimeZone);
  caption->setObjectName("TZ_Label_Caption");
  caption->setGeometry(4, 4, 400, 20);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  TZ_RzButton_Close = new QPushButton("X", TZ_RzPanel_TimeZone);
  TZ_RzButton_Close->setObjectName("TZ_RzButton_Close");
  TZ_RzButton_Close->setGeometry(618, 4, 22, 22);
  QList<QObject*> named{TZ_RzPanel_TimeZone, TZ_RzButton_Close};

  TZ_Image_Map = form.C<QLabel>("TZ_Image_Map");
  if (!TZ_Image_Map) TZ_Image_Map = new QLabel;
  // setParent hides a widget, which is why show() follows for the controls moved into the panel.
  // They still appear only together with the panel, which is hidden at the end of this
  // constructor.
  TZ_Image_Map->setParent(TZ_RzPanel_TimeZone);
  TZ_Image_Map->setGeometry(4, 28, 638, 300);
  // The map is drawn when the panel first shows (or is painted hidden, a
  // picture of it): until then the closed panel keeps no picture.
  TZ_Image_Map->installEventFilter(this);
  TZ_Image_Map->setScaledContents(true);
  TZ_Image_Map->show();
  for (int i = 0; i < 25; ++i) {
    const int off = i - 12;
    // The sign letter and two digits form the name: -7 gives "TZ_RzRadioButton_s07" and 3 gives
    // "TZ_RzRadioButton_a03". Zero uses s00. TZ_RzRadioButtonClick reads the offset back out of
    // this name, so the format has to stay the same in both places.
    const QString name = QString("TZ_RzRadioButton_") + (off < 0 ? "s" : "a") +
                         QString::number(std::abs(off)).rightJustified(2, '0');
    QRadioButton* r = form.C<QRadioButton>(off == 0 ? QString("TZ_RzRadioButton_s00") : name);
    if (!r) continue;
    r->setParent(TZ_Image_Map);
    r->setText(QString());
    // Auto-exclusive buttons under one parent cannot all be unchecked, which UncheckAll needs when
    // a city is chosen. TZ_RzRadioButtonClick keeps the buttons exclusive instead.
    r->setAutoExclusive(false);
    r->setToolTip("Select Timezone to display time in that zone");
    // The 25 buttons spread evenly over the 638 pixel map: x is 4 for i = 0, 311 for i = 12 and
    // 618 for i = 24, where the 18 pixel button ends at 636.
    r->setGeometry(int(std::lround(4 + i * (638 - 24) / 24.0)), 278, 18, 18);
    r->show();
    connect(r, &QRadioButton::clicked, this, [this, r] { TZ_RzRadioButtonClick(r); });
    TZ_RzRadioButton[size_t(i)] = r;
  }
  if (auto* a00 = form.C<QRadioButton>("TZ_RzRadioButton_a00")) a00->hide();
  TZ_RzComboBox_Cities = form.C<QComboBox>("TZ_RzComboBox_Cities");
  if (!TZ_RzComboBox_Cities) TZ_RzComboBox_Cities = new QComboBox;
  TZ_RzComboBox_Cities->setParent(TZ_RzPanel_TimeZone);
  TZ_RzComboBox_Cities->setEditable(false);
  TZ_RzComboBox_Cities->setGeometry(4, 334, 300, 22);
  TZ_RzComboBox_Cities->setToolTip("Select City/Country");
  // A fixed-pitch font is needed for the space-padded offsets to line up.
  TZ_RzComboBox_Cities->setFont(QFont("Courier New", 8));
  TZ_RzComboBox_Cities->show();
  // The list is filled before the signal is connected, so building the panel does not change the
  // form's zone.
  TZ_RzComboBox_Cities->addItems(KavoTimeZoneBuiltIn(QDateTime::currentDateTimeUtc()));
  TZ_RzComboBox_Cities->setCurrentIndex(0);
  connect(TZ_RzComboBox_Cities, &QComboBox::currentIndexChanged, this, [this] {
    if (!setting_) TZ_RzComboBox_CitiesChange();
  });
  // The clock's panels: the base time, GMT and the selected zone.
  TZ_RzGroupBox_Local = form.C<QGroupBox>("TZ_RzGroupBox_Local");
  TZ_RzPanel_LocalTime = form.C<QLabel>("TZ_RzPanel_LocalTime");
  TZ_RzPanel_GMTTime = form.C<QLabel>("TZ_RzPanel_GMTTime");
  TZ_RzRadioButton_Tndm = form.C<QRadioButton>("TZ_RzRadioButton_Tndm");
  if (QGroupBox* g = TZ_RzGroupBox_Local) {
    g->setParent(TZ_RzPanel_TimeZone);
    g->setGeometry(310, 330, 200, 86);
    g->show();
    int y = 18;
    // y moves down just for the labels that exist, so a missing one leaves no gap above the Tandem
    // button.
    for (QLabel* p : {TZ_RzPanel_LocalTime, TZ_RzPanel_GMTTime})
      if (p) {
        p->setParent(g);
        p->setGeometry(6, y, 188, 20);
        p->show();
        y += 22;
      }
    if (QRadioButton* t = TZ_RzRadioButton_Tndm) {
      t->setParent(g);
      t->setAutoExclusive(false);
      t->setText("Tandem Time");
      t->setGeometry(6, y, 188, 20);
      t->show();
    }
  }
  TZ_RzGroupBox_Select = form.C<QGroupBox>("TZ_RzGroupBox_Select");
  TZ_RzPanel_SelectTime = form.C<QLabel>("TZ_RzPanel_SelectTime");
  if (QGroupBox* g = TZ_RzGroupBox_Select) {
    g->setParent(TZ_RzPanel_TimeZone);
    g->setGeometry(4, 360, 300, 56);
    g->show();
    if (QLabel* p = TZ_RzPanel_SelectTime) {
      p->setParent(g);
      p->setGeometry(6, 20, 288, 24);
      p->show();
    }
  }
  TZ_RzPanel_TimeZone->hide();
  for (QObject* o : named) form.RegisterControl(o);
  connect(TZ_RzButton_Close, &QPushButton::clicked, this, [this] { TZ_RzButton_CloseClick(); });
}

bool TKavoTimeZone::eventFilter(QObject* o, QEvent* e) {
  // Runs once in practice: after setPixmap the label's picture is no longer null. On a Paint event
  // the picture is set before the label handles the event, so that same paint already shows it.
  // The event is passed on, not consumed.
  if (o == TZ_Image_Map && (e->type() == QEvent::Show || e->type() == QEvent::Paint) &&
      TZ_Image_Map->pixmap().isNull())
    TZ_Image_Map->setPixmap(KavoWorldMap(QSize(638, 300)));
  return QObject::eventFilter(o, e);
}

TKavoTimeZone* TKavoTimeZone::Of(const TForm_KAVO& form) {
  return form.TimeZone;
}

QString TKavoTimeZone::FileName() const { return KavoWithSlash(f_.Folders.Exe) + "TimeZone.kav"; }

void TKavoTimeZone::TimeZone_File_Read() {
  QFile file(FileName());
  // Without a readable file the list built in the constructor stays.
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
  // clear and addItems move the current index, and without this flag each move would count as a
  // choice and change the form's zone.
  setting_ = true;
  TZ_RzComboBox_Cities->clear();
  TZ_RzComboBox_Cities->addItems(KavoTimeZoneFileItems(QString::fromLatin1(file.readAll())));
  // A file with no usable lines leaves an empty list and index -1.
  TZ_RzComboBox_Cities->setCurrentIndex(TZ_RzComboBox_Cities->count() > 0 ? 0 : -1);
  setting_ = false;
}

void TKavoTimeZone::SetCitiesIndex(int index) {
  setting_ = true;
  // An index outside the list, such as one saved with a longer list, becomes -1, meaning nothing
  // chosen. As the handler is held off here, a caller that wants the zone applied has to call
  // TZ_RzComboBox_CitiesChange itself.
  TZ_RzComboBox_Cities->setCurrentIndex(index >= 0 && index < TZ_RzComboBox_Cities->count() ? index : -1);
  setting_ = false;
}

void TKavoTimeZone::UncheckAll() {
  for (QRadioButton* r : TZ_RzRadioButton)
    if (r) r->setChecked(false);
}

int TKavoTimeZone::Selected() const {
  for (int i = 0; i < 25; ++i)
    if (TZ_RzRadioButton[size_t(i)] && TZ_RzRadioButton[size_t(i)]->isChecked()) return i - 12;
  return 100;
}

void TKavoTimeZone::TZ_RzRadioButtonClick(QRadioButton* button) {
  if (!button) return;
  const QString n = button->objectName();
  bool ok = false;
  // The last two characters of the name are the hours and the one before them is the sign: "s07"
  // gives -7, "a03" gives 3 and "s00" gives 0.
  const int hours = n.right(2).toInt(&ok);
  if (!ok) return;
  // Checking the pressed button again matters too: without auto-exclusion a second click on it
  // would have switched it off.
  for (QRadioButton* r : TZ_RzRadioButton)
    if (r) r->setChecked(r == button);
  f_.G_TZ_Offset = n.at(n.size() - 3) == 's' ? -hours : hours;
  f_.G_TZ_Half = false;
  // Moves the list off any city, so that the saved index does not bring that city back at the next
  // start.
  SetCitiesIndex(0);
}

void TKavoTimeZone::TZ_RzComboBox_CitiesChange() {
  const int index = TZ_RzComboBox_Cities->currentIndex();
  if (index < 0) return;  // nothing chosen: the zone stays
  double hours = 0;
  // An item without an offset returns before UncheckAll, so the map button and its zone stay as
  // they are.
  if (!KavoTimeZoneItemOffset(TZ_RzComboBox_Cities->itemText(index), &hours)) return;
  // The offset is cut toward zero and a remaining fraction just sets the flag: 9.5 stores 9 and
  // true, -3.5 stores -3 and true.
  f_.G_TZ_Offset = int(std::trunc(hours));
  f_.G_TZ_Half = hours != std::trunc(hours);
  UncheckAll();
  if (index == 0 && TZ_RzRadioButton[12]) TZ_RzRadioButton[12]->setChecked(true);
}

void TKavoTimeZone::UT_TimeZone_Read() {
  TKavoIni* ini = f_.Ini();
  if (!ini) return;
  const int s = ini->ReadInteger("TimeZone", "Selected", 100);
  // The saved button comes first, since pressing it also moves the list to item 0. The saved list
  // index is then put in place over that.
  if (s >= -12 && s <= 12)
    TZ_RzRadioButtonClick(TZ_RzRadioButton[size_t(s + 12)]);
  else
    UncheckAll();
  SetCitiesIndex(ini->ReadInteger("TimeZone", "List Index", s));
  // SetCitiesIndex suppresses the signal, so the city is applied by hand. With -7 saved and item 0
  // reading "use map below", this call finds no number and -7 stays. With a saved city, its offset
  // replaces whatever was there.
  TZ_RzComboBox_CitiesChange();
}

void TKavoTimeZone::UT_TimeZone_Save() {
  TKavoIni* ini = f_.Ini();
  if (!ini) return;
  // The batch object lives to the end of the method and so spans both writes.
  TKavoIni::Batch batch(*ini);
  ini->WriteInteger("TimeZone", "List Index", TZ_RzComboBox_Cities->currentIndex());
  // Writes 100 when a city is chosen. That lies outside -12 to 12, so the next read presses no
  // button.
  ini->WriteInteger("TimeZone", "Selected", Selected());
}

void TKavoTimeZone::TZ_RzButton_CloseClick() {
  TZ_RzPanel_TimeZone->hide();
  UT_TimeZone_Save();
}
