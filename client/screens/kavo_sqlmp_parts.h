// What the SQL/MP screens share: their placed controls, the standard row of
// a screen's controls, the key column's hints and the pop-up menus' items.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_sqlmp_screens.h"

namespace kavo_sqlmp_parts {

inline const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
inline const char kAllCatalogs[] = " $*.*";
inline const char kAllObjects[] = " $*.*.*";

inline QString Now(TForm_KAVO& f) {
  return QDateTime::fromMSecsSinceEpoch(f.Session().UT_TandemTime()).toString("yyyy/MM/dd hh:mm:ss");
}

// The window's placeholder of the name goes; this control takes its place.
template <class W>
inline W* Place(TForm_KAVO& f, W* w, const QString& name, int l, int t, int wd, int h) {
  w->setObjectName(name);
  w->setGeometry(l, t, wd, h);
  if (auto* old = qobject_cast<QWidget*>(f.FindControl(name)); old && old != w) old->hide();
  f.RegisterControl(w);
  return w;
}

inline QLabel* Label(QWidget* parent, const QString& text, int l, int t, int w) {
  auto* x = new QLabel(text, parent);
  x->setGeometry(l, t, w, 22);
  return x;
}

// A combo box with a history whose typed letters become capitals.
inline QComboBox* UpperCombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(10);
  QLineEdit* e = c->lineEdit();
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    if (t == t.toUpper()) return;
    const int at = e->cursorPosition();
    e->setText(t.toUpper());
    e->setCursorPosition(at);
  });
  return c;
}

// A group box of the screens: its caption and an inner panel (the grid's parent).
inline QWidget* Group(TForm_KAVO& f, QWidget* page, const QString& box, const QString& panel, const QString& caption,
               const QRect& at) {
  auto* b = Place(f, new QLabel(caption, page), box, at.x(), at.y(), at.width(), at.height());
  b->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  b->setFrameShape(QFrame::Box);
  return Place(f, new QWidget(b), panel, 4, 16, at.width() - 8, at.height() - 20);
}

// The standard row of a screen's controls: Request, lamp, out, Clear, status.
struct Controls {
  QPushButton *Connect, *Clear;
  QLabel *Lamp, *Out, *Status;
};
inline Controls MakeControls(TForm_KAVO& f, QWidget* page, const QString& x, int left, int top) {
  Controls c;
  c.Connect = Place(f, new QPushButton("Request", page), x + "_RzButton_Connect", left, top, 70, 22);
  c.Connect->setToolTip("Start Requesting");
  c.Lamp = Place(f, new QLabel(page), x + "_RzPanel_Connect", left + 72, top, 14, 22);
  c.Lamp->setAutoFillBackground(true);
  c.Lamp->setToolTip("Dark Green = currently active / Maroon = currently not active");
  c.Out = Place(f, new QLabel(page), x + "_Panel_Out", left + 90, top, 14, 22);
  c.Out->setFrameShape(QFrame::Panel);
  c.Out->setToolTip("This will display green if any I/O are outstanding");
  c.Clear = Place(f, new QPushButton("Clear", page), x + "_Button_Clear", left + 108, top, 54, 22);
  c.Status = Place(f, new QLabel(page), x + "_Panel_Status", 4, top + 26, 760, 20);
  c.Status->setTextFormat(Qt::PlainText);
  c.Status->setFrameShape(QFrame::Panel);
  c.Status->setFrameShadow(QFrame::Sunken);
  c.Status->setToolTip(kStatusHint);
  return c;
}

inline void OutIdle(QLabel* out) {
  out->setAutoFillBackground(false);
  out->setPalette(QPalette());
}

// The column id shown in visual column col.
inline int IdAt(TKavoGrid* g, int col) {
  for (int id = 0; id < g->ColCount(); ++id)
    if (g->OrigCol(id) == col) return id;
  return col;
}

// A catalog or object name as the request carries it: at most 47 characters.
inline QByteArray Field47(const QString& s) { return s.toLatin1().left(kKavoSqlmpNameWidth); }

// The note for names longer than their request fields ("" when they fit).
inline QString CutNote(const QStringList& names, int width) {
  for (const QString& n : names)
    if (n.size() > width)
      return QString("a name longer than %1 characters was asked for with its first %1").arg(width);
  return QString();
}

