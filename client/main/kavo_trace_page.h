// The configuration screen's "Trace Log" page (page 85): the trace grid fed
// from the session's trace ring, the decode panel for the message header of
// a traced row, the sub-message panel listing every request code, and the
// export panel.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "client/main/kavo_screen.h"

class QCheckBox;
class QLabel;
class QMouseEvent;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TForm_KAVO;
class TKavoTrace;

// One field of the 200-byte message header as the decode panel shows it:
// its label and where it stands in a trace row (counted from 1).
struct KavoTraceField {
  const char* Label;
  int First;
  int Length;
};
constexpr int kKavoTraceFieldCount = 21;
extern const std::array<KavoTraceField, kKavoTraceFieldCount> kKavoTraceFields;

// What a trace row decodes to. Decoded is false for rows that are neither a
// Send, a Recv nor a probe row carrying a message (nothing is shown then).
// A field the row is too short for stays empty.
struct KavoTraceDecoded {
  bool Decoded = false;
  bool Probe = false;
  QString RecordTime;
  std::array<QString, kKavoTraceFieldCount> Fields;
  QString StartOfData;
};
KavoTraceDecoded KavoDecodeTraceRow(const QString& row);

// The sub-message memo: the heading line, then "  nnn = name" for every code
// the server's request-code table names.
QStringList KavoSubMsgMemoLines();

class TKavoConfigTraceScreen final : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoConfigTraceScreen(TForm_KAVO& f, TKavoTrace& trace);
  void Create(QWidget* page_frame) override;
  void Enter(int page) override;
  void Leave(int page) override;
  bool eventFilter(QObject* o, QEvent* e) override;

  // The file name for a trace export; empty when the user cancels. The
  // default asks with a save dialog; tests put their own in.
  std::function<QString(const QString& title, const QString& start)> ChooseExportFile;

  // The page's handlers.
  void C_StringAlignGrid_LogMouseDown(int row, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void C_RzLabel_DC_Sub_Msg_NbrClick();
  void C_RzButton_DC_CloseClick();
  void C_RzButton_SubMsgCloseClick();
  void C_RzButton_ExportTraceLogClick();
  void C_RzButton_ExportTraceLogCloseClick();
  void C_RzCheckBox_ExportTraceLogStartupClick();
  // The trace ring has a new line in row.
  void LineAdded(int row);

  QTableWidget* C_StringAlignGrid_Log = nullptr;
  QLabel *C_RzPanel_Decode = nullptr, *C_RzPanel_SubMsgHint = nullptr, *C_RzPanel_ExportTraceLog = nullptr;
  std::array<QLabel*, kKavoTraceFieldCount> C_RzLabel_DC{};
  QLabel *C_RzLabel_DC_StartOfData = nullptr, *C_RzLabel_DC_RecordTime = nullptr, *C_RzLabel_DC_Probe = nullptr;
  QPushButton *C_RzButton_DC_Exit = nullptr, *C_RzButton_DC_Close = nullptr, *C_RzButton_SubMsgClose = nullptr;
  QPlainTextEdit* C_RzMemo_SubMsg = nullptr;
  QSpinBox *C_RzSpinEdit_ExportTraceLogCount = nullptr, *C_RzSpinEdit_ExportTraceLogSubMsg = nullptr;
  QCheckBox* C_RzCheckBox_ExportTraceLogStartup = nullptr;
  // The debug panel's "Log Export Visible", which shows and hides the export panel.
  QCheckBox* Debug_RzCheckBox_ExportLog = nullptr;
  QLabel* C_RzPanel_ExportTraceLogStatus = nullptr;
  QPushButton *C_RzButton_ExportTraceLog = nullptr, *C_RzButton_ExportTraceLogClose = nullptr;

 private:
  void BuildDecodePanel();
  void BuildExportPanel();
  void Refill();
  TForm_KAVO& f_;
  TKavoTrace& trace_;
  bool refill_due_ = false;  // lines came while the grid did not show
};
