// The file alters: the table of alter codes (36 to 64) with their request
// 307, the Files pop-up's alter items and dialogs, the change panels'
// handlers, the alter requests run over the marked files and their replies.

#include "client/screens/kavo_file_lists.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_form.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_file_lists_parts.h"
#include "client/screens/kavo_file_locator.h"
#include "client/screens/kavo_files_screens.h"
#include "client/views/kavo_views.h"

namespace {

// Field widths of request 307.
constexpr int kNameWidth = 47, kOwnerWidth = 80, kSecurityWidth = 4;

using namespace kavo_file_lists_parts;

}  // namespace

// ------------------------------------------------------------ the alter table

const std::vector<KavoFileAlter>& KavoFileAlters() {
  // Each row ties a code to its menu item, dialog kind, two button captions and the bytes it sets
  // in the request. On and off pairs share both offsets and differ only in the last character: 38
  // and 39 both flag byte 361, then put T or F in byte 362. An offset of -1 means there is no such
  // value byte.
  static const std::vector<KavoFileAlter> t = {
      {36, "FF_PopupItem_PurgeFile", "Purge File", 'n', "Purge ONLY File = ", "Purge All Selected Files", 248, -1, ' '},
      {37, "FF_PopupItem_PurgeDataFile", "PurgeData File", 'n', "PurgeData ONLY File = ", "PurgeData All Selected Files", 372, -1, ' '},
      {38, "FF_PopupItem_SubItem_Audited", "Audited", 'n', "Audit ON ONLY File = ", "Audit ON Selected Files", 361, 362, 'T'},
      {39, "FF_PopupItem_SubItem_NotAudited", "Not Audited", 'n', "Audit OFF ONLY File = ", "Audit OFF All Selected Files", 361, 362, 'F'},
      {40, "FF_PopupItem_SubItem_MakeLicensed", "Make Licensed", 'n', "License ONLY File = ", "License All Selected Files", 344, 345, 'T'},
      {41, "FF_PopupItem_SubItem_RevokeLicense", "Revoke License", 'n', "Revoke License ONLY File = ", "Revoke License All Selected Files", 344, 345, 'F'},
      {42, "FF_PopupItem_SubItem_MakeProgId", "Make ProgId", 'n', "ProgId ON ONLY File = ", "ProgId ON All Selected Files", 346, 347, 'T'},
      {43, "FF_PopupItem_SubItem_RevokeProgId", "Revoke ProgId", 'n', "ProgId OFF ONLY File = ", "ProgId OFF All Selected Files", 346, 347, 'F'},
      {44, "FF_PopupItem_SubItem_AuditCompressOn", "Audit Compress ON", 'n', "Audit Compress ON ONLY File = ", "Audit Compress ON All Selected Files", 342, 343, 'T'},
      {45, "FF_PopupItem_SubItem_AuditCompressOff", "Audit Compress OFF", 'n', "Audit Compress OFF ONLY File = ", "Audit Compress OFF All Selected Files", 342, 343, 'F'},
      {46, "FF_PopupItem_SubItem_BufferedWritesON", "Buffered Writes ON", 'n', "Buffered Writes ON ONLY File = ", "Buffered Writes ON All Selected Files", 334, 335, 'T'},
      {47, "FF_PopupItem_SubItem_BufferedWritesOFF", "Buffered Writes OFF", 'n', "Buffered Writes OFF ONLY File = ", "Buffered Writes OFF All Selected Files", 334, 335, 'F'},
      {48, "FF_PopupItem_SubItem_VerifyWritesON", "Verify Writes ON", 'n', "Verify Writes ON ONLY File = ", "Verify Writes ON All Selected Files", 330, 331, 'T'},
      {49, "FF_PopupItem_SubItem_VerifyWritesOFF", "Verify Writes OFF", 'n', "Verify Writes OFF ONLY File = ", "Verify Writes OFF All Selected Files", 330, 331, 'F'},
      {50, "FF_PopupItem_SubItem_SerialWritesON", "Serial Writes ON", 'n', "Serial Writes ON ONLY File = ", "Serial Writes ON All Selected Files", 332, 333, 'T'},
      {51, "FF_PopupItem_SubItem_SerialWritesOFF", "Serial Writes OFF", 'n', "Serial Writes OFF ONLY File = ", "Serial Writes OFF All Selected Files", 332, 333, 'F'},
      {52, "FF_PopupItem_SubItem_ClearOnPurgeON", "Clear-On-Purge ON", 'n', "Clear-on-Purge ON ONLY File = ", "Clear-on-Purge ON All Selected Files", 348, 349, 'T'},
      {53, "FF_PopupItem_SubItem_ClearOnPurgeOFF", "Clear-On-Purge OFF", 'n', "Clear-on-Purge OFF ONLY File = ", "Clear-on-Purge OFF All Selected Files", 348, 349, 'F'},
      {54, "FF_PopupItem_SubItem_RefreshEOFON", "Refresh EOF ON", 'n', "Refresh EOF ON ONLY File = ", "Refresh EOF ON All Selected Files", 363, 364, 'T'},
      {55, "FF_PopupItem_SubItem_RefreshEOFOFF", "Refresh EOF OFF", 'n', "Refresh EOF OFF ONLY File = ", "Refresh EOF OFF All Selected Files", 363, 364, 'F'},
      {56, "FF_PopupItem_SubItem_ThisPartitionOnly", "This Partition Only", 'n', "Reset Broken Flag (This Partition) ONLY File = ", "Reset Broken Flag (This Partition) All Selected Files", 365, 247, 'T'},
      {57, "FF_PopupItem_SubItem_AllPartitions", "All Partitions", 'n', "Reset Broken Flag (All Partitions) ONLY File = ", "Reset Broken Flag (All Partitions) All Selected Files", 365, 247, 'F'},
      {58, "FF_PopupItem_RenameFile", "Rename File ...", 't', "Rename File - ", "Disabled - single file only", 373, -1, ' '},
      {59, "FF_PopupItem_SetFileSecurity", "Set File Security ...", 't', "Change File Security for File - ", "Change File Security for All Selected Jobs", 350, -1, ' '},
      {60, "FF_PopupItem_SetFileOwner", "Set File Owner ...", 't', "Change File Owner for File - ", "Change File Owner for All Selected Jobs", 249, -1, ' '},
      {61, "FF_PopupItem_SetFileCode", "Set File Code ...", 'd', "Change File Code for File = ", "Change File Code for All Selected Jobs", 355, -1, ' '},
      {62, "FF_PopupItem_SetFileMaxExtents", "Set File Max Extents ...", 'd', "Change File Max Extents for File = ", "Change File Max Extents for All Selected Jobs", 336, -1, ' '},
      {63, "FF_PopupItem_AllocateExtents", "Allocate Extents ...", 'd', "Allocate Extents for File = ", "Allocate Extents for All Selected Jobs", 366, -1, ' '},
      {64, "FF_PopupItem_DeAllocateExtents", "Deallocate Extents", 'n', "Deallocate Extents ", "Deallocate Extents All Selected Files", 366, -1, ' '},
  };
  return t;
}

