// Proportional form resizer: records every registered control's bounds and
// font size at a reference size of its owner and, on each resize, sets each
// control's bounds by the owner's height and width ratios (and, when asked,
// its font size by the height ratio). The ratios of the last resize are shared
// so that controls created later are placed with them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class EResizerException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ratios and font delta of the last ResizeAll (0 until the first).
extern double ResizeHeightRatio;
extern double ResizeWidthRatio;
extern int ResizeFontDelta;

class TFormResizer_KAVO;

class TSingleResizer {
 public:
  TSingleResizer(QWidget* control, QWidget* ref, bool resizeFonts, int minFont, int maxFont);
  void Resize(double H, double W, double hr, double wr);

  QPointer<QWidget> Control;
  QPointer<QWidget> RefControl;
  int RefHeight = 1, RefWidth = 1;
  int OrigLeft = 0, OrigTop = 0, OrigWidth = 0, OrigHeight = 0;
  bool HasFont = true;
  int OrigFontSize = 0;
  bool ResizeFonts = false;
  int MinFontSize = 8, MaxFontSize = 15;
};

class TFormResizer_KAVO : public QObject {
 public:
  explicit TFormResizer_KAVO(QObject* owner);
  ~TFormResizer_KAVO() override;

  bool ResizeFonts = false;
  int MinFontSize = 8;
  int MaxFontSize = 15;
  bool EnforceMinSize = false;
  std::function<void(TFormResizer_KAVO*, QWidget* comp, double hr, double wr)> OnPostResize;
  int FormDesignHeight = 1, FormDesignWidth = 1;
  bool FormInitialized = false;

  virtual void PostResize(QWidget* control, double hr, double wr);
  virtual void InitializeControl(QWidget* control);
  virtual void InitializeForm();
  virtual void ResizeAll(int fontDelta);

  const std::vector<std::unique_ptr<TSingleResizer>>& Entries() const { return list_; }
  // A control that may be registered: its Tag has no bit 18.
  static bool Registrable(const QWidget* w);

 private:
  QWidget* Owner() const { return owner_; }
  TSingleResizer* Add(QWidget* control, QWidget* ref);
  void WalkFrame(QWidget* frame, int depth, bool resizeNow);
  void FrameResize(QWidget* control);

  // Controls a walked frame builds later (its panels' contents), placed by
  // this resizer's last ratios as if they had been registered with the frame.
  void AddBuilt(QWidget* frame, const std::vector<QWidget*>& controls);

  QWidget* owner_;
  std::vector<std::unique_ptr<TSingleResizer>> list_;
  bool resized_ = false;
  double last_hr_ = 1.0, last_wr_ = 1.0;
};
