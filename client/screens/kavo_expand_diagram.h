// The Expand diagram page (58) and its Connections page (59): the diagram of
// the model in kavo_expand_model.h drawn on a graphics view (one movable item
// per system box, one item per connector), the page's buttons (label mode,
// scale, connected only, save, scrolling), and the probe feed that fills the
// Connections grids (systems, probed paths and lines, line statistics), the
// rebuilt paths and lines lists, the connectors and the overview's "NOT Up"
// lists.
#pragma once

#include <QGraphicsObject>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_expand_model.h"

class QButtonGroup;
class QPainter;
class QPrinter;
class QProgressDialog;
class QSpinBox;
class QCheckBox;
class QFrame;
class QMenu;
class QTreeWidget;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QGraphicsView;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class TFrKavoGrid;
class TKavoExpandDiagram;
class TKavoExpandScreens;
class TKavoIni;
class TKavoProber;

// A system box on the diagram.
class TKavoExpandBoxItem : public QGraphicsObject {
  Q_OBJECT
 public:
  TKavoExpandBoxItem(TKavoExpandDiagram& d, const QString& name);
  QRectF boundingRect() const override;
  void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
  void Apply(const Ctrl_Expand_Sys_def& s);
  // The redraw that last found the box in the model.
  unsigned Seen = 0;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

 private:
  TKavoExpandDiagram& d_;
  Ctrl_Expand_Sys_def s_;
  QGraphicsPixmapItem* picture_ = nullptr;
  int picture_kind_ = -1;
  int nbr_ = -1;  // the system number the picture carries
};

// A connector between two boxes.
class TKavoExpandConItem : public QGraphicsObject {
  Q_OBJECT
 public:
  TKavoExpandConItem(TKavoExpandDiagram& d, const QString& name);
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;
  // The look of the connector and the boxes it joins (scene rectangles).
  void Apply(const Ctrl_Expand_Con_def& c, const QRectF& a, const QRectF& b);
  QPointF From() const { return from_; }
  QPointF To() const { return to_; }
  // The redraw that last found the connector in the model.
  unsigned Seen = 0;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* e) override;

 private:
  TKavoExpandDiagram& d_;
  Ctrl_Expand_Con_def c_;
  QPointF from_, to_;
  bool tip_set_ = false;
};

