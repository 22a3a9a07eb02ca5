// The time-zone panel: the built-in list against the time-zone database,
// TimeZone.kav in its place, a place with a half-hour offset and a zone
// button each moving the GMT time by exactly their offset, and the choice
// kept in [TimeZone] across a restart.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QTimeZone>
#include <cmath>

#include "client/main/kavo_header.h"
#include "client/main/kavo_timezone.h"
#include "client/main/tests/kavo_env.h"
#include "client/platform/kavo_ini.h"

namespace {

TEST(TimeZone, TheBuiltInListAgreesWithTheDatabaseAndLinesUp) {
  const QDateTime at = QDateTime::currentDateTimeUtc();
  const QStringList l = KavoTimeZoneBuiltIn(at);
  ASSERT_GT(l.size(), 100);
  EXPECT_EQ(l[0], "  use map below");
  double dummy = 0;
  EXPECT_FALSE(KavoTimeZoneItemOffset(l[0], &dummy));
  QHash<QString, int> zone_secs;  // by city, every zone of that city name
  QHash<QString, QSet<int>> all;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
    const QString city = QString::fromLatin1(id).section('/', -1).replace('_', ' ');
    all[city] << QTimeZone(id).standardTimeOffset(at);
  }
  const int width = int(l[1].size());
  QString previous;
  bool half_seen = false, quarter_seen = false;
  for (int i = 1; i < l.size(); ++i) {
    EXPECT_EQ(l[i].size(), width) << l[i].toStdString();  // the offsets end in one column
    const QString name = l[i].left(width - 7).trimmed();
    EXPECT_LT(previous, name);  // sorted, each name once
    previous = name;
    double hours = 0;
    ASSERT_TRUE(KavoTimeZoneItemOffset(l[i], &hours)) << l[i].toStdString();
    EXPECT_TRUE(all.value(name).contains(int(std::lround(hours * 3600)))) << l[i].toStdString();
    half_seen |= std::fabs(hours - std::trunc(hours)) == 0.5;
    quarter_seen |= std::fabs(hours - std::trunc(hours)) == 0.75;
  }
  EXPECT_TRUE(half_seen);     // India, Adelaide ...
  EXPECT_TRUE(quarter_seen);  // Kathmandu
  // Offset fields as the shipped lists write them.
  for (auto [item, want] : std::vector<std::pair<QString, double>>{
           {"Acapulco                -7", -7}, {"Adelaide              +9.5", 9.5}, {"AHST    -10", -10},
           {"Afghanistan  +4.5", 4.5}, {"Kathmandu  +5.75", 5.75}}) {
    double h = 0;
    EXPECT_TRUE(KavoTimeZoneItemOffset(item, &h)) << item.toStdString();
    EXPECT_EQ(h, want);
  }
  EXPECT_FALSE(KavoTimeZoneItemOffset("   ", &dummy));
  EXPECT_FALSE(KavoTimeZoneItemOffset("Nowhere", &dummy));
}