const KavoFileAlter* KavoFileAlterOf(int code) {
  // The result points into the static table, so it stays valid after the call. A code outside the
  // table's 36 to 64 gives null, which callers test before use.
  for (const KavoFileAlter& a : KavoFileAlters())
    if (a.Code == code) return &a;
  return nullptr;
}

// Builds the whole 723-byte request from the file name, the action code and the new value. An
// empty result means refusal, with the reason in refused when the caller passed a pointer;
// Request_FFA uses this to test a request before it takes an id.
QByteArray KavoBuildFileAlter(const Ctrl_FFA_def& c, const QString& id, QString* refused) {
  auto refuse = [refused](const QString& why) {
    if (refused) *refused = why;
    return QByteArray();
  };
  const KavoFileAlter* a = KavoFileAlterOf(c.Action_Code);
  if (!a) return refuse(" Unknown file action " + QString::number(c.Action_Code));
  QString name = c.Name.trimmed();
  // One closing dot is dropped before the length test, so a name of 47 characters plus a dot still
  // fits its field.
  if (name.endsWith('.')) name.chop(1);
  if (name.isEmpty()) return refuse(" No file name given: nothing sent");
  // A name cut to its field could name another file: refused, never cut.
  if (name.size() > kNameWidth)
    return refuse(QString(" File name longer than %1 characters: nothing sent").arg(kNameWidth));
  const QString obj = c.Object_Name.trimmed();
  // Only the three text alters have a width here. For the other codes it is 0, so an Object_Name
  // left over from an earlier dialog neither blocks them nor gets sent.
  const int width = a->Code == 58 ? kNameWidth : a->Code == 59 ? kSecurityWidth : a->Code == 60 ? kOwnerWidth : 0;
  if (width && obj.size() > width) {
    // A nonzero width means the code is 58, 59 or 60, so code minus 58 stays within these three
    // entries: 59 gives index 1, "Security".
    static const char* what[] = {"New file name", "Security", "Owner"};
    return refuse(QString(" %1 longer than %2 characters: nothing sent").arg(what[a->Code - 58]).arg(width));
  }
  QByteArray m = UT_Init_Msg(723, 307);
  // The id is cut to 20 bytes and replaces the same number of bytes, so the message keeps its
  // length and later offsets hold. The empty id of a trial build changes nothing.
  const QByteArray rid = id.toLatin1().left(20);
  m.replace(45, rid.size(), rid);
  Put(m, 200, name, kNameWidth);
  // The flag byte selects the alter and the value byte, where there is one, carries its direction.
  // Revoke License (41) sets byte 344 to T and byte 345 to F.
  m[a->Flag] = 'T';
  if (a->Value >= 0) m[a->Value] = a->ValueChar;
  // Each value field starts one byte after its flag: the file code has flag 355 and digits from
  // 356. Codes 63 and 64 share flag 366, so only the number tells them apart, and 64 sends five
  // zeros.
  switch (a->Code) {
    case 58: Put(m, 374, obj, kNameWidth); break;
    case 59: Put(m, 351, obj, kSecurityWidth); break;
    case 60: Put(m, 250, obj, kOwnerWidth); break;
    case 61: Put(m, 356, Zero5(c.Number), 5); break;
    case 62: Put(m, 337, Zero5(c.Number), 5); break;
    case 63: Put(m, 367, Zero5(c.Number), 5); break;
    case 64: Put(m, 367, "00000", 5); break;
    default: break;
  }
  m[722] = '<';
  return m;
}

