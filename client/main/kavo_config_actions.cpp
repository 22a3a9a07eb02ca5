// The Actions tab's settings-file export and links, and the help button.
// Targets go to the desktop's handler as URLs (QDesktopServices, which
// runs xdg-open without a shell): installed files as local-file URLs, the
// user's location as typed.
#include "client/main/kavo_config_actions.h"

#include <cstdio>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QStandardPaths>
#include <QUrlQuery>

#include "client/main/kavo_form.h"

namespace {

// The installed help formats: radio button and file below the program folder.
struct HelpFormat {
  // Control name to look up in the form. UT_CheckForHelp and the Help click pass over a format
  // whose lookup gives null.
  const char* Radio;
  const char* File;
};
// Order counts: Main_Button_HelpClick walks the table from the top and opens the first format
// whose button is checked.
const HelpFormat kHelpFormats[] = {
    {"C_RzRadioButton_HTML", "Help/WebHelp/KAVO_Help.htm"},
    {"C_RzRadioButton_Flash", "Help/FlashHelp/KAVO_Help.htm"},
    {"C_RzRadioButton_WinHelp", "Help/Microsoft_HTML_Help/KAVO_Help.chm"},
};

// Ends in "/" because the table's relative file paths are appended to it directly.
QString ProgramFolder() { return QCoreApplication::applicationDirPath() + "/"; }

// On success the null style sheet removes the red that an earlier failed export left on the label.
void ShowStatus(QLabel* p, const QString& text, bool failed) {
  if (!p) return;
  p->setText(text);
  p->setStyleSheet(failed ? "color: red;" : QString());
}

}  // namespace

// Every path writes both s1 and s2, so neither may be null. The existing target is moved aside
// only after a plain copy has failed.
bool KavoExportIniFile(const QString& source, const QString& target, QString* s1, QString* s2) {
  // QFile::copy never overwrites, so an existing target makes it fail and leads to the rename
  // below.
  if (QFile::copy(source, target)) {
    *s1 = " KAVO.ini Export successful to " + target;
    s2->clear();
    return true;
  }
  const QString old = target + ".old";
  // One rename: it replaces an older ".old" and leaves both files as they
  // were when it fails.
  if (!QFileInfo::exists(target) ||
      std::rename(QFile::encodeName(target).constData(), QFile::encodeName(old).constData()) != 0) {
    *s1 = " KAVO.ini Export FAILED";
    *s2 = " Rename KAVO.ini to KAVO.ini.old failed";
    return false;
  }
  // The name is free now, so the same copy can succeed. If it fails again, the former target stays
  // under its ".old" name.
  if (!QFile::copy(source, target)) {
    *s1 = " KAVO.ini Export FAILED";
    *s2 = " FileCopy failed";
    return false;
  }
  *s1 = " KAVO.INI Export successful to " + target;
  *s2 = " Original KAVO.ini renamed KAVO.ini.old";
  return true;
}

// Builds "mailto:address?Subject=...&Body=...". The values are trimmed before they are joined, so
// " 123 " gives "Number is: 123"; the line break in the body travels as %0D%0A.
QUrl KavoSupportMailUrl(const QString& serial, const QString& client_version, const QString& server_version) {
  QUrl url;
  url.setScheme("mailto");
  url.setPath(kKavoMakerSupport);
  const QString body = "My System Serial Number is: " + serial.trimmed() + "\r\nMy Client/Server Version is: " +
                       client_version.trimmed() + "/" + server_version.trimmed();
  // Each value fully percent-encoded ("&", "=", "#" and "+" included): no
  // text of the server adds a field.
  QUrlQuery q;
  q.setQuery("Subject=" + QString::fromLatin1(QUrl::toPercentEncoding("KAVO Support Question")) +
             "&Body=" + QString::fromLatin1(QUrl::toPercentEncoding(body)));
  url.setQuery(q);
  return url;
}

