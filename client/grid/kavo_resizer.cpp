// Proportional form resizer.
#include "client/grid/kavo_resizer.h"

#include <QAbstractSpinBox>
#include <QComboBox>

#include <QApplication>
#include <QLayout>

#include "client/grid/kavo_frame.h"

double ResizeHeightRatio = 0;
double ResizeWidthRatio = 0;
int ResizeFontDelta = 0;

namespace {
bool BitSet(int v, int b) { return (v >> b) & 1; }
// Whether a layout (or one nested in it) manages the widget.
bool LaysOut(const QLayout* l, const QWidget* w) {
  if (!l) return false;
  for (int i = 0; i < l->count(); ++i) {
    QLayoutItem* it = l->itemAt(i);
    if (it->widget() == w) return true;
    if (LaysOut(it->layout(), w)) return true;
  }
  return false;
}
}  // namespace

TSingleResizer::TSingleResizer(QWidget* control, QWidget* ref, bool resizeFonts, int minFont, int maxFont)
    : Control(control), RefControl(ref), ResizeFonts(resizeFonts), MinFontSize(minFont), MaxFontSize(maxFont) {
  if (!control) throw EResizerException("TSingleResizer created without a component link");
  if (!ref) throw EResizerException("TSingleResizer created without a parent form link");
  RefHeight = std::max(1, ref->height());
  RefWidth = std::max(1, ref->width());
  QRect g = control->geometry();
  OrigLeft = g.x();
  OrigTop = g.y();
  OrigWidth = g.width();
  OrigHeight = g.height();
  HasFont = true;  // every widget has a font
  OrigFontSize = control->font().pointSize();
}

void TSingleResizer::Resize(double H, double W, double hr, double wr) {
  QWidget* c = Control.data();
  if (!c) return;
  // A control laid out by its parent's layout is left to it.
  if (c->parentWidget() && LaysOut(c->parentWidget()->layout(), c)) return;
  bool keepFont = BitSet(KavoTag(c), kTagKeepFont);
  if (KavoRound(H) == RefHeight && KavoRound(W) == RefWidth) {
    c->setGeometry(OrigLeft, OrigTop, OrigWidth, OrigHeight);
    if (HasFont && ResizeFonts && !keepFont && OrigFontSize > 0) {
      QFont f = c->font();
      f.setPointSize(std::max(1, OrigFontSize + ResizeFontDelta));
      c->setFont(f);
    }
    return;
  }
  int h = KavoRound(OrigHeight * hr), t = KavoRound(OrigTop * hr);
  int w = KavoRound(OrigWidth * wr), l = KavoRound(OrigLeft * wr);
  if (HasFont && ResizeFonts && !keepFont && OrigFontSize > 0 && !dynamic_cast<TKavoGrid*>(c)) {
    int s = KavoRound(hr * (OrigFontSize + ResizeFontDelta));
    if (s > MaxFontSize) s = MaxFontSize;
    if (s < MinFontSize) s = MinFontSize;
    QFont f = c->font();
    f.setPointSize(std::max(1, s));
    c->setFont(f);
  }
  c->setGeometry(l, t, w, h);
}

TFormResizer_KAVO::TFormResizer_KAVO(QObject* owner) : QObject(owner) {
  if (!owner) throw EResizerException("TFormResizer_KAVO created without an owner");
  owner_ = qobject_cast<QWidget*>(owner);
  if (!owner_) throw EResizerException("TFormResizer_KAVO owner must be a panel or form");
}

TFormResizer_KAVO::~TFormResizer_KAVO() = default;

bool TFormResizer_KAVO::Registrable(const QWidget* w) {
  if (!w || BitSet(KavoTag(w), kTagNoResize)) return false;
  // A spin box's or combo box's edit is its own part, placed by it: scaled
  // once more on its own it grew past the box and over the arrows.
  const QWidget* p = w->parentWidget();
  return !(qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p));
}

TSingleResizer* TFormResizer_KAVO::Add(QWidget* control, QWidget* ref) {
  // A control destroyed while registered is skipped from then on: its
  // pointer clears itself (a connection per control to say so would cost
  // the window a few megabytes).
  list_.push_back(std::make_unique<TSingleResizer>(control, ref, ResizeFonts, MinFontSize, MaxFontSize));
  return list_.back().get();
}

void TFormResizer_KAVO::PostResize(QWidget* control, double hr, double wr) {
  if (OnPostResize) OnPostResize(this, control, hr, wr);
}

namespace {
// The controls a grid frame owns; other widgets own their child widgets.
std::vector<QWidget*> OwnedBy(QWidget* w) {
  if (auto* f = dynamic_cast<TFrKavoGrid*>(w)) return f->OwnedControls();
  std::vector<QWidget*> v;
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) v.push_back(c);
  return v;
}
bool IsFrame(QWidget* w) { return dynamic_cast<TFrKavoGrid*>(w) != nullptr; }
// Whether a frame owns this control (it is then registered through its frame).
bool OwnedByAFrame(QWidget* w, const std::vector<TFrKavoGrid*>& frames) {
  for (TFrKavoGrid* f : frames)
    for (QWidget* c : f->OwnedControls())
      if (c == w) return true;
  return false;
}
}  // namespace

