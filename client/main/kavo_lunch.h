// The lunch finder panel of the main window: a list of places kept in
// [Lunch] of KAVO.ini and a random pick of one of them.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

class TForm_KAVO;

// The places of the list: its lines trimmed, empty ones left out.
QStringList KavoLunchPlaces(const QString& list);
// The point size a text is shown in on a panel of that width: 12, one point
// less while the bold text is wider than the width less 2; never below 4.
int KavoLunchFontSize(const QString& face, const QString& text, int width);

class TKavoLunch : public QObject {
  Q_OBJECT
 public:
  explicit TKavoLunch(TForm_KAVO& form);
  static TKavoLunch* Of(const TForm_KAVO& form);

  QFrame* Lunch_Panel_Lunch;
  QLabel* Lunch_Panel_Where;
  QPlainTextEdit* Lunch_Memo_Lunch;
  QPushButton *Lunch_Button_Find, *Lunch_Button_Config, *Lunch_Button_Save, *Lunch_Button_Close, *Lunch_Button_X;

  void Lunch_Button_FindClick();
  void Lunch_Button_ConfigClick();
  void Lunch_Button_SaveClick();
  void Lunch_Button_CloseClick();
  // 0: narrow (the result only), 1: wide (the list editor too).
  int Mode() const;
  void SetMode(int mode);
  // A uniform pick of 0 .. n - 1 (tests put their own in).
  std::function<int(int n)> Random;

 private:
  TForm_KAVO& f_;
};