// The form is the QObject parent and so deletes this object. Null controls are skipped, which
// leaves their buttons unconnected but the rest working.
TKavoConfigActions::TKavoConfigActions(TForm_KAVO& f) : QObject(&f), f_(f) {
  setObjectName("KavoConfigActions");
  f.ConfigActions = this;
  // The click handlers open their targets through this member, so replacing it redirects help, web
  // and mail alike.
  OpenUrl = [](const QUrl& u) { QDesktopServices::openUrl(u); };
  C_Panel_ExportStatus1 = f_.C<QLabel>("C_Panel_ExportStatus1");
  C_Panel_ExportStatus2 = f_.C<QLabel>("C_Panel_ExportStatus2");
  // start must be a folder without a file name, as "/KAVO.ini" is appended to it. A cancelled
  // dialog returns an empty string.
  ChooseIniFile = [this](const QString& title, const QString& start) {
    return QFileDialog::getSaveFileName(&f_, title, start + "/KAVO.ini", "Ini files (*.ini)");
  };
  if (auto* b = f_.Main_Button_Help) {
    b->setToolTip("Press to display help\n\nNote: if Help is NOT installed on the PC KAVO will\n"
                  "             attempt to connect to the Web Site Help.");
    connect(b, &QPushButton::clicked, this, &TKavoConfigActions::Main_Button_HelpClick);
  }
  if (auto* b = f_.C<QPushButton>("C_Button_INI_Export")) {
    b->setText("Export INI File");
    connect(b, &QPushButton::clicked, this, &TKavoConfigActions::C_Button_INI_ExportClick);
  }
  if (auto* b = f_.C<QAbstractButton>("C_SpeedButton_Web")) {
    b->setText(kKavoMakerWeb);
    connect(b, &QAbstractButton::clicked, this, &TKavoConfigActions::C_SpeedButton_WebClick);
  }
  if (auto* b = f_.C<QAbstractButton>("C_SpeedButton_EMail")) {
    b->setText(kKavoMakerSupport);
    connect(b, &QAbstractButton::clicked, this, &TKavoConfigActions::C_SpeedButton_EMailClick);
  }
}

TKavoConfigActions* TKavoConfigActions::Of(TForm_KAVO& f) {
  return f.ConfigActions;
}

// Matches the help choice to the installed files. If HTML is checked but its file is absent, the
// button is disabled and unchecked, and the user's own location is selected, even when another
// format is installed.
void TKavoConfigActions::UT_CheckForHelp() {
  bool any = false;
  for (const HelpFormat& h : kHelpFormats) {
    auto* r = f_.C<QRadioButton>(h.Radio);
    if (!r) continue;
    const bool installed = QFileInfo::exists(ProgramFolder() + h.File);
    r->setEnabled(installed);
    if (!installed && r->isChecked()) {
      // An exclusive group keeps one button checked: it is let go for this.
      QButtonGroup* g = r->group();
      if (g) g->setExclusive(false);
      r->setChecked(false);
      if (g) g->setExclusive(true);
    }
    // Read after the possible uncheck, so a format just let go does not count as a choice.
    any = any || r->isChecked();
  }
  if (!any)
    if (QRadioButton* u = f_.C_RzRadioButton_User) u->setChecked(true);
}

// An installed format wins over the typed location, which is used only when no format button is
// checked.
void TKavoConfigActions::Main_Button_HelpClick() {
  for (const HelpFormat& h : kHelpFormats)
    if (auto* r = f_.C<QRadioButton>(h.Radio); r && r->isChecked()) {
      OpenUrl(QUrl::fromLocalFile(ProgramFolder() + h.File));
      return;
    }
  QComboBox* c = f_.C_RzComboBox_UserHelp;
  const QString loc = c ? c->currentText().trimmed() : QString();
  // Text with a scheme stays a web address; text without one, such as "docs/help.htm", becomes a
  // local file below the current folder.
  if (!loc.isEmpty()) OpenUrl(QUrl::fromUserInput(loc, QDir::currentPath(), QUrl::AssumeLocalFile));
}

void TKavoConfigActions::C_Button_INI_ExportClick() {
  const QString source = f_.IniPath();
  const QString start =
      f_.G_Export_Path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : f_.G_Export_Path;
  const QString target = ChooseIniFile ? ChooseIniFile("Export KAVO.ini", start) : QString();
  // A cancelled dialog ends here, before the status lines are touched, so they still show the
  // previous export.
  if (target.isEmpty() || source.isEmpty()) return;
  QString s1, s2;
  const bool ok = KavoExportIniFile(source, target, &s1, &s2);
  ShowStatus(C_Panel_ExportStatus1, s1, !ok);
  ShowStatus(C_Panel_ExportStatus2, s2, !ok);
}

void TKavoConfigActions::C_SpeedButton_WebClick() { OpenUrl(QUrl(kKavoMakerWeb)); }

void TKavoConfigActions::C_SpeedButton_EMailClick() {
  // A missing label, or a control of another type, yields empty text; the mail link still opens,
  // with that value blank.
  auto text = [this](const char* n) {
    auto* l = qobject_cast<QLabel*>(f_.FindControl(n));
    return l ? l->text() : QString();
  };
  OpenUrl(KavoSupportMailUrl(text("C_Panel_SysSerial"), text("C_Panel_Client"), text("C_Panel_server")));
}
