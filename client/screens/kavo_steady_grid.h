// A grid layout that a control's new text leaves as it is laid out when
// none of what its pass reads changed.
#pragma once

#include <QGridLayout>
#include <vector>

// Qt lays out a control's layout again for every new text of a label in it
// (a label's size hint may follow its text), and the layouts above it in
// turn, up to the page. This grid keeps what its last pass read (every
// item's hints, policies and place, its rows' and columns' stretches and
// minimums, its spacing and margins) and takes an invalidation that
// changes none of it as done: the pass would place every item where it is.
class TKavoSteadyGridLayout : public QGridLayout {
 public:
  using QGridLayout::QGridLayout;

  void invalidate() override;
  void setGeometry(const QRect& r) override;

 private:
  void Read(std::vector<int>& out) const;

  std::vector<int> laid_, now_;
  bool laid_valid_ = false;
};
