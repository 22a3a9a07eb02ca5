// The world time-zone panel: a map with the 25 whole-hour zone buttons, the
// list of places with their offsets (TimeZone.kav, or a list made from the
// time-zone database), and the choice kept in [TimeZone] of KAVO.ini.
#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <array>

class QGroupBox;
class TForm_KAVO;

// The list made from the time-zone database: "  use map below", then one
// entry per zone city (the last part of the zone's name), sorted by name,
// each followed by its standard offset at `at` in hours ("-7", "+9.5",
// "+5.75", "0") ending in the same column.
QStringList KavoTimeZoneBuiltIn(const QDateTime& at);
// The items of a TimeZone.kav text: every line but the "==" comments and
// empty lines, trailing blanks removed.
QStringList KavoTimeZoneFileItems(const QString& text);
// The offset of a list item: the five characters that end its trimmed
// text, read as a decimal number; false when they are no number.
bool KavoTimeZoneItemOffset(const QString& item, double* hours);
// The world map picture of the panel.
QPixmap KavoWorldMap(const QSize& size);

class TKavoTimeZone : public QObject {
  Q_OBJECT
 public:
  explicit TKavoTimeZone(TForm_KAVO& form);
  static TKavoTimeZone* Of(const TForm_KAVO& form);

  QFrame* TZ_RzPanel_TimeZone;
  QLabel* TZ_Image_Map;
  QComboBox* TZ_RzComboBox_Cities;
  QPushButton* TZ_RzButton_Close;
  // s12 .. s01, s00, a01 .. a12: the offset of button i is i - 12.
  std::array<QRadioButton*, 25> TZ_RzRadioButton{};
  // The clock's panels, which the window's one-second timer fills in.
  QGroupBox *TZ_RzGroupBox_Local = nullptr, *TZ_RzGroupBox_Select = nullptr;
  QLabel *TZ_RzPanel_LocalTime = nullptr, *TZ_RzPanel_GMTTime = nullptr, *TZ_RzPanel_SelectTime = nullptr;
  QRadioButton* TZ_RzRadioButton_Tndm = nullptr;

  QString FileName() const;
  void TimeZone_File_Read();
  void UT_TimeZone_Read();
  void UT_TimeZone_Save();
  void TZ_RzRadioButtonClick(QRadioButton* button);
  void TZ_RzComboBox_CitiesChange();
  void TZ_RzButton_CloseClick();
  // The offset of the checked button, 100 when none is checked.
  int Selected() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void SetCitiesIndex(int index);
  void UncheckAll();
  TForm_KAVO& f_;
  bool setting_ = false;
};
