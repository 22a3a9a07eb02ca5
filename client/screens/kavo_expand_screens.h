// The Expand screens (family "Expand"): the Expand grid group and its
// standing requests, the overview (page 60), $NCP (69) and $ZEXP (70), the
// line lists Info, Status and Stats (66 to 68, one grid per line type on
// Info and Stats), the path lists Info, Status and Stats (62 to 64), their
// mouse handlers and action menus, and the path, line and $NCP alters.
#pragma once

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>

#include "client/main/kavo_screen.h"

class TKavoMsgCtrl;
class TKavoViews;
class TFrKavoGrid;

// One list kind of the line and path screens: its record size and the
// tab (line types) that shows it.
struct KavoExpandListDef {
  const char* Kind;
  int Reply;       // the reply code that carries it (0: any)
  int Size;        // record bytes
  const char* Tab; // its type tab ("" none)
  int Request;     // the request that asks for it
};
extern const KavoExpandListDef kKavoExpandLists[13];

class TKavoExpandScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoExpandScreens(TKavoMsgCtrl& msgctrl, QObject* parent = nullptr);

  // What the main window gives.
  TKavoViews* Views = nullptr;
  std::function<QObject*(const QString& name)> Control;
  std::function<bool()> DynamicReady = [] { return true; };  // the dynamic controls exist
  std::function<void(int page)> ChangePage;
  std::function<void(const QString& line)> ActionsLog;
  std::function<void()> HidePopups;
  std::function<void(QWidget* first_use_panel_owner)> ShowFirstUsePanel;
  // Makes a kind's grid through the window (its grid registry); else the engine.
  std::function<void(const QString& kind)> CreateGrid;
  // Another screen's clear routine by its code ("ED", the diagram).
  std::function<void(const QString& code)> ClearOther;
  // The detail screens of pages 61 and 65 (their owners in the registry).
  std::function<void(const QString& routine)> DetailScreen;
  // Logon and the shared panels.
  std::function<bool()> LoggedOn = [] { return false; };
  std::function<void(const QString& why)> OpenSecurity;
  // Opens the Perform Action panel (caption, information text) for code.
  std::function<void(int code, const QString& caption, const QString& info)> OpenAction;
  // The Perform Action panel's status line (text, in red) and hide.
  std::function<void(const QString& text, bool error)> ActionStatus;
  std::function<void()> ActionDone;
  QObject *PA_Panel_Out = nullptr, *PA_Panel_Status = nullptr;

  // Screen hooks.
  void BeforeTabs(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void SystemChanged() override;

  // The group creator and the standing requests.
  bool G_Expand_Created = false;
  int G_Expand_CurNbr = -1;
  QString G_Expand_CurNet;
  void UT_KavoGrid_Expand_Create();
  void Request_Expand();
  QStringList RequestsSent;  // codes in the order sent (the hook reads it)

  // The screens' pages and controls (made by Create_Pages).
  void Create_Pages(QWidget* overview, QWidget* ncp, QWidget* zexp, QWidget* eli_sheet, QWidget* elt_sheet);
  QWidget *EO_Page = nullptr, *EN_Page = nullptr, *EZ_Page = nullptr;
  QHash<QString, QLabel*> Labels;  // every value label by its name
  QTableWidget *EOP_StringAlignGrid = nullptr, *EOL_StringAlignGrid = nullptr, *EOS_StringAlignGrid = nullptr;
  QLabel *EN_Panel_Out = nullptr, *EN_Panel_Status = nullptr;
  QWidget *EZ_RzPanel_Base = nullptr, *EZ_RzPanel_Scroll = nullptr;
  QScrollBar* EZ_ScrollBar = nullptr;
  QTabWidget *SubSys_dxPageControl_ELI = nullptr, *SubSys_dxPageControl_ELT = nullptr;
  QHash<QString, QWidget*> TypeTabs;  // tab sheet name -> sheet
  QPointer<QComboBox> ELD_RzComboBox_LineName, EPD_RzComboBox_PathName;
  QMenu *EL_PopupMenu = nullptr, *EP_PopupMenu = nullptr;
  QHash<int, QMenu*> EN_PopupMenu;  // 43, 46, 48, 49

  // Requests and replies.
  void Request_EO();
  void Request_EN();
  void Request_EZ();
  void Request_EPI() { Request_List("EPI", 342); }
  void Request_EPS() { Request_List("EPS", 343); }
  void Request_EPT() { Request_List("EPT", 344); }
  void Request_ELS() { Request_List("ELS", 347); }
  void Request_ELI() { Request_List("ELI", 350); }
  void Request_ELT() { Request_List("ELT", 356); }
  void Process_EO(const QByteArray& reply);
  void Process_EN(const QByteArray& reply);
  void Process_EZ(const QByteArray& reply);
  void Process_EPI(const QByteArray& reply) { Process_List("EPI", reply); }
  void Process_EPS(const QByteArray& reply) { Process_List("EPS", reply); }
  void Process_EPT(const QByteArray& reply) { Process_List("EPT", reply); }
  void Process_ELS(const QByteArray& reply) { Process_List("ELS", reply); }
  void Process_ELI(const QByteArray& reply);
  void Process_ELT(const QByteArray& reply);

  // Displays and clears.
  void Display_EO_Screen();
  void Display_EN_Screen();
  void Display_EZ_Screen();
  // One display routine for every line and path list kind.
  void Display_Expand_List(const QString& kind);
  void Clear_Screen_EO();
  void Clear_Screen_EN();
  void Clear_Screen_EZ();
  void Clear_Screen_ELI();
  void Clear_Screen_ELS();
  void Clear_Screen_ELT();
  void Clear_Screen_EPI() { Clear_Kinds({"EPI"}); }
  void Clear_Screen_EPS() { Clear_Kinds({"EPS"}); }
  void Clear_Screen_EPT() { Clear_Kinds({"EPT"}); }

  // The grids' mouse handlers (line and path grids share one routine each).
  void Expand_GridMouseDown(const QString& kind, TFrKavoGrid* f, Qt::MouseButton button, int x, int y);
  void Expand_GridMouseMove(const QString& kind, TFrKavoGrid* f, int x, int y);
  QString Last_Expand_Name;  // the last right-clicked line or path

  // Alters: 66 to 68 paths, 69 to 71 lines, 72 to 79 the $NCP messages.
  void EL_PopupItem_AlterLineClick(int code);
  void EP_PopupItem_AlterPathClick(int code);
  // The Perform Action panel's OK for an Expand code; false: not one.
  bool PA_Doit(int code);
  void Request_EL_Alter() { Request_Alter(true); }
  void Request_EP_Alter() { Request_Alter(false); }
  void Process_EL_Alter(const QByteArray& reply) { Process_Alter(reply); }
  void Process_EP_Alter(const QByteArray& reply) { Process_Alter(reply); }
  void EN_LabelMouseDown(int msg, Qt::MouseButton button);
  void Request_ENA(int type);
  void Process_EN_Alter(const QByteArray& reply);
  int EL_Alter_Code = 0, EP_Alter_Code = 0;
  QString EL_Alter_Name, EP_Alter_Name;
  // Builds request 370 or 371 (path or line) or 372; empty when refused.
  static QByteArray Build_Alter(int code, const QString& name);
  static QByteArray Build_372(int type);

  // The kept records (the record buffer of every kind and screen).
  QHash<QString, QByteArray> Rec;
  // Request ids by screen code (EO EN EZ EPI EPS EPT ELI ELS ELT EL_Alter EP_Alter ENA).
  QHash<QString, QString> Ids;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Request_List(const QString& code, int request);
  void Process_List(const QString& kind, const QByteArray& reply);
  void Process_Typed(const QByteArray& reply, int request);
  void Clear_Kinds(const QStringList& kinds);
  void Request_Alter(bool line);
  void Process_Alter(const QByteArray& reply);
  void Send(const QString& code, int length, int request, QObject* out, QObject* status,
            std::function<void(const QByteArray&)> reply, QByteArray body = QByteArray());
  TFrKavoGrid* Frame(const QString& kind) const;
  QComboBox* DropDown(const QString& kind) const;
  void SetLabel(const QString& name, const QString& text, const QColor& color = QColor());
  QLabel* ValueLabel(QWidget* parent, const QString& name);
  void Create_EO_Page(QWidget* overview);
  void Create_EN_Page(QWidget* ncp);
  void Create_EZ_Page(QWidget* zexp);
  void EZ_ScrollBarScroll();
  static void HostPage(QWidget* page);
  TKavoMsgCtrl& mc_;
};