TEST(TimeZone, PlacesAndZoneButtonsMoveGmtByTheirOffsetAndTheChoiceSurvivesARestart) {
  KavoHome home;
  auto f = StartKavo();
  auto* tz = TKavoTimeZone::Of(*f);
  ASSERT_TRUE(tz);
  // TimeZone.kav beside the program replaces the list; "==" lines are skipped.
  const QString exe = home.Path("exe/");
  f->Folders.Exe = exe;
  KavoHome::Write(exe + "TimeZone.kav", "== places\r\n  use map below\r\nAdelaide              +9.5   \r\n"
                                        "==Comment  +3\r\nNewfoundland          -3.5\r\nBerlin                  +1\r\n"
                                        "      \r\n");
  tz->TimeZone_File_Read();
  QComboBox* cities = tz->TZ_RzComboBox_Cities;
  ASSERT_EQ(cities->count(), 5);
  EXPECT_EQ(cities->itemText(1), "Adelaide              +9.5");
  EXPECT_EQ(cities->itemText(4), "");  // a line of blanks: an empty item without offset
  EXPECT_EQ(cities->currentIndex(), 0);
  // The clock shows GMT moved by the zone.
  auto selected = [&] {
    f->Main_Timer_1_secondTimer(f->Main_Timer_1_second);
    const QDateTime gmt = QDateTime::fromString(f->C<QLabel>("TZ_RzPanel_GMTTime")->text(), "yyyy/MM/dd hh:mm:ss");
    const QDateTime sel = QDateTime::fromString(f->C<QLabel>("TZ_RzPanel_SelectTime")->text(), "yyyy/MM/dd hh:mm:ss");
    return gmt.secsTo(sel);
  };
  // A place with a half hour: all buttons unchecked.
  tz->TZ_RzRadioButton[12 + 5]->click();
  cities->setCurrentIndex(2);  // Newfoundland
  EXPECT_EQ(f->G_TZ_Offset, -3);
  EXPECT_TRUE(f->G_TZ_Half);
  EXPECT_EQ(tz->Selected(), 100);
  EXPECT_EQ(selected(), -(3 * 3600 + 1800));
  EXPECT_EQ(f->C<QGroupBox>("TZ_RzGroupBox_Select")->title(), "Time in selected TimeZone (-3:30)");
  // A whole-hour button: the list back to "use map below".
  tz->TZ_RzRadioButton[12 - 3]->click();  // s03
  EXPECT_EQ(f->G_TZ_Offset, -3);
  EXPECT_FALSE(f->G_TZ_Half);
  EXPECT_EQ(cities->currentIndex(), 0);
  EXPECT_EQ(selected(), -3 * 3600);
  EXPECT_EQ(tz->TZ_RzRadioButton[9]->objectName(), "TZ_RzRadioButton_s03");
  cities->setCurrentIndex(1);  // Adelaide
  EXPECT_EQ(selected(), 9 * 3600 + 1800);
  // "X" writes [TimeZone]; the next start restores the place.
  tz->TZ_RzButton_CloseClick();
  EXPECT_EQ(f->Ini()->ReadString("TimeZone", "List Index"), "1");
  EXPECT_EQ(f->Ini()->ReadString("TimeZone", "Selected"), "100");
  f.reset();
  f = StartKavo();
  tz = TKavoTimeZone::Of(*f);
  // The list at this start is the built-in one: index 1 is its first place.
  double hours = 0;
  ASSERT_TRUE(KavoTimeZoneItemOffset(tz->TZ_RzComboBox_Cities->itemText(1), &hours));
  EXPECT_EQ(tz->TZ_RzComboBox_Cities->currentIndex(), 1);
  EXPECT_EQ(f->G_TZ_Offset, int(std::trunc(hours)));
  // A saved zone button with the list at item 0; a list index beyond the list selects nothing.
  f->Ini()->WriteInteger("TimeZone", "Selected", 5);
  f->Ini()->WriteInteger("TimeZone", "List Index", 0);
  tz->UT_TimeZone_Read();
  EXPECT_TRUE(tz->TZ_RzRadioButton[17]->isChecked());
  EXPECT_EQ(f->G_TZ_Offset, 5);
  EXPECT_EQ(tz->TZ_RzComboBox_Cities->currentIndex(), 0);
  f->Ini()->WriteInteger("TimeZone", "Selected", 100);
  f->Ini()->EraseKey("TimeZone", "List Index");
  tz->TZ_RzRadioButton[17]->click();
  f->Ini()->WriteInteger("TimeZone", "List Index", 100000);
  tz->UT_TimeZone_Read();
  EXPECT_EQ(tz->TZ_RzComboBox_Cities->currentIndex(), -1);
  EXPECT_EQ(tz->Selected(), 100);
  EXPECT_EQ(f->G_TZ_Offset, 5);  // the zone as it was
  // The time panel toggles the zone panel and closes the calendar.
  auto* h = TKavoHeaderAids::Of(*f);
  h->Main_Panel_DateClick();
  h->Main_Panel_TimeClick();
  QWidget* calendar = f->C("Main_Panel_Calendar");
  EXPECT_FALSE(calendar->isVisibleTo(calendar->parentWidget()));
  EXPECT_TRUE(tz->TZ_RzPanel_TimeZone->isVisibleTo(tz->TZ_RzPanel_TimeZone->parentWidget()));
  h->Main_Panel_DateClick();  // the calendar opens, the zone panel closes
  EXPECT_FALSE(tz->TZ_RzPanel_TimeZone->isVisibleTo(tz->TZ_RzPanel_TimeZone->parentWidget()));
  EXPECT_TRUE(calendar->isVisibleTo(calendar->parentWidget()));
}

}  // namespace
