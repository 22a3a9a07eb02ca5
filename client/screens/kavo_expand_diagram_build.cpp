// The Expand diagram's controls: the page's base panel and view, its speed
// buttons and track bar, the over panels (connector detail, change system,
// print, system detail) and the connections tabs.

#include "client/screens/kavo_expand_diagram.h"


#include <QApplication>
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

namespace {

// A panel shown over the diagram: framed, opaque, hidden until asked for.
QFrame* OverPanel(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::Box);
  f->setAutoFillBackground(true);
  // Nothing here hides the panel: a child of a page that is not yet shown would appear together
  // with it, so each caller in Create ends its block with hide().
  return f;
}

// A panel's row of buttons: its action, then "Cancel" and "X" (named
// cancel and x) that hide it.
void PanelButtons(QBoxLayout* into, QWidget* panel, const char* caption, const char* name, const char* cancel,
                  const char* x, const std::function<void()>& action) {
  auto* buttons = new QHBoxLayout;
  into->addLayout(buttons);
  auto* b = new QPushButton(caption, panel);
  b->setObjectName(name);
  // The panel is the connection's context, so the link goes away with the panel. The action does
  // not close the panel by itself; hiding it is left to the code behind the action.
  QObject::connect(b, &QPushButton::clicked, panel, action);
  buttons->addWidget(b);
  for (const char* n : {"Cancel", "X"}) {
    auto* c = new QPushButton(n, panel);
    // The loop's caption picks the object name by its first letter: "Cancel" gets the name in
    // cancel, "X" the one in x. Both buttons only hide the panel, so values already set in its
    // controls stay as they are.
    c->setObjectName(n[0] == 'X' ? x : cancel);
    QObject::connect(c, &QPushButton::clicked, panel, &QWidget::hide);
    buttons->addWidget(c);
  }
}

}  // namespace