// ------------------------------------------------------------ alters

QWidget* TKavoFileListScreens::AlterHost() const {
  // Gives the widget that carries the confirmation and dialog panels. On any page but these two,
  // or on page 24 before FD_Request is set, it is null and the callers do nothing.
  if (F.G_Current_Page == 24 && FD_Request) return F.centralWidget() ? F.centralWidget() : &F;
  if (F.G_Current_Page != 22) return nullptr;
  TFrKavoGrid* g = FF->Grid();
  return g ? static_cast<QWidget*>(g) : FF->Page;
}

void TKavoFileListScreens::Confirm(QWidget* host) { Panels.Place(Panels.Main_RzPanel_Confirm, host); }

// Decides between asking and acting. With confirmation wanted the panel is shown and the user
// picks one file or all; without it, marked files start the run over all marks at once, and no
// marks means the single file.
void TKavoFileListScreens::OfferChange(QWidget* host) {
  // Marks anywhere in the answer count, not only on the page shown.
  if (MarkedCount() > 0) {
    Panels.Main_RzButton_ChangeAll->setEnabled(true);
    if (!F.Settings.ConfirmWanted) {
      Panels.Main_Button_ChangeAllClick();
      return;
    }
  }
  if (F.Settings.ConfirmWanted)
    Confirm(host);
  else
    Panels.Main_Button_ChangeSingleClick();
}

