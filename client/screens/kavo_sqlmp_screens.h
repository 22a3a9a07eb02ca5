// The SQL/MP sub-page of the Files page (pages 27 to 36): the catalog
// screens Catalog (308 after the SQL version, 314), Base Table (310), Table
// (309), File (311), Partition (312), Index (313), Program (315) and Usage
// (316), each answered once for a catalog and an object pattern, with their
// drill-downs into each other; Table Detail (310, 309, 312, 313, 316 in a
// chain on one slot, each sent at the end of the answer before); and the
// Statement screen (324), a measuring list of the SQL statements of a list
// of processes.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_list_screen.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class TForm_KAVO;
class TFrKavoGrid;
class TKavoFilesScreens;

// One catalog screen: its code, caption, page, request, combos and reply size.
struct KavoSqlmpScreenDef {
  const char* Code;        // "SQB"
  const char* Title;       // "Base Table"
  int Page;                // 28
  int RequestCode;         // 310
  const char* TabSheet;    // "SQLMP_TabSheet_BaseTable"
  const char* ObjectBox;   // "Table": "<code>_RzComboBox_Table"; "" none (Catalog)
  const char* ObjectLabel; // the object combo's label ("" none)
  const char* ObjectHint;  // "Select Table"
  int RecordSize;          // 388
  int KeyCol;              // the column whose hint and cursor the grid shows (-1 the Usage pair)
};
const std::vector<KavoSqlmpScreenDef>& KavoSqlmpScreenDefs();

// The longest catalog and object texts the listing requests carry.
constexpr int kKavoSqlmpNameWidth = 47;

// The body of a catalog listing request (309 to 313, 315, 316) for the names
// as asked, cut at 47 characters; usage_type only for 316.
QByteArray KavoSqlmpListRequest(int code, const QString& id, const QString& catalog, const QString& object,
                                char usage_type = '0');

class TKavoSqlmpScreen : public QObject {
  Q_OBJECT
 public:
  TKavoSqlmpScreen(const KavoSqlmpScreenDef& def, TForm_KAVO& form, QObject* parent = nullptr);
  const KavoSqlmpScreenDef& Def;
  TForm_KAVO& F;
  Ctrl_def& Ctrl() const;

  QWidget* Page = nullptr;
  QComboBox *RzComboBox_Catalog = nullptr, *RzComboBox_Object = nullptr, *RzComboBox_Type = nullptr;
  QPushButton *RzButton_Connect = nullptr, *Button_Clear = nullptr;
  QLabel *RzPanel_Connect = nullptr, *Panel_Out = nullptr, *Panel_Status = nullptr;
  QLabel* Panel_Version = nullptr;  // Catalog: the system's SQL version
  QMenu* PopupMenu = nullptr;

  // The request as last asked.
  QString Name, Object_Name;
  char Usage_Type = '0';
  int Row = 0;
  // The grid of the screen (Catalog: the user catalogs).
  TFrKavoGrid* Grid() const;
  TFrKavoGrid* SystemGrid() const;  // Catalog only

  void Create();
  void RzButton_ConnectClick();
  // Steps 1 to 6 of the Request button: the combos normalised, the names taken.
  void PrepareRequest();
  void Request();
  void Request_SQInfo();
  void Process(const QByteArray& block);
  void Process_SQInfo(const QByteArray& block);
  void Display_KavoGrid();
  void Clear_Screen();
  void Connect_Button_State(int state);
  void RzComboBox_TypeChange();
  void KavoGridGridMouseDown(TFrKavoGrid* frame, Qt::MouseButton button, int x, int y);
  void KavoGridGridMouseMove(TFrKavoGrid* frame, int x, int y);
  QString CellText(TFrKavoGrid* frame, int row, int id) const;

  // Counts (tests): requests sent, answers displayed.
  int Requests = 0, Displays = 0;
  QString SqInfoId;  // the SQL version request's own slot

 signals:
  void DisplayDone();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void WireGrid(TFrKavoGrid* frame);
  void Popup(const QStringList& captions, int default_item);
  void Drill(const char* member, const QString& a, const QString& b = QString());
  int Rec_Count = 0;
};

// The Table Detail screen (page 33).
class TKavoSqlTableDetail : public QObject {
  Q_OBJECT
 public:
  TKavoSqlTableDetail(TForm_KAVO& form, QObject* parent = nullptr);
  TForm_KAVO& F;
  QComboBox *SQTD_RzComboBox_Catalog = nullptr, *SQTD_RzComboBox_Table = nullptr;
  QPushButton *SQTD_RzButton_Connect = nullptr, *SQTD_Button_Clear = nullptr, *SQTD_RzBmpButton_Locate = nullptr;
  QLabel *SQTD_RzPanel_Connect = nullptr, *SQTD_Panel_Out = nullptr, *SQTD_Panel_Status = nullptr;
  QScrollArea* SQTD_ScrollBox = nullptr;

  QString Name, Object_Name;
  // The request codes sent, in order (tests): "310 309 312 313 316".
  QStringList Chain;

  // True when the names are refused (patterns that would list everything).
  static bool Refused(const QString& catalog, const QString& table);
  void SQTD_RzButton_ConnectClick();
  // The drill-down's names from the combos (false: refused).
  bool TakeNames();
  void Request_SQTDB();
  void Request_SQTDT();
  void Request_SQTDP();
  void Request_SQTDI();
  void Request_SQTDU();
  void Process_SQTDB(const QByteArray& block);
  void Process_SQTDT(const QByteArray& block);
  void Process_SQTDP(const QByteArray& block);
  void Process_SQTDI(const QByteArray& block);
  // The partition and index answers.
  void Process_SQTDL(const QString& kind, const QByteArray& block);
  void Process_SQTDU(const QByteArray& block);
  void Display_SQTD_One(const QString& kind, const QByteArray& rec);
  void Display_SQTD_List(const QString& kind);
  void Display_SQTDU_KavoGrid();
  void Clear_Screen_SQTD();
  void Connect_Button_State_SQTD(int state);

 signals:
  // The chain has ended (after its last step, an error or a table not found).
  void ChainDone();

 private:
  void Send(int code, char usage, int size, void (TKavoSqlTableDetail::*reply)(const QByteArray&));
  void SendList(const QString& kind, int code, int size);
  void Collected();
  void End();
  QByteArray base_, table_;
};

class TKavoSqlmpScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoSqlmpScreens(TForm_KAVO& form, TKavoFilesScreens* files, QObject* parent = nullptr);
  ~TKavoSqlmpScreens() override;

  // TKavoScreen.
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  TKavoSqlmpScreen* Screen(const QString& code) const;
  TKavoSqlTableDetail* SQTD = nullptr;
  TKavoListScreen* SQS = nullptr;

 private:
  void WireSQS();
  TForm_KAVO& F;
  TKavoFilesScreens* Files;
  std::vector<std::unique_ptr<TKavoSqlmpScreen>> screens_;
  std::unique_ptr<TKavoListScreen> sqs_;
};

// Puts the SQL/MP screens into the window; files gives the name editor and
// the OSS path panel (null: the Statement screen has neither).
TKavoSqlmpScreens* KavoSqlmpScreens_Install(TForm_KAVO& form, TKavoFilesScreens* files);