void TFormResizer_KAVO::WalkFrame(QWidget* frame, int depth, bool resizeNow) {
  if (auto* f = dynamic_cast<TFrKavoGrid*>(frame)) {
    QPointer<TFormResizer_KAVO> self(this);
    f->OnControlsBuilt = [self, frame, before = f->OnControlsBuilt](TFrKavoGrid* g, const std::vector<QWidget*>& built) {
      if (before) before(g, built);
      if (self) self->AddBuilt(frame, built);
    };
  }
  for (QWidget* c : OwnedBy(frame)) {
    if (!Registrable(c)) continue;
    TSingleResizer* e = Add(c, frame);
    if (resizeNow) {
      e->Resize(FormDesignHeight, FormDesignWidth, ResizeHeightRatio, ResizeWidthRatio);
      PostResize(c, ResizeHeightRatio, ResizeWidthRatio);
    }
    if (IsFrame(c) && depth > 1) WalkFrame(c, depth - 1, resizeNow);
  }
}

void TFormResizer_KAVO::AddBuilt(QWidget* frame, const std::vector<QWidget*>& controls) {
  for (QWidget* c : controls) {
    if (!Registrable(c)) continue;
    TSingleResizer* e = Add(c, frame);
    if (!resized_) continue;
    e->Resize(owner_->height(), owner_->width(), last_hr_, last_wr_);
    PostResize(c, last_hr_, last_wr_);
  }
}

void TFormResizer_KAVO::InitializeForm() {
  if (FormInitialized) return;
  FormInitialized = true;
  FormDesignHeight = std::max(1, owner_->height());
  FormDesignWidth = std::max(1, owner_->width());
  // Every control on the form (at any depth) except those a frame owns, which
  // are registered through the frame.
  QList<QWidget*> all = owner_->findChildren<QWidget*>();
  std::vector<TFrKavoGrid*> frames;
  for (QWidget* w : all)
    if (auto* f = dynamic_cast<TFrKavoGrid*>(w)) frames.push_back(f);
  for (QWidget* w : all) {
    if (w->isWindow() || !Registrable(w) || OwnedByAFrame(w, frames)) continue;
    bool insideFrame = false;
    for (QWidget* p = w->parentWidget(); p && p != owner_; p = p->parentWidget())
      if (IsFrame(p)) insideFrame = true;
    if (insideFrame) continue;
    Add(w, owner_);
    if (IsFrame(w)) WalkFrame(w, 2, false);
  }
}

void TFormResizer_KAVO::FrameResize(QWidget* control) {
  if (auto* f = dynamic_cast<TFrKavoGrid*>(control)) {
    bool resize = true;
    f->FrameCanResize(this, KavoRound(f->DesignWidth * ResizeWidthRatio), KavoRound(f->DesignHeight * ResizeHeightRatio),
                      resize);
  }
}

void TFormResizer_KAVO::InitializeControl(QWidget* control) {
  if (!control || !Registrable(control)) return;
  // Ratios of 0 (no resize yet) count as 1.
  double hr = ResizeHeightRatio > 0 ? ResizeHeightRatio : 1.0, wr = ResizeWidthRatio > 0 ? ResizeWidthRatio : 1.0;
  FormDesignHeight = std::max(1, KavoRound(owner_->height() / hr));
  FormDesignWidth = std::max(1, KavoRound(owner_->width() / wr));
  TSingleResizer* e = Add(control, control);
  e->Resize(FormDesignHeight, FormDesignWidth, ResizeHeightRatio, ResizeWidthRatio);
  FrameResize(control);
  PostResize(control, ResizeHeightRatio, ResizeWidthRatio);
  if (IsFrame(control)) WalkFrame(control, 3, true);
}

void TFormResizer_KAVO::ResizeAll(int fontDelta) {
  ResizeFontDelta = fontDelta;
  if (EnforceMinSize) {
    if (owner_->height() < FormDesignHeight) owner_->resize(owner_->width(), FormDesignHeight);
    if (owner_->width() < FormDesignWidth) owner_->resize(FormDesignWidth, owner_->height());
  }
  ResizeHeightRatio = double(owner_->height()) / FormDesignHeight;
  ResizeWidthRatio = double(owner_->width()) / FormDesignWidth;
  resized_ = true;
  last_hr_ = ResizeHeightRatio;
  last_wr_ = ResizeWidthRatio;
  // No nested event loop here: the whole pass runs, then the window repaints.
  // By index: a control built during the pass joins the list.
  for (size_t i = 0; i < list_.size(); ++i) {
    TSingleResizer* e = list_[i].get();
    if (!e->Control) continue;
    QWidget* c = e->Control.data();
    e->Resize(owner_->height(), owner_->width(), ResizeHeightRatio, ResizeWidthRatio);
    FrameResize(c);
    PostResize(c, ResizeHeightRatio, ResizeWidthRatio);
  }
}