void TKavoFileListScreens::WireAlters() {
  // One handler serves the whole range 36 to 64, so its routines read the code in hand from
  // Pending_Change. They cover a dialog's Change, the single change, the step through the marked
  // files, and Enter.
  Panels.AddHandler({36, 64, [this] {
                       // A dialog's Change.
                       const int code = Panels.Pending_Change;
                       QWidget* host = AlterHost();
                       if (!host) return;
                       // A rename has one new name, so it bypasses OfferChange, which could start
                       // a run over the marks. Even with files marked, it goes to the single
                       // change only.
                       if (code == 58) {
                         if (F.Settings.ConfirmWanted) {
                           Panels.Main_RzButton_ChangeSingle->setText("Rename File - " + Ctrl_FFA.Name + " to " +
                                                                      Panels.Main_Edit_ChangeOne->text().trimmed());
                           Panels.Main_RzButton_ChangeAll->setText("Disabled - single file only");
                           Panels.Main_RzButton_ChangeAll->setEnabled(false);
                           Confirm(host);
                         } else {
                           Panels.Main_Button_ChangeSingleClick();
                         }
                         return;
                       }
                       OfferChange(host);
                     },
                     [this] {
                       // Change ONLY.
                       const int code = Panels.Pending_Change;
                       if (Ctrl_FFA.Name.isEmpty()) return;
                       // The panel's value is copied just before sending, so it is the one the
                       // user last entered. An empty text sends nothing, and codes up to 57 need
                       // no value.
                       if (code >= 58 && code <= 60) {
                         Ctrl_FFA.Object_Name = Panels.Main_Edit_ChangeOne->text().trimmed();
                         if (Ctrl_FFA.Object_Name.isEmpty()) return;
                       } else if (code >= 61 && code <= 63) {
                         Ctrl_FFA.Number = Panels.Main_RzSpinEdit_ChangeNbr->value();
                       } else if (code == 64) {
                         Ctrl_FFA.Number = 0;
                       }
                       Request_FFA();
                     },
                     [this] { Request_FFA_Next(); },
                     // Enter in the text field acts as the Change button: the
                     // confirmation setting holds for it too.
                     [this] { Panels.Main_Button_ChangeOneClick(); }});
}

void TKavoFileListScreens::FF_PopupItem_FileAlterClick(const QString& item) {
  const KavoFileAlter* a = nullptr;
  // Only rows of kind 'n' match here; items that need a text or a number go through
  // FF_PopupItem_DialogClick instead.
  for (const KavoFileAlter& x : KavoFileAlters())
    if (item == x.Item && x.Dialog == 'n') a = &x;
  QWidget* host = AlterHost();
  if (!a || !host) return;
  // Both must name the same alter: the panel routines go by Pending_Change, while the request is
  // built from Action_Code.
  Panels.Pending_Change = Ctrl_FFA.Action_Code = a->Code;
  if (a->Code == 64) Ctrl_FFA.Number = 0;
  Panels.Main_RzButton_ChangeSingle->setText(a->Only + Ctrl_FFA.Name);
  Panels.Main_RzButton_ChangeAll->setText(a->All);
  // Starts disabled because OfferChange enables it only when at least one file is marked.
  Panels.Main_RzButton_ChangeAll->setEnabled(false);
  OfferChange(host);
}

