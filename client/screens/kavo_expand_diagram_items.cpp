// The Expand diagram's pictures, its system boxes and its connectors.
#include "client/screens/kavo_expand_diagram.h"


#include <QButtonGroup>
#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QRadioButton>
#include <QPainter>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/net/kavo_probe.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_ini.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/views/kavo_expand_kinds.h"

#include "client/screens/kavo_expand_diagram_parts.h"

using namespace kavo_expand_diagram;

// Q_INIT_RESOURCE has to be used outside a namespace, hence this small function at file level.
static void KavoExpandResources() { Q_INIT_RESOURCE(kavo_expand); }

QPixmap KavoExpandPicture(int kind) {
  // The static's initialiser runs once, on the first call, so the resources are registered before
  // a ":/expand/" path is opened.
  static const bool loaded = (KavoExpandResources(), true);
  (void)loaded;
  static const char* const names[] = {"HP", "TANDEMRED", "TANDEMBLUE", "SSERIES", "KSERIES", "HP"};
  // A kind outside 1 to 5 takes entry 0, HP; 4 for example gives KSERIES.
  return QPixmap(QString(":/expand/") + names[kind >= 1 && kind <= 5 ? kind : 0]);
}

// ------------------------------------------------------------ box item

TKavoExpandBoxItem::TKavoExpandBoxItem(TKavoExpandDiagram& d, const QString& name) : d_(d) {
  // The object name is the box's identity: the mouse handlers pass it back to the diagram.
  setObjectName(name);
  setFlag(ItemIsMovable);
  setCursor(Hand("HANDPOINTL", Qt::PointingHandCursor));
  setProperty("kavoCursor", 6);
  // As a child item the picture is owned by the box and moves with it.
  picture_ = new QGraphicsPixmapItem(this);
  picture_->setCursor(Hand("HANDPOINTR", Qt::PointingHandCursor));
  picture_->setTransformationMode(Qt::SmoothTransformation);
  setZValue(1);
}

QRectF TKavoExpandBoxItem::boundingRect() const { return QRectF(0, 0, s_.W, s_.H); }

void TKavoExpandBoxItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF r = boundingRect();
  // Background 0 means no colour of its own, and the palette's button colour is used.
  p->fillRect(r, s_.Background ? Rgb(s_.Background) : QPalette().color(QPalette::Button));
  p->setPen(QPen(Rgb(s_.BoxBorder), 2));
  // Drawn one pixel inside, so that the pen of width 2 stays within boundingRect.
  p->drawRect(r.adjusted(1, 1, -1, -1));
  QFont f("Verdana");
  // Qt refuses a point size of 0 or less.
  f.setPointSize(std::max(1, s_.FontSize));
  f.setBold(s_.Bold);
  p->setFont(f);
  p->setPen(Qt::black);
  p->drawText(r.adjusted(3, 0, -3, -3), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, s_.BoxCaption);
}

// Brings the item in line with the model's box and touches just what differs. The comparisons must
// be made before s_ is overwritten.
void TKavoExpandBoxItem::Apply(const Ctrl_Expand_Sys_def& s) {
  const bool geometry = s.W != s_.W || s.H != s_.H;
  const bool look = s.BoxCaption != s_.BoxCaption || s.BoxBorder != s_.BoxBorder || s.Background != s_.Background ||
                    s.FontSize != s_.FontSize || s.Bold != s_.Bold;
  // boundingRect reads s_, so the scene has to be told before the new size is stored.
  if (geometry) prepareGeometryChange();
  const bool picture = s.Picture != picture_kind_ || s.PW != s_.PW || s.PH != s_.PH;
  const bool place = s.PX != s_.PX || s.PY != s_.PY;
  s_ = s;
  // Compared with the item's real position and not with s_, because a drag moves the item without
  // changing s_.
  if (pos() != QPointF(s.X, s.Y)) setPos(s.X, s.Y);
  if (picture) {
    picture_kind_ = s.Picture;
    const QPixmap px = KavoExpandPicture(s.Picture);
    // Scaling is repeated only for a new kind or size; an empty size clears the picture.
    picture_->setPixmap(s.PW > 0 && s.PH > 0 ? px.scaled(s.PW, s.PH) : QPixmap());
  }
  if (picture || place) picture_->setPos(s.PX, s.PY);
  if (nbr_ != s.Nbr) picture_->setData(0, nbr_ = s.Nbr);
  if (isVisible() != s.Visible) setVisible(s.Visible);
  if (geometry || look) update();
}

void TKavoExpandBoxItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
  // A right press on the picture goes to the diagram by name and returns early, so it does not
  // start a drag. The event's position is in box coordinates and is mapped to the picture's first.
  if (e->button() == Qt::RightButton && picture_->isVisible() &&
      picture_->boundingRect().contains(picture_->mapFromParent(e->pos()))) {
    d_.ED_ImageMouseDown(objectName());
    e->accept();
    return;
  }
  d_.BoxPressed();
  // Raised above the other boxes while it is held; the release puts it back to 1.
  setZValue(3);
  QGraphicsObject::mousePressEvent(e);
}

void TKavoExpandBoxItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
  // The base class finishes the move first, so pos() is final when the diagram is told.
  QGraphicsObject::mouseReleaseEvent(e);
  setZValue(1);
  d_.BoxDropped(objectName(), pos());
}

// ------------------------------------------------------------ connector item

TKavoExpandConItem::TKavoExpandConItem(TKavoExpandDiagram& d, const QString& name) : d_(d) {
  setObjectName(name);
  setZValue(0);  // behind the boxes
}

QRectF TKavoExpandConItem::boundingRect() const {
  // Room for line and arrow heads: ArrowSize 30 and width 3 give 10 + 3 + 4 = 17 on each side.
  const double m = c_.ArrowSize / 3.0 + c_.LineWidth + 4;
  QRectF r = QRectF(from_, to_).normalized().adjusted(-m, -m, m, m);
  // The same 400 by 40 area that paint uses for the caption; the two must stay equal, or caption
  // parts would be left behind on repaint.
  return r.united(QRectF((from_ + to_) / 2 - QPointF(200, 20), QSizeF(400, 40)));
}

QPainterPath TKavoExpandConItem::shape() const {
  QPainterPath line(from_);
  line.lineTo(to_);
  QPainterPathStroker s;
  // At least 6 wide, so that a thin line can still be hit with the mouse.
  s.setWidth(std::max(6, c_.LineWidth + 4));
  return s.createStroke(line);
}

void TKavoExpandConItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
  p->setRenderHint(QPainter::Antialiasing);
  const QColor color = Rgb(c_.Color);
  QPen pen(color, std::max(1, c_.LineWidth));
  pen.setStyle(c_.Style == 2 ? Qt::DashLine : Qt::SolidLine);
  p->setPen(pen);
  p->drawLine(from_, to_);
  // Arrows at both ends, sized by the width.
  const double len = std::max(6.0, c_.ArrowSize / 3.0), ang = std::atan2(to_.y() - from_.y(), to_.x() - from_.x());
  p->setPen(Qt::NoPen);
  p->setBrush(color);
  for (int end = 0; end < 2; ++end) {
    const QPointF tip = end ? to_ : from_;
    // Each head opens from its tip back along the line, so the angle at the far end is turned by
    // half a circle.
    const double a = end ? ang + M_PI : ang;
    QPolygonF head;
    // The barbs lie 0.35 radians to either side and the inner point at 0.7 of the length makes the
    // notch: ArrowSize 30 gives barbs of 10 and a notch at 7.
    head << tip << tip + QPointF(std::cos(a + 0.35) * len, std::sin(a + 0.35) * len)
         << tip + QPointF(std::cos(a) * len * 0.7, std::sin(a) * len * 0.7)
         << tip + QPointF(std::cos(a - 0.35) * len, std::sin(a - 0.35) * len);
    p->drawPolygon(head);
  }
  if (!c_.Caption.isEmpty()) {
    QFont f;
    f.setPointSize(std::max(1, c_.FontSize));
    p->setFont(f);
    p->setPen(color);
    const QPointF mid = (from_ + to_) / 2;
    // On the diagram's white, so that the line does not strike the text through.
    const QRectF room(mid - QPointF(200, 20), QSizeF(400, 40));
    const QRectF text = p->boundingRect(room, Qt::AlignCenter, c_.Caption).adjusted(-2, 0, 2, 0);
    p->fillRect(text, Qt::white);
    p->drawText(room, Qt::AlignCenter, c_.Caption);
  }
}

void TKavoExpandConItem::Apply(const Ctrl_Expand_Con_def& c, const QRectF& a, const QRectF& b) {
  // The line runs between the centres but is cut at the box edges. For a box of 100 by 40 at 0,0
  // and a partner straight to its right, it starts at (100, 20).
  const QPointF f = Edge(a, b.center()), t = Edge(b, a.center());
  const bool changed = f != from_ || t != to_ || c.LineWidth != c_.LineWidth || c.ArrowSize != c_.ArrowSize ||
                       c.Color != c_.Color || c.Style != c_.Style || c.Caption != c_.Caption ||
                       c.FontSize != c_.FontSize;
  if (changed) prepareGeometryChange();
  // tip_set_ makes the first call set the tip even if the label equals the initial one.
  if (c.StatesLabel != c_.StatesLabel || !tip_set_) {
    setToolTip(c.StatesLabel);
    tip_set_ = true;
  }
  c_ = c;
  from_ = f;
  to_ = t;
  if (isVisible() != c.Visible) setVisible(c.Visible);
  if (changed) update();
}

void TKavoExpandConItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
  d_.ED_ConnectorDown(objectName());
  e->accept();
}