// Builds the page from the outside in: the button bar, then the scene and its view, then the
// panels that lie over the view as its children. The order matters, because the bar's lambdas use
// Page and the panels need ED_RzPanel_Base as parent. Nothing is drawn from the model here; the
// scene starts with only its caption.
void TKavoExpandDiagram::Create(QWidget* host) {
  Page = new QWidget(host);
  Page->setObjectName("ED_RzPanel_Page");
  auto* v = new QVBoxLayout(Page);
  v->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  auto tool = [this, bar](const char* name, const char* caption) {
    auto* b = new QToolButton(Page);
    b->setObjectName(name);
    b->setText(caption);
    b->setCheckable(true);
    bar->addWidget(b);
    return b;
  };
  ED_SpeedButton_State = tool("ED_SpeedButton_State", "States");
  ED_SpeedButton_Bytes = tool("ED_SpeedButton_Bytes", "Bytes");
  ED_SpeedButton_Frames = tool("ED_SpeedButton_Frames", "Frames");
  ED_SpeedButton_None = tool("ED_SpeedButton_None", "None");
  // States is the starting label mode. It is set before the handlers are connected, and these
  // listen to clicked, which setChecked does not emit, so setting a mode from code does not run
  // ED_SpeedButtonClick.
  ED_SpeedButton_State->setChecked(true);
  auto* group = new QButtonGroup(Page);
  // With the group exclusive, checking one mode releases the other three, and a second click on
  // the checked button cannot release it. That click still emits clicked, so the handler also runs
  // when the mode has not changed.
  group->setExclusive(true);
  for (QToolButton* b : {ED_SpeedButton_State, ED_SpeedButton_Bytes, ED_SpeedButton_Frames, ED_SpeedButton_None}) {
    group->addButton(b);
    connect(b, &QToolButton::clicked, this, [this] { ED_SpeedButtonClick(); });
  }
  ED_TrackBar = new QSlider(Qt::Horizontal, Page);
  ED_TrackBar->setObjectName("ED_TrackBar");
  ED_TrackBar->setRange(2, 10);
  // The value is set before valueChanged is connected below. The other way round ED_TrackBarChange
  // would run while ED_RzPanel_Base is still null. After this point a setValue from code that
  // changes the position does call the handler, unlike the clicked connections of the buttons.
  ED_TrackBar->setValue(10);
  ED_TrackBar->setTickInterval(1);
  ED_TrackBar->setPageStep(1);
  ED_TrackBar->setToolTip("Scale Display");
  ED_TrackBar->setMaximumWidth(160);
  connect(ED_TrackBar, &QSlider::valueChanged, this, [this](int p) { ED_TrackBarChange(p); });
  bar->addWidget(ED_TrackBar);
  ED_RzCheckBox_ConnectedOnly = new QCheckBox("Show only Connected", Page);
  ED_RzCheckBox_ConnectedOnly->setObjectName("ED_RzCheckBox_ConnectedOnly");
  ED_RzCheckBox_ConnectedOnly->setToolTip("Show ONLY systems direcly connected to this system");
  ED_RzCheckBox_ConnectedOnly->setEnabled(false);
  connect(ED_RzCheckBox_ConnectedOnly, &QCheckBox::clicked, this, [this] { ED_RzCheckBox_ConnectedOnlyClick(); });
  bar->addWidget(ED_RzCheckBox_ConnectedOnly);
  ED_RzButton_Save = new QPushButton("Save Config All", Page);
  ED_RzButton_Save->setObjectName("ED_RzButton_Save");
  ED_RzButton_Save->setToolTip("Save the current diagram attributes\n\nColor, Picture, Location and if Hidden or not.");
  connect(ED_RzButton_Save, &QPushButton::clicked, this, [this] { ED_RzButton_SaveClick(); });
  bar->addWidget(ED_RzButton_Save);
  ED_Button_PrintConfig = new QPushButton("Print Diagram", Page);
  ED_Button_PrintConfig->setObjectName("ED_Button_PrintConfig");
  ED_Button_PrintConfig->setToolTip("Display the Diagram Print Config display");
  connect(ED_Button_PrintConfig, &QPushButton::clicked, this, [this] { ED_Button_PrintConfigClick(); });
  bar->addWidget(ED_Button_PrintConfig);
  ED_RzBmpButton_TopLeft = new QPushButton("\u2196", Page);
  ED_RzBmpButton_TopLeft->setObjectName("ED_RzBmpButton_TopLeft");
  ED_RzBmpButton_TopLeft->setToolTip("Move back to Top Left corner of display area");
  connect(ED_RzBmpButton_TopLeft, &QPushButton::clicked, this, [this] { ED_RzBmpButton_TopLeftClick(); });
  bar->addWidget(ED_RzBmpButton_TopLeft);
  bar->addStretch();

  // The scene belongs to the diagram object, not to Page, as a view does not own its scene. Its
  // rectangle is fixed at kPanel by kPanel, so the scrolling area does not grow when a box is
  // moved outside it.
  ED_RzPanel_Resize = new QGraphicsScene(0, 0, TKavoExpandModel::kPanel, TKavoExpandModel::kPanel, this);
  ED_RzPanel_Resize->setObjectName("ED_RzPanel_Resize");
  ED_RzPanel_Resize->setBackgroundBrush(Qt::white);
  // The scene owns this text item, so clearing the scene as a whole would delete it and leave the
  // member pointing at nothing valid.
  ED_RzPanel_Resize_Caption = ED_RzPanel_Resize->addSimpleText("Requesting Data");
  ED_RzPanel_Resize_Caption->setPos(300, 150);
  ED_RzPanel_Base = new QGraphicsView(ED_RzPanel_Resize, Page);
  ED_RzPanel_Base->setObjectName("ED_RzPanel_Base");
  // A view centres a scene that is smaller than itself. Anchored at the top left, the diagram
  // keeps its corner in place when it is scaled down.
  ED_RzPanel_Base->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ED_RzPanel_Base->setToolTip(
      "To move a System drag it by any part of the system except the picture\n"
      "To display information about a System - Left-click on the picture\n"
      "To change the System Color or picture - Right-click on the picture");
  ED_RzPanel_Base->horizontalScrollBar()->setObjectName("ED_ScrollBar_Horizontal");
  ED_RzPanel_Base->verticalScrollBar()->setObjectName("ED_ScrollBar_Vertical");
  for (QScrollBar* s : {ED_RzPanel_Base->horizontalScrollBar(), ED_RzPanel_Base->verticalScrollBar()}) {
    s->setSingleStep(10);
    s->setPageStep(100);
  }
  v->addWidget(ED_RzPanel_Base, 1);
  // The over panels are children of the view, not items of the scene, so they keep their place and
  // size while the diagram scrolls or is scaled.
  ED_RzPanel_DetailCon = OverPanel(ED_RzPanel_Base, "ED_RzPanel_DetailCon");
  // This panel has no layout: its children are placed by hand for 700 by 200 pixels, so a change
  // of size means changing the coordinates below as well.
  ED_RzPanel_DetailCon->resize(700, 200);
  {
    auto label = [this](const char* name, const QString& text, int x, int y, int w) {
      auto* l = new QLabel(text, ED_RzPanel_DetailCon);
      l->setObjectName(name);
      l->setTextFormat(Qt::PlainText);  // server texts stay plain
      l->setGeometry(x, y, w, 20);
      return l;
    };
    ED_RzPanel_DetailCon_Caption = label("ED_RzPanel_DetailCon_Caption", "Display Paths", 16, 4, 670);
    label("ED_RzLabel_Between", "between", 16, 30, 70);
    ED_RzPanel_FromSys = label("ED_RzPanel_FromSys", "", 80, 28, 80);
    label("ED_RzLabel_And", "and", 356, 30, 30);
    ED_RzPanel_ToSys = label("ED_RzPanel_ToSys", "", 388, 28, 80);
    label("ED_RzLabel_On", "on", 564, 30, 24);
    ED_RzPanel_Node = label("ED_RzPanel_Node", "", 588, 28, 80);
    // The loop runs over the addresses of the two members, so one body can both fill the member
    // and tell the sides apart by comparing t. The left tree spans x 16 to 346 and the right one
    // 354 to 684, within the panel's 700.
    for (QTreeWidget** t : {&ED_RzTreeView_LeftSys, &ED_RzTreeView_RightSys}) {
      *t = new QTreeWidget(ED_RzPanel_DetailCon);
      (*t)->setObjectName(t == &ED_RzTreeView_LeftSys ? "ED_RzTreeView_LeftSys" : "ED_RzTreeView_RightSys");
      (*t)->setHeaderHidden(true);
      (*t)->setGeometry(t == &ED_RzTreeView_LeftSys ? 16 : 354, 50, 330, 110);
      // A click on a node opens the whole tree again, so branches folded by hand do not stay
      // folded. The lambda keeps the member's address and reads it at each click; the tree as
      // context ends the connection with the tree.
      connect(*t, &QTreeWidget::itemClicked, *t, [t] { (*t)->expandAll(); });
    }
  }
  ED_RzPanel_DetailCon->hide();
  // "Change System".
  ED_RzPanel_ChangeSys = OverPanel(ED_RzPanel_Base, "ED_RzPanel_ChangeSys");
  {
    auto* cl = new QVBoxLayout(ED_RzPanel_ChangeSys);
    ED_RzPanel_ChangeSys_Caption = new QLabel("Change System", ED_RzPanel_ChangeSys);
    ED_RzPanel_ChangeSys_Caption->setObjectName("ED_RzPanel_ChangeSys_Caption");
    ED_RzPanel_ChangeSys_Caption->setTextFormat(Qt::PlainText);
    cl->addWidget(ED_RzPanel_ChangeSys_Caption);
    ED_RzCheckBox_Hide = new QCheckBox("Hide this System", ED_RzPanel_ChangeSys);
    ED_RzCheckBox_Hide->setObjectName("ED_RzCheckBox_Hide");
    cl->addWidget(ED_RzCheckBox_Hide);
    // The two choices side by side, the colours in two columns: the panel
    // fits the diagram's view at the window's first-use size.
    auto* choices = new QHBoxLayout;
    cl->addLayout(choices);
    auto radios = [this, choices](const char* name, const char* title, const QStringList& items, int per_column) {
      auto* box = new QGroupBox(title, ED_RzPanel_ChangeSys);
      box->setObjectName(name);
      auto* bl = new QGridLayout(box);
      bl->setVerticalSpacing(2);
      auto* g = new QButtonGroup(box);
      for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        // The group box has the plain name and each radio button adds its index, so "Purple" is
        // ED_RzRadioGroup_Color_5.
        r->setObjectName(QString(name) + "_" + QString::number(i));
        // The button's id is its index in items, counted from 0, so the pictures have ids 0 to 4
        // while the model's picture kinds run from 1 to 5. Reordering the texts changes what an id
        // stands for.
        g->addButton(r, i);
        // Fills downwards first, then to the right. With 4 per column, colour 5 goes to row 1 of
        // column 1; the five pictures with 5 per column stay in one column.
        bl->addWidget(r, i % per_column, i / per_column);
      }
      // The first row below the buttons takes the spare height, which keeps the buttons together
      // at the top of the box.
      bl->setRowStretch(per_column, 1);
      choices->addWidget(box, 0, Qt::AlignTop);
      return g;
    };
    ED_RzRadioGroup_Picture = radios("ED_RzRadioGroup_Picture", "Select Picture",
                                     {"Red Chevron", "Blue Chevron", "S-Series", "K-Series", "HP Logo"}, 5);
    ED_RzRadioGroup_Color = radios("ED_RzRadioGroup_Color", "Select Color",
                                   {"Red", "Blue", "Fuchsia", "Aqua", "Yellow", "Purple", "Lime", "Black"}, 4);
    PanelButtons(cl, ED_RzPanel_ChangeSys, "Make Changes", "ED_RzButton_ChangeSave", "ED_RzButton_ChangeExit",
                 "ED_RzButton_ChangeClose",
                 [this] { ED_RzButton_ChangeSaveClick(); });
  }
  // No layout manages the over panels, so the size has to be taken from the contents once they are
  // all in.
  ED_RzPanel_ChangeSys->adjustSize();
  ED_RzPanel_ChangeSys->hide();
  // Escape, or a press anywhere but on the panel, closes it: the program's
  // events pass the diagram while the panel shows.
  ED_RzPanel_ChangeSys->installEventFilter(this);
  // Page's side of the widget tree can go before the diagram does. Taking the filter off the
  // application and clearing the pointer keeps later events from reaching a deleted panel. With
  // the diagram as context, the lambda is not called once the diagram itself is gone.
  connect(ED_RzPanel_ChangeSys, &QObject::destroyed, this, [this] {
    qApp->removeEventFilter(this);
    ED_RzPanel_ChangeSys = nullptr;
  });
  ED_RzPanel_Config = OverPanel(ED_RzPanel_Base, "ED_RzPanel_Config");
  {
    auto* pl = new QVBoxLayout(ED_RzPanel_Config);
    pl->addWidget(new QLabel("Expand Diagram Print", ED_RzPanel_Config));
    auto* row = new QHBoxLayout;
    pl->addLayout(row);
    row->addWidget(new QLabel("Pages wide", ED_RzPanel_Config));
    ED_RzSpinEdit_Pages = new QSpinBox(ED_RzPanel_Config);
    ED_RzSpinEdit_Pages->setObjectName("ED_RzSpinEdit_Pages");
    // A spin box starts at 0, which this range lifts to 1, so one page wide is the choice until
    // the user changes it.
    ED_RzSpinEdit_Pages->setRange(1, 5);
    row->addWidget(ED_RzSpinEdit_Pages);
    PanelButtons(pl, ED_RzPanel_Config, "Print Diagram", "ED_RzButton_Print", "ED_RzButton_Exit", "ED_RzButton_ExitX",
                 [this] { ED_RzButton_PrintClick(); });
  }
  ED_RzPanel_Config->adjustSize();
  ED_RzPanel_Config->hide();
  EDS_PopupMenu = new QMenu(Page);
  EDS_PopupMenu->setObjectName("EDS_PopupMenu");
  EDD_RzPanel_Detail = OverPanel(ED_RzPanel_Base, "EDD_RzPanel_Detail");
  {
    auto* dl = new QVBoxLayout(EDD_RzPanel_Detail);
    EDD_RzPanel_Detail_Caption = new QLabel("Connection Detail", EDD_RzPanel_Detail);
    EDD_RzPanel_Detail_Caption->setObjectName("EDD_RzPanel_Detail_Caption");
    EDD_RzPanel_Detail_Caption->setTextFormat(Qt::PlainText);
    dl->addWidget(EDD_RzPanel_Detail_Caption);
    auto* sides = new QHBoxLayout;
    dl->addLayout(sides, 1);
    for (QWidget** side : {&EDD_RzPanel_Lo, &EDD_RzPanel_Hi}) {
      *side = new QWidget(EDD_RzPanel_Detail);
      (*side)->setObjectName(side == &EDD_RzPanel_Lo ? "EDD_RzPanel_Lo" : "EDD_RzPanel_Hi");
      // The layout installs itself on the side's widget, which owns it; it starts empty, and the
      // path panels have to be added through the widget's layout().
      new QVBoxLayout(*side);
      sides->addWidget(*side, 1);
    }
    auto* close = new QPushButton("Close Connection Detail", EDD_RzPanel_Detail);
    close->setObjectName("EDD_RzButton_Exit");
    // Closing goes through the handler and not through a plain hide, because the print, save and
    // label mode buttons wait for this panel to close.
    connect(close, &QPushButton::clicked, this, [this] { EDD_RzButton_ExitClick(); });
    dl->addWidget(close);
  }
  EDD_RzPanel_Detail->hide();
  // Without tracking, the viewport gets mouse moves only while a button is held, and pointing at
  // the diagram would go unnoticed. The filter sits on the viewport because a view's mouse events
  // arrive there, not at the view.
  ED_RzPanel_Base->viewport()->setMouseTracking(true);
  ED_RzPanel_Base->viewport()->installEventFilter(this);
  // A host that has a layout gets the page added to it; one without gets a layout with no margins,
  // so that the page fills it and follows its size.
  if (auto* l = host->layout()) l->addWidget(Page);
  else {
    auto* hl = new QVBoxLayout(host);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(Page);
  }
  Model.TellGrid = [this](const QString& net, int nbr, const QString& text) {
    // Frame is looked up at each call, not now, so the main window may set it after Create. While
    // there is no Frame or no systems grid, the text is dropped.
    TFrKavoGrid* f = Frame ? Frame("EDS") : nullptr;
    if (!f) return;
    TKavoGrid* g = f->Grid;
    // Row 0 is skipped as the heading. A system is found by its network in column 0, compared
    // without outer blanks, together with its number in column 2, since the number alone could
    // match on another network. The loop does not stop at the first match, so duplicate rows get
    // the text too.
    for (int r = 1; r < g->RowCount(); ++r)
      if (g->Cells(0, r).trimmed() == net.trimmed() && KavoExpandNumber(g->Cells(2, r), -1) == nbr)
        g->SetCellSetOne(5, r, text);
  };
}

QWidget* TKavoExpandDiagram::CreateConnections(QWidget* host) {
  auto* tabs = new QTabWidget(host);
  tabs->setObjectName("Expand_PageControl_Connections");
  const char* const sheets[][2] = {{"Expand_dxTabSheet_Systems", "Systems"},
                                   {"EXPAND_dxTabSheet_PathStates", "Paths"},
                                   {"EXPAND_dxTabSheet_LineStates", "Lines"},
                                   {"EXPAND_dxTabSheet_LineStats", "Line Stats"}};
  // The table's order is the order of the tabs. The sheets are left empty and without a layout;
  // their object names are what tells them apart for the code that puts the grids in.
  for (const auto& s : sheets) {
    auto* w = new QWidget(tabs);
    w->setObjectName(s[0]);
    tabs->addTab(w, s[1]);
  }
  if (auto* l = host->layout()) l->addWidget(tabs);
  else {
    auto* hl = new QVBoxLayout(host);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(tabs);
  }
  // The caller gets the tab widget itself, already placed in host and owned by the widget tree, so
  // it must not be deleted separately.
  return tabs;
}