void TKavoFileListScreens::FF_PopupItem_DialogClick(int code) {
  const KavoFileAlter* a = KavoFileAlterOf(code);
  QWidget* host = AlterHost();
  if (!a || !host) return;
  // Turns cell text into a starting number: "500 " gives 500, while empty or non-numeric text
  // gives the default.
  auto whole = [](const QString& t, int def) {
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : def;
  };
  if (F.G_Current_Page == 24) {
    // The File Detail page: the values of its file row.
    TFrKavoGrid* g = F.Views().Frame("FDF");
    // Fixed rows and rows past the end yield an empty string, so the dialogs then open with their
    // defaults.
    auto cell = [g](int id) {
      const int row = TKavoListScreen::Popup_Row;
      return g && row >= g->Grid->FixedRows() && row < g->Grid->RowCount() ? g->Grid->Cells(g->Grid->OrigCol(id), row).trimmed()
                                                                          : QString();
    };
    // These five texts seed the dialogs below: maximum extents, allocated extents, file code,
    // owner and security. On the list page this routine leaves them as they were.
    Ctrl_FFA.Text_1 = cell(20);
    Ctrl_FFA.Text_2 = cell(21);
    Ctrl_FFA.Text_3 = cell(3);
    Ctrl_FFA.Text_4 = cell(9);
    Ctrl_FFA.Text_5 = cell(10);
  }
  const QString rename = F.G_Current_Page == 24 ? Ctrl_FFA.Name : FF->CellText(TKavoListScreen::Popup_Row, 2);
  switch (code) {
    case 58: Panels.ShowText("Rename File", "FileName", rename, host); break;
    case 59: Panels.ShowText("Change File Security", "Security", Ctrl_FFA.Text_5, host); break;
    case 60: Panels.ShowText("Change File Owner", "Owner", Ctrl_FFA.Text_4, host); break;
    case 61: Panels.ShowNumber("Change File Code", "File Code", whole(Ctrl_FFA.Text_3, 0), 0, 9999, host); break;
    case 62:
      Panels.ShowNumber("Change File Max Extents", "Max Extents", whole(Ctrl_FFA.Text_1, 16), 16, 978, host);
      break;
    case 63:
      // The maximum extents limit the number offered, but the limit is held to at least 1 so the
      // range cannot turn upside down. A maximum of 0 gives 1 to 1, and an unreadable one gives 1
      // to 16.
      Panels.ShowNumber("Allocate Extents", "Allocate Extents", whole(Ctrl_FFA.Text_2, 1), 1,
                        std::max(1, whole(Ctrl_FFA.Text_1, 16)), host);
      break;
    default: return;
  }
  // Reached only when a dialog was opened, so a code without one leaves the pending action and
  // captions alone.
  Panels.Main_RzButton_ChangeSingle->setText(a->Only + Ctrl_FFA.Name);
  Panels.Main_RzButton_ChangeAll->setText(a->All);
  Panels.Pending_Change = Ctrl_FFA.Action_Code = code;
}

// Sends one alter for the file in Ctrl_FFA, for a single change as well as for each step of a run.
// Process_FF_Alter takes the reply and decides whether another file follows.
void TKavoFileListScreens::Request_FFA() {
  const bool detail = F.G_Current_Page == 24 && FD_Request;
  if (F.G_Current_Page != 22 && !detail) return;
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  QString refused;
  // The bytes first: a request that cannot be built soundly is not sent.
  const QByteArray probe = KavoBuildFileAlter(Ctrl_FFA, QString(), &refused);
  // A refusal also ends a run over marked files, since no reply will come to carry it on. The
  // remaining marks stay.
  if (probe.isEmpty()) {
    Status(refused);
    Panels.Change_All_Running = false;
    return;
  }
  // "Working..." at the grid's left edge, below its fixed rows.
  if (TFrKavoGrid* g = FF->Grid(); g && !detail) {
    QWidget* w = Panels.Main_RzPanel_Working;
    // The grid position is mapped to the panel's parent because move() works in the parent's
    // coordinates. With one fixed row the panel sits 18 pixels down.
    const QPoint at = g->Grid->mapTo(w->parentWidget(), QPoint(0, g->Grid->FixedRows() * 18));
    w->move(at);
    w->show();
    w->raise();
  }
  // The previous id is released before Req_Id is overwritten, as this is where it is kept.
  mc.UT_MsgCtrl_Delete(Ctrl_FFA.Req_Id);
  // The id must exist before the final build, because it is written into the message. That is why
  // the request is built twice, first without an id and then with it.
  Ctrl_FFA.Req_Id = mc.UT_MsgCtrl_Add(detail ? FD_Out : FF->Panel_Out, detail ? FD_Status : FF->Panel_Status,
                                      false, 0, false, [this](const QByteArray& b) { Process_FF_Alter(b); });
  // Kept apart from the message, which drops a closing dot, so the reply can find the record by
  // the name the list shows.
  altering_ = Ctrl_FFA.Name.trimmed();
  ++AlterRequests;
  FF->setProperty("kavoAlterRequests", AlterRequests);
  mc.UT_MsgCtrl_Send_Msg(KavoBuildFileAlter(Ctrl_FFA, Ctrl_FFA.Req_Id, nullptr));
  if (detail)
    FD_State(1);
  else
    FF->Connect_Button_State(1);
}