class TKavoExpandDiagram : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoExpandDiagram(QObject* parent = nullptr);
  ~TKavoExpandDiagram() override;

  TKavoExpandModel Model;

  // What the main window gives.
  TKavoProber* Prober = nullptr;
  TKavoExpandScreens* Expand = nullptr;
  std::function<TFrKavoGrid*(const QString& kind)> Frame;
  std::function<bool()> GridsExist = [] { return false; };
  std::function<void(bool)> SetReady;
  std::function<QString()> SystemName;
  std::function<void(const QString& text)> Status;
  std::function<void(const QString& line)> ActionsLog;

  // Hands the probe layer's Expand replies to the feed, and gives the
  // connection kinds' row decoders the probe rows, the "Hidden" settings of
  // ini and the grids.
  void BindSources(TKavoIni* ini);
  // The settings file when the window makes it after the screens (its
  // getter; Model.Ini follows it).
  std::function<TKavoIni*()> IniOf;
  TKavoIni* Ini() {
    if (IniOf) Model.Ini = IniOf();
    return Model.Ini;
  }

  // The Diagram tab's controls.
  void Create(QWidget* page_frame) override;
  QGraphicsView* ED_RzPanel_Base = nullptr;
  QGraphicsScene* ED_RzPanel_Resize = nullptr;
  QGraphicsSimpleTextItem* ED_RzPanel_Resize_Caption = nullptr;
  QSlider* ED_TrackBar = nullptr;
  QCheckBox* ED_RzCheckBox_ConnectedOnly = nullptr;
  QToolButton *ED_SpeedButton_State = nullptr, *ED_SpeedButton_Bytes = nullptr, *ED_SpeedButton_Frames = nullptr,
              *ED_SpeedButton_None = nullptr;
  QPushButton *ED_RzButton_Save = nullptr, *ED_RzBmpButton_TopLeft = nullptr;
  // "Display Paths": the connection's two systems and one tree per side.
  QFrame* ED_RzPanel_DetailCon = nullptr;
  QLabel *ED_RzPanel_DetailCon_Caption = nullptr, *ED_RzPanel_FromSys = nullptr, *ED_RzPanel_ToSys = nullptr,
         *ED_RzPanel_Node = nullptr;
  QTreeWidget *ED_RzTreeView_LeftSys = nullptr, *ED_RzTreeView_RightSys = nullptr;
  // "Change System": hide, picture (1..5) and colour of one box.
  QWidget* ED_RzPanel_ChangeSys = nullptr;
  QLabel* ED_RzPanel_ChangeSys_Caption = nullptr;
  QCheckBox* ED_RzCheckBox_Hide = nullptr;
  QButtonGroup *ED_RzRadioGroup_Picture = nullptr, *ED_RzRadioGroup_Color = nullptr;
  QMenu* EDS_PopupMenu = nullptr;
  // Print: "Print Diagram", its panel with "Pages wide".
  QPushButton* ED_Button_PrintConfig = nullptr;
  QWidget* ED_RzPanel_Config = nullptr;
  QSpinBox* ED_RzSpinEdit_Pages = nullptr;
  // The printer (nullptr: none installed) and its dialog (false: cancelled);
  // tests give a printer that writes a PDF file.
  std::function<QPrinter*()> Printer;
  std::function<bool(QPrinter*)> PrintDialog;
  std::function<void(const QString& text)> ShowMessage;  // "Printing Aborted!"
  // The pages' titles of the last print, in order.
  QStringList PrintedTitles;
  QWidget* Page = nullptr;

  // The Connections tab's four sheets, where the connection kinds' grids go
  // (Systems, Paths, Lines, Line Stats).
  QWidget* CreateConnections(QWidget* host);

  // Screen hooks.
  void Clear(const QString& code, const QStringList& args) override;
  void TimerTick(const QString& timer) override;

  // The probe feed.
  void Display_Expand(int code, int row);
  void Display_EDS_KavoGrid(int row);
  void Display_EDP2_KavoGrid(int row);
  void Display_EDL2_KavoGrid(int row);
  void Display_EDMC_KavoGrid(int row);
  void UT_Rebuild_EDP(int row);
  void UT_Rebuild_EDL(int row);
  void Display_EDP_KavoGrid(const QStringList& rec);
  void Display_EDL_KavoGrid(const QStringList& rec);
  // A system switched off on the all-systems screen: its probed rows go.
  void Delete_Expand_Rows(const QString& prefix);
  void Clear_Screen_ED();

  // The page's handlers.
  void UT_Expand_Display_Diagram();
  void ED_SpeedButtonClick();
  void ED_TrackBarChange(int position);
  void ED_RzCheckBox_ConnectedOnlyClick();
  void ED_RzButton_SaveClick();
  void ED_RzBmpButton_TopLeftClick();
  void ED_Button_PrintConfigClick();
  // "Print Diagram" of the panel: the pages run one per turn of the event
  // loop, so the abort dialog's Cancel works without a nested loop.
  void ED_RzButton_PrintClick();
  // The abort dialog's text for page c:r at done of total.
  static QString AppPrintingCallbackText(int done, int total, int column, int row);
  bool Printing() const { return print_ != nullptr; }

  // A box dropped at its item's place: snapped, recorded, redrawn.
  void BoxDropped(const QString& name, QPointF pos);
  void BoxPressed();
  // "Change System" for a box (right press on its picture), "Make Changes".
  void ED_ImageMouseDown(const QString& box_name);
  void ED_RzButton_ChangeSaveClick();
  // The systems grid's "Hide System" column: its pop-up and the two items.
  void EDS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y);
  void EDS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y);
  void EDS_PopupItem_HidethisSystemClick() { HideShow(true); }
  void EDS_PopupItem_ShowthisSystemClick() { HideShow(false); }
  int EDS_Row = -1;  // the row the pop-up was opened on
  // The connection under the mouse ("Display Paths"), by its item.
  void ConnectorPointed(const QString& name);
  QString LabelMode() const;

  // The items drawn from the model.
  void Sync();
  TKavoExpandBoxItem* BoxItem(const QString& name) const { return boxes_.value(name); }
  TKavoExpandConItem* ConItem(const QString& name) const { return cons_.value(name); }
  struct SelCon {
    QString Net;
    int First = -1, Second = -1, Left = -1, Right = -1;
    QString LeftRoot, RightRoot;
  } G_Expand_SelCon;
  // "Connection Detail" (a press on a connector): both systems' sides and one
  // path panel per path with its lines and rates; the print, save and
  // label-mode buttons wait until it is closed.
  QFrame* EDD_RzPanel_Detail = nullptr;
  QLabel* EDD_RzPanel_Detail_Caption = nullptr;
  QWidget *EDD_RzPanel_Lo = nullptr, *EDD_RzPanel_Hi = nullptr;
  void ED_ConnectorDown(const QString& name);
  void UT_Expand_System_Diagram_Display();
  void UT_Expand_System_Detail_Display();
  void EDD_RzButton_ExitClick();
  // Rebuilds and shows "Display Paths" for G_Expand_SelCon.
  void UT_Expand_Connect_Detail_Display();
  // One side's tree: bytes ("B"), frames ("F") or states, for system t
  // against system o; the texts of its nodes by depth (" " per level).
  QStringList TreeTexts(const QString& net, int t, int o, const QString& mode) const;

 protected:
  // The diagram's background under the mouse closes "Display Paths".
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct PrintJob;
  std::unique_ptr<PrintJob> print_;
  void PrintPage();
  void PrintEnd(bool aborted);
  char ApplyProbed(const QString& kind, int code, int size, int row, QString* key);
  void HideShow(bool hide);
  void AlterAndReattach(Ctrl_Expand_Sys_def& s);
  int change_net_ = -1, change_nbr_ = -1;
  void S_Add(int nbr, const QString& net, const QByteArray& rec);
  void S_AddUpdate(const QString& net, const QString& lower, const QString& higher, const QString& from,
                   const QString& to);
  void S_Update_Connector(const QString& net, int m, int M, int from, int to);
  void RateLabels(int edmc_row);
  void FillNames();
  void NotUpList(const QString& list, const QString& kind, int name_col, int item_col, int status_col, int flag_col);
  void DeletePrefix(const QString& kind, const QString& prefix);
  void ColorStates(const QString& kind, int status_col, int flag_col);
  void Overview_Systems();
  QByteArray Record(int code, int size) const;
  QString RowNet(int row) const;
  int RowNbr(int row) const;
  QHash<QString, TKavoExpandBoxItem*> boxes_;
  QHash<QString, TKavoExpandConItem*> cons_;
  // The box of each network's system, for the connectors' ends.
  std::array<std::array<TKavoExpandBoxItem*, TKavoExpandModel::kSystems>, TKavoExpandModel::kNets> box_at_{};
  unsigned sync_ = 0;
};

// The diagram's picture of a kind (1 to 5; any other the default).
QPixmap KavoExpandPicture(int kind);
