// The parts the alarm screen's five definition panels are built from: the
// made-by-name controls, the panels' button row, the alter buffer's field
// writes, the dataset look-ups and the week grid's cell painter.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QCursor>
#include <algorithm>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_memdata.h"
#include "client/net/kavo_lib.h"
#include "client/screens/kavo_alarms.h"
#include "client/screens/kavo_alarm_panels.h"
#include "server/wire/layouts/wire_layouts.h"
#include <functional>

namespace kavo_alarm_parts {

inline const QColor kBlue(0, 0, 255);  // $00FF0000: a monitored half hour
inline const char* const kNone = "<NONE>";
inline const QString kCrLf = "\r\n";

template <class T>
inline T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* c = new T(parent);
  c->setObjectName(name);
  c->setGeometry(x, y, w, h);
  return c;
}
inline QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 20);
  return l;
}
inline QLabel* StatusLabel(QWidget* parent, const char* name, int x, int y, int w) {
  auto* l = Make<QLabel>(parent, name, x, y, w, 20);
  l->setTextFormat(Qt::PlainText);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}
inline QPushButton* Button(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 84) {
  auto* b = Make<QPushButton>(parent, name, x, y, w, 24);
  b->setText(text);
  return b;
}
inline QComboBox* List(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w) {
  auto* c = Make<QComboBox>(parent, name, x, y, w, 22);
  c->addItems(items);
  c->setCurrentIndex(-1);
  return c;
}
inline QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value, int x, int y) {
  auto* s = Make<QSpinBox>(parent, name, x, y, 80, 22);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}
// A name box or list: reparented from the store's holder into its panel.
template <class T>
inline T* Take(T* w, QWidget* panel, int x, int y, int width, int height = 22) {
  w->setParent(panel);
  w->setGeometry(x, y, width, height);
  w->show();
  return w;
}

// Blank-fill and field writes of an alter buffer (the field's width at most).
inline void Put(QByteArray& buf, int at, int width, const QString& text) { LB_StrPCopy(text.toLatin1(), buf, at, width); }
inline void PutNum(QByteArray& buf, int at, int width, qint64 v) {
  Put(buf, at, width, QString::number(v).rightJustified(width, '0'));
}
// The same into a record's field (repetition i of a repeated one).
inline void Put(QByteArray& buf, const WIRE_FIELD& f, const QString& text, int i = 0) { Put(buf, f.at(i), f.width, text); }
inline void PutNum(QByteArray& buf, const WIRE_FIELD& f, qint64 v) { PutNum(buf, f.offset, f.width, v); }
// A record's field as text.
inline QString RecText(const QByteArray& rec, const WIRE_FIELD& f, int i = 0) {
  return QString::fromLatin1(rec.mid(f.at(i), f.width));
}

// A field of a dataset record.
inline QString Val(const TKavoMemData* m, int rec, const char* field) { return m->FieldText(rec, m->FieldIndex(field)); }
inline int Find(const TKavoMemData* m, const char* field, const QString& value) {
  return m->GetRecNoByFieldValue(field, value);
}
// A number of a record's field, the fallback when it is none.
inline int NumOr(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}
inline void Select(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly)); }
inline void Status(QLabel* l, const QString& text) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
  l->setPalette(p);
  l->setText(text);
}

// The trimmed name of a panel's name box; empty after " No Name entered"
// in the status line, with the focus on the box.
inline QString NameOr(QComboBox* box, QLabel* status) {
  const QString name = box->currentText().trimmed();
  if (name.isEmpty()) {
    Status(status, " No Name entered");
    box->setFocus();
  }
  return name;
}
// A Display's record: its number, or 0 after " Record Not Found"; the
// description, the Disable box and the "Last Update" label filled from it.
inline int ShowRecord(const TKavoMemData* m, const char* field, const QString& name, QLabel* status, QLineEdit* description,
               QCheckBox* disable, QLabel* stamp) {
  status->clear();
  const int n = Find(m, field, name);
  if (n == 0) {
    Status(status, " Record Not Found");
    return 0;
  }
  description->setText(Val(m, n, "description"));
  disable->setChecked(Val(m, n, "flag_active") == "F");
  stamp->setText(LB_BBDateTimeStringToDateTimeDisplay(Val(m, n, "last_update_datetime")));
  return n;
}
// The end of every Clear: the name box, the status line, the description and the date.
inline void ClearNamed(QComboBox* box, QLabel* status, QLineEdit* description, QLabel* stamp) {
  box->setCurrentIndex(-1);
  box->setEditText(QString());
  status->clear();
  description->clear();
  stamp->clear();
}

// A panel's row of buttons "Save New", "Change", "Display", "Delete",
// "Clear Screen" and "Close" (named <code>_RzButton_Save ...), from x along y,
// each w wide; Close hides the panel, Save New and Change go to save with
// their button as the sender.
struct PanelButtons {
  QPushButton *Save, *Change, *Display, *Delete, *Clear, *Close;
};
inline PanelButtons ButtonRow(QObject* ctx, QWidget* panel, const QString& code, int x, int y, int w,
                       const std::function<void()>& display, const std::function<void(QPushButton*)>& save,
                       const std::function<void()>& del, const std::function<void()>& clear) {
  PanelButtons b{};
  QPushButton** at[] = {&b.Save, &b.Change, &b.Display, &b.Delete, &b.Clear, &b.Close};
  const char* const names[] = {"Save", "Change", "Display", "Delete", "Clear", "Close"};
  const char* const texts[] = {"Save New", "Change", "Display", "Delete", "Clear Screen", "Close"};
  for (int i = 0; i < 6; ++i) {
    const QByteArray name = (code + "_RzButton_" + names[i]).toLatin1();
    *at[i] = Button(panel, name.constData(), texts[i], x + i * (w + 4), y, w);
  }
  QObject::connect(b.Display, &QPushButton::clicked, ctx, display);
  QObject::connect(b.Save, &QPushButton::clicked, ctx, [save, s = b.Save] { save(s); });
  QObject::connect(b.Change, &QPushButton::clicked, ctx, [save, c = b.Change] { save(c); });
  QObject::connect(b.Delete, &QPushButton::clicked, ctx, del);
  QObject::connect(b.Clear, &QPushButton::clicked, ctx, clear);
  QObject::connect(b.Close, &QPushButton::clicked, panel, &QWidget::hide);
  return b;
}

// A hint that holds server text: shown as that text, never as markup.
inline QString PlainTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

// The week grid's cells: each filled with its colour, its text centred.
class TimeCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const QVariant bg = i.data(Qt::BackgroundRole);
    p->fillRect(o.rect, bg.isValid() ? bg.value<QBrush>() : o.palette.base());
    p->setPen(o.palette.color(QPalette::Text));
    p->drawRect(o.rect.adjusted(0, 0, -1, -1));
    p->drawText(o.rect, Qt::AlignCenter, i.data().toString());
  }
};

}  // namespace kavo_alarm_parts
