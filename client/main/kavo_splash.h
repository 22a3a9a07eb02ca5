// The splash window shown while the client starts.
#pragma once

#include <QLabel>
#include <QWidget>

// Shows a frameless splash window of 360 by 120 with one centred line of text; Label() gives
// access to that text, and the window owns the label as its Qt parent.
class TForm_Splash : public QWidget {
 public:
  TForm_Splash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("Form_Splash");
    resize(360, 120);
    label_ = new QLabel(this);
    label_->setObjectName("Splash_Label");
    label_->setGeometry(10, 40, 340, 40);
    label_->setAlignment(Qt::AlignCenter);
    label_->setText("KAVO is now initializing");
  }
  QLabel* Label() const { return label_; }

 private:
  QLabel* label_;
};
