// The File Opener (page 23, request 317) and Cache (page 26, request 318)
// screens of the Files page, both list screens (kavo_list_screen.h)
// answered once: the openers of the files of a name pattern, with their
// drill-downs to the file's detail, the opener's process and the lists of
// processes of the same program, user or home terminal; and the disk cache
// statistics of the volumes of a pattern, with the "Disk Volume Cache
// Detail" panel of one volume, its copy to the clipboard and the jump to the
// volume's files of one block size.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_list_screen.h"

class QAction;
class QLabel;
class QTableWidget;
class QFrame;

const std::vector<KavoListScreenDef>& KavoFileOpenerScreenDefs();

// The header row's height of the cache grid for a screen of that many
// logical dots per inch: 45 up to 96, 60 above.
int KavoCacheHeaderHeight(double logical_dpi);
// The cache bytes in use, in KBytes, from the four blocks-in-use cells (512,
// 1024, 2048 and 4096 bytes); a cell that is not a number counts 0.
double KavoCacheInUseKBytes(const QString& b512, const QString& b1024, const QString& b2048, const QString& b4096);
// The largest point size from start down to floor at which the text fits
// inside width x height less 4 pixels each way; floor when none does.
int KavoFitFontSize(const QString& face, bool bold, const QString& text, int width, int height, int start = 16,
                    int floor = 6);

class TKavoFileOpenerScreens : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoFileOpenerScreens(TForm_KAVO& form, QObject* parent = nullptr);
  ~TKavoFileOpenerScreens() override;

  // TKavoScreen.
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;

  TKavoListScreen* Screen(const QString& code) const;
  TKavoListScreen *FO = nullptr, *FC = nullptr;
  QCheckBox* FO_CheckBox_DiskOnly = nullptr;
  QAction *FO_PopupItem_FileDetailScreen = nullptr, *FO_PopupItem_ProcessEntityScreen = nullptr,
          *FO_PopupItem_SubItem_Objectname = nullptr, *FO_PopupItem_SubItem_UserId = nullptr,
          *FO_PopupItem_SubItem_HomeTerm = nullptr;
  QMenu* FO_PopupItem_DisplayAll = nullptr;

  // The cache detail panel.
  QFrame* FC_RzPanel_Cache = nullptr;
  QLabel *FCD_RzPanel_Volume = nullptr, *FCD_RzPanel_Bytes = nullptr, *FCD_RzPanel_InUse = nullptr,
         *FCD_RzPanel_Time = nullptr, *FCD_RzPanel_Reset = nullptr, *FCD_RzPanel_Elapsed = nullptr,
         *FCD_RzPanel_ControlPoint = nullptr;
  QTableWidget* FCD_StringAlignGrid = nullptr;
  QPushButton *FCD_RzButton_ClipBoard = nullptr, *FC_RzButton_Exit = nullptr;
  // Fills the panel from a data row of the cache grid and shows it.
  void Show_Cache_Detail(int row);
  void FC_RzButton_ExitClick();
  void FCD_RzButton_ClipBoardClick();
  // A left press on header cell col (1 to 4) of the detail table.
  void FCD_StringAlignGridMouseDown(int col);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void WireFO();
  void WireFC();
  void MakeCachePanel();
  void FO_Popup(int row);
  TForm_KAVO& F;
  std::vector<std::unique_ptr<TKavoListScreen>> screens_;
};

TKavoFileOpenerScreens* KavoFileOpenerScreens_Install(TForm_KAVO& form);
