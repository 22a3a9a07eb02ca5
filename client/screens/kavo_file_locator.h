// The file locator panel of the main window (FL_RzPanel_LocateFile): the
// monitored system's volumes, their subvolumes and their files as a tree
// (requests 302 and 383 names only, 301 for one name), one file's code,
// size, dates, security and owner, and "Use the located file", which hands
// the chosen name to the name combo of the screen that opened the panel.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TForm_KAVO;
class TKavoPanel;

class TKavoFileLocator : public QObject {
  Q_OBJECT
 public:
  explicit TKavoFileLocator(TForm_KAVO& form);

  TKavoPanel* FL_RzPanel_LocateFile = nullptr;
  QTreeWidget* FL_RzTreeView_TandemFiles = nullptr;
  QLabel *FL_Panel_LocateFileCode = nullptr, *FL_Panel_LocateFileSize = nullptr, *FL_Panel_LocateFileDate = nullptr,
         *FL_Panel_LocateFileCreate = nullptr, *FL_Panel_LocateFileSecurity = nullptr,
         *FL_Panel_LocateFileOwner = nullptr, *FL_Panel_LocateFileIoOut = nullptr;
  QPushButton *FL_Button_LocateFileUseIt = nullptr, *FL_RzButton_LocateExit = nullptr;

  // The file-code filter of the file level (0 none) and the pattern asked.
  qint32 Number = 0;
  QString Name;
  bool Locate_File_Info = false;
  QByteArray Located_File;

  // Opens the panel with a caption, tag and file-code filter and asks the volumes.
  void Open(const QString& caption = "File Locator", int tag = 0, int number = 0);
  void File_RzBmpButton_LocateClick() { Open(); }
  void Request_FV_List();
  void Request_FS_List(QTreeWidgetItem* volume);
  void Request_FF_List(QTreeWidgetItem* node);
  void Process_FV_List(const QByteArray& block);
  void Process_FS_List(const QByteArray& block);
  void Process_FF_List(const QByteArray& block);
  void FL_RzTreeView_TandemFilesMouseDown(QTreeWidgetItem* item);
  void FL_Button_LocateFileUseItClick();

 signals:
  // "Use the located file" with the tag the panel was opened with.
  void FileUsed(int tag, const QString& name);

 private:
  // A node by its path of texts (volume, subvolume, file); null when it is gone.
  QTreeWidgetItem* NodeAt(const QStringList& path) const;
  static QStringList PathOf(QTreeWidgetItem* node);
  void Lamp(bool on);
  void ClearValues();
  TForm_KAVO& F;
  QString fv_id_, fs_id_, ff_id_;
  // The node each level's answer belongs to, as asked.
  QStringList fs_node_, ff_node_;
};

// The window's locator, made the first time it is asked for.
TKavoFileLocator& KavoFileLocator(TForm_KAVO& form);
