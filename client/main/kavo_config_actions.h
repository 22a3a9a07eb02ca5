// The configuration screen's "Actions" tab (the settings-file export and
// the maker's web and mail links) and the main window's help: which help
// formats are installed beside the program and what the Help button opens.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class TForm_KAVO;

// Copies source to target. An existing target is first renamed to target
// + ".old" in one rename that replaces an older ".old"; nothing is deleted,
// so a failed rename loses no copy. status1 and status2 get the panels'
// texts; false when the export failed.
bool KavoExportIniFile(const QString& source, const QString& target, QString* status1, QString* status2);

// The mail link to the maker's support address with the serial number and
// the two versions in its body, every value percent-encoded.
QUrl KavoSupportMailUrl(const QString& serial, const QString& client_version, const QString& server_version);
inline constexpr const char* kKavoMakerWeb = "https://www.greymarsh.example/";
inline constexpr const char* kKavoMakerSupport = "support@greymarsh.example";

class TKavoConfigActions final : public QObject {
  Q_OBJECT
 public:
  explicit TKavoConfigActions(TForm_KAVO& f);
  static TKavoConfigActions* Of(TForm_KAVO& f);

  // Opens a file or web address with the desktop's handler; tests replace it.
  std::function<void(const QUrl&)> OpenUrl;
  // The file name for the settings export; empty when the user cancels.
  std::function<QString(const QString& title, const QString& start)> ChooseIniFile;

  void UT_CheckForHelp();
  void Main_Button_HelpClick();
  void C_Button_INI_ExportClick();
  void C_SpeedButton_WebClick();
  void C_SpeedButton_EMailClick();

  // The two lines under "Export INI File" that tell how the export went.
  QLabel *C_Panel_ExportStatus1 = nullptr, *C_Panel_ExportStatus2 = nullptr;

 private:
  TForm_KAVO& f_;
};