// The hint and cursor of a catalog screen's key column ("" none).
struct HintRule {
  const char* Code;
  const char* Hint;  // %N the name
  const char* Cursor;
};
inline const HintRule kHints[] = {
    {"SQC", "Catalog %N\n\nLeft-click to display all Base Tables in this catalog\nRight-click to display Actions Menu",
     "HANDPOINTLR"},
    {"SQB", "Table %N\n\nLeft-click to display Table Detail for this Base Table\nRight-click to display Action Menu",
     "HANDPOINTLR"},
    {"SQT", "Table %N\n\nLeft-click to display Table Detail for this Table\nRight-click to display Action Menu",
     "HANDPOINTLR"},
    {"SQF", "Table %N\n\nRight-click to display Action Menu", "HANDPOINTR"},
    {"SQI", "Table %N\n\nRight-click to display Action Menu", "HANDPOINTR"},
    {"SQP", "Partition %N\n\nLeft-click to display Table Detail for this Partition", "HANDPOINTL"},
    {"SQPG", "Program %N\n\nLeft-click to display Objects used by this Program", "HANDPOINTL"},
    {"SQU", "Object %N of catalog %C\n\nRight-click to display Action Menu", "HANDPOINTR"},
};

// The pop-up items of a screen: the item, its caption suffix, its drill-down
// and whether it takes the row's catalog as well (Table Detail).
struct PopupItem {
  const char* Item;
  const char* Suffix;
  const char* Member;
  bool TwoArgs;
};
struct PopupDef {
  const char* Code;
  int NameCol;  // the column named in the captions (-1: the catalog or usage values)
  std::vector<PopupItem> Items;
};
inline const std::vector<PopupDef>& PopupDefs() {
  static const std::vector<PopupDef> d = {
      {"SQC",
       -1,
       {{"AllBaseTablesinthiscatalog", " - All BASE TABLES in this catalog", "Switch_Page_to_SQB_All", false},
        {"AllTablesinthiscatalog", " - All TABLES in this catalog", "Switch_Page_to_SQT_All", false},
        {"AllFILESinthiscatalog", " - All FILES in this catalog", "Switch_Page_to_SQF_All", false},
        {"AllPARTITIONSinthiscatalog", " - All PARTITIONS in this catalog", "Switch_Page_to_SQP_All", false},
        {"AllINDEXESinthiscatalog", " - All INDEXES in this catalog", "Switch_Page_to_SQI_All", false},
        {"AllPROGRAMSinthiscatalog", " - All PROGRAMS in this catalog", "Switch_Page_to_SQPG", false},
        {"AllUSAGESinthiscatalog", " - All USAGES in this catalog", "Switch_Page_to_SQU", false}}},
      {"SQB",
       1,
       {{"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true},
        {"ViewTables", " - View Tables", "Switch_Page_to_SQT_Exact", false},
        {"ViewFiles", " - View Files", "Switch_Page_to_SQF_Exact", false},
        {"ViewPartitions", " - View Partitions", "Switch_Page_to_SQP_Exact", false},
        {"Viewindexes", " - View Indexes", "Switch_Page_to_SQI_Exact", false}}},
      {"SQT",
       1,
       {{"ViewBaseTable", " - View Base Tables", "Switch_Page_to_SQB_Exact", false},
        {"ViewIndex", " - View Indexes", "Switch_Page_to_SQI_Exact", false},
        {"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true}}},
      {"SQF",
       2,
       {{"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true},
        {"ViewPartitions", " - View Partitions", "Switch_Page_to_SQP_Exact", false},
        {"ViewIndexes", " - View Indexes", "Switch_Page_to_SQI_Exact", false},
        {"ViewUsedBy", " - View Used By", "Switch_Page_to_SQU_Used", false},
        {"ViewUses", " - View Uses", "Switch_Page_to_SQU_Uses", false}}},
      {"SQI",
       1,
       {{"ViewBaseTable", " - View Base Tables", "Switch_Page_to_SQB_Exact", false},
        {"ViewTable", " - View Tables", "Switch_Page_to_SQT_Exact", false},
        {"ViewTableDetail", " - View Table Detail", "Switch_Page_to_SQTD", true}}},
      {"SQU",
       -1,
       {{"GetAllObjectsUsing", "Get All Objects Using ", "", false},
        {"GetAllObjectsUsedBy", "Get All Objects Used By ", "", false}}},
  };
  return d;
}
inline const PopupDef* PopupOf(const QString& code) {
  for (const PopupDef& p : PopupDefs())
    if (code == p.Code) return &p;
  return nullptr;
}

// The catalog and object of the row a catalog or usage menu was opened for.
inline QString Popup_Catalog, Popup_Object;

}  // namespace kavo_sqlmp_parts