// One step of a run over the marks. With files A and B marked, A is sent; its reply unmarks A and
// calls this again for B. The value is read from the panel at each step.
void TKavoFileListScreens::Request_FFA_Next() {
  Ctrl_FFA.Object_Name = Panels.Main_Edit_ChangeOne->text().trimmed();
  Ctrl_FFA.Number = Ctrl_FFA.Action_Code == 64 ? 0 : Panels.Main_RzSpinEdit_ChangeNbr->value();
  int first = 0;
  if (MarkedCount(&first) > 0) {
    Ctrl_FFA.Name = RecordField(first, 2);
    Request_FFA();
    return;
  }
  // With no marks to work on, the run ends and the list is requested again.
  Panels.Change_All_Running = false;
  Panels.Main_RzPanel_Working->hide();
  FF->Connect_Button_State(0);
  FF->RzButton_ConnectClick();
}

// Removing the mark is what moves a run forward: the next file is found by its mark, so a mark
// left in place would send the same file again. Only the first marked record with this name is
// cleared.
void TKavoFileListScreens::UnmarkFile(const QString& name) {
  TFrKavoGrid* g = FF->Grid();
  if (!g) return;
  TKavoMemData* m = g->Grid->mData();
  for (int rec = 1; rec <= m->RecordCount(); ++rec)
    if (RecordField(rec, 0) == "X" && RecordField(rec, 2) == name) {
      // The record must be made current before its field is set and posted. The visible rows are
      // then matched by the record number in column 1, since a page need not show this record.
      m->SetRecNo(rec);
      m->SetField("Col_0", QString());
      m->Post();
      // The mark on the page shown goes too.
      for (int row = g->Grid->FixedRows(); row < g->Grid->RowCount(); ++row)
        if (g->Grid->Cells(1, row).trimmed() == QString::number(rec)) g->Grid->SetCells(0, row, QString());
      return;
    }
  // Not found: the chain cannot tell which file is next.
  Panels.Change_All_Running = false;
}

void TKavoFileListScreens::Process_FF_Alter(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, kavo::kHeaderSize);
  // The detail page handles one file, so no run continues here. Success asks for the details again
  // to show the new values; an error leaves the page as it is.
  if (F.G_Current_Page == 24 && FD_Request) {
    FD_State(0);
    if (rec[kavo::kHdrErrorIndicator] != '2') FD_Request();
    return;
  }
  // A reply that arrives after the user has left the list page is dropped, so it neither touches
  // the list nor sends another alter.
  if (F.G_Current_Page != 22) return;
  if (rec[kavo::kHdrErrorIndicator] == '2') {
    // The server's text is in the status panel; the chain stops with the
    // files not yet altered still marked.
    FF->Connect_Button_State(0);
    Panels.Main_RzPanel_Working->hide();
    Panels.Change_All_Running = false;
    return;
  }
  if (Panels.Change_All_Running) {
    // The record of the file just altered, by its name.
    UnmarkFile(altering_);
    // The running flag is tested again because UnmarkFile clears it when it finds no matching
    // record.
    if (Panels.Change_All_Running && MarkedCount() > 0) {
      Request_FFA_Next();
      return;
    }
  }
  // Reached after a single change, after the last marked file, or when a run was broken off for
  // want of its record. In each case the list is fetched again to show the result.
  Panels.Change_All_Running = false;
  Panels.Main_RzPanel_Working->hide();
  FF->Connect_Button_State(0);
  FF->RzButton_ConnectClick();
}
