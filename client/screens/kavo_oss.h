// The OSS screens of the SubSystems tab: CPU Info (page 53, the OC grid),
// CPU Charts (55: pipe-server traffic between CPUs as 3D bars, remote
// pipe-server traffic and the file-system and POSIX figures per CPU), Name
// Servers (54, the ON grid from request 328) and Name Server Charts (56).
// The OC figures come with the standard requests (330 per CPU, stored by
// TKavoStdRequests::Process_OSSCpu_Entity); the name servers have their own
// request slot ("ON").
#pragma once

#include <QByteArray>
#include <QCheckBox>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <functional>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/net/kavo_util.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QCPBars;
class QCPTextElement;
class QCustomPlot;
class QFrame;
class QLabel;
class QMouseEvent;
class QWidget;
class TFrKavoGrid;
class TKavoBarSeries;
class TKavoBars3D;
class TKavoStdRequests;
class TKavoViews;

// The seven pipe-server figures of an entry, in the reply's order.
constexpr int kOssPipeFigures = 7;
using OssPipeMatrix = std::array<std::array<std::array<long long, kOssPipeFigures>, 16>, 16>;

class TKavoOssScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoOssScreen(TKavoStdRequests& std_req, QObject* parent = nullptr);
  ~TKavoOssScreen() override;

  TKavoViews* Views = nullptr;
  // The page the window shows now, and whether its timers exist (start-up done).
  std::function<int()> CurrentPage = [] { return 0; };
  std::function<bool()> TimersReady = [] { return true; };
  // The configuration screen's "Non-Rated as Default".
  std::function<bool()> NonRatedDefault = [] { return false; };
  // The colour of CPU n's charts (17: none).
  std::function<TColor(int cpu)> ChartColor;
  // The main window's pop-ups hidden (a press in the name-server grid).
  std::function<void()> HidePopups;

  // The pages' own controls (the grids are the engine's frames "OC_KavoGrid"
  // and "ON_KavoGrid"). The Rated boxes are the window's when it has them.
  // Placed on the window's pages, which may go first at the window's end.
  QPointer<QWidget> OCH_Page;  // CPU Charts
  QPointer<QWidget> OCN_Page;  // Name Server Charts
  QPointer<QCheckBox> OC_CheckBox_Rated;
  QPointer<QCheckBox> ON_CheckBox_Rated;
  TKavoBars3D* OC_Chart_OSS3D = nullptr;  // series Series_OSS00..15 (flat where there is no OpenGL)
  QCustomPlot* OC_Chart_OSS2D = nullptr;
  QCustomPlot* OC_Chart_Misc = nullptr;
  QCustomPlot* OCN_Chart_Misc = nullptr;
  QFrame* OC_Panel_Hint = nullptr;
  QLabel* OC_Panel_HintInfo = nullptr;
  QLabel* OCN_RzPanel_Sorted = nullptr;
  std::vector<QAbstractButton*> OC_Buttons3D, OC_Buttons2D, OC_ButtonsMisc, OCN_Buttons;
  std::unique_ptr<TKavoBarSeries> Series_OSSCpuInfo;
  std::array<std::unique_ptr<TKavoBarSeries>, 4> Series_OSSMisc;
  std::array<QCPBars*, 3> Series_OCN{};

  // The pipe-server matrix [reporting CPU][other CPU][figure].
  OssPipeMatrix G_OSS_Pipe{};

  // Takes the window's Rated boxes (else the screen makes its own).
  void UseRatedBoxes(QCheckBox* oc, QCheckBox* on);

  // Screen hooks.
  void Enter(int page) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void SystemChanged() override;
  void Settle() override;

  // CPU Info and CPU Charts.
  // A CPU's row of the CPU Info grid from its stored reply; off page 53 the
  // row waits (Display_OC_Due fills the rows waiting, as the page shows).
  void Display_OC_KavoGrid(int cpu);
  void Display_OC_Due();
  // A CPU's bars of the CPU Charts from its stored reply; off page 55 they
  // wait (Display_OCH_Due draws the CPUs waiting, as the page shows).
  void Display_OC_Charts(int cpu);
  void Display_OCH_Due();
  void Display_OC_OSS3D(int cpu);
  void Display_OC_OSS2D(int cpu);
  void Display_OC_Misc(int cpu);
  void Clear_Screen_OC();
  void OC_CheckBox_RatedClick();
  void OC_SpeedButton_3DClick();
  void OC_SpeedButton_2DClick();
  void OC_SpeedButton_MiscClick();
  // A press and a release on the 3D chart (position in its drawing: the 3D
  // view, or the flat map where there is no OpenGL), and a bar picked by
  // the press (reporting CPU b, other CPU i).
  void OC_Chart_OSS3DMouseDown(Qt::MouseButton button, const QPointF& pos);
  void OC_Chart_OSS3DClickSeries(int b, int i);
  void OC_Chart_OSS3DMouseUp();
  QString OC_ChartTool3DGetText(const QString& mark) const;
  QString OC_ChartTool2DGetText(const QString& mark) const;
  QString OC_ChartTool_MiscGetText(const QString& mark) const;
  // Which chart shows: 0 3D, 1 2D, 2 miscellaneous.
  int VisibleChart() const { return visible_; }

  // Name Servers and their charts.
  void Request_ON();
  void Process_ON(const QByteArray& reply);
  // Fills the grid from the last answer not shown yet (none: nothing).
  void Display_ON_KavoGrid();
  void Display_OCN_Chart();
  void Clear_Screen_ON();
  void ON_CheckBox_RatedClick();
  void ON_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y);
  void ON_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y);
  QString OCN_MarksTipToolGetText(const QString& mark) const;
  int ON_Count() const;

  // The figures a CPU's charts show are 0 while it is not up.
  bool CpuUp(int cpu) const;

 private:
  void BuildCharts();
  void ShowChart(int which);
  void Publish3D(int cpu);
  TFrKavoGrid* Frame(const char* kind) const;
  QColor CpuColor(int cpu) const;
  TKavoStdRequests& std_;
  // Cleared when the requests go first (they do as the window closes).
  QPointer<TKavoStdRequests> std_alive_{&std_};
  int visible_ = 0;
  QCPTextElement* title2d_ = nullptr;
  QCPTextElement* titleMisc_ = nullptr;
  QCPTextElement* titleOcn_ = nullptr;
  bool own_boxes_ = false;
  unsigned oc_due_ = 0;  // the CPUs whose CPU Info rows wait for the page
  unsigned och_due_ = 0;  // the CPUs whose CPU Charts bars wait for the page
  QList<QByteArray> on_due_;  // the name servers' answer waiting for its pages
};
