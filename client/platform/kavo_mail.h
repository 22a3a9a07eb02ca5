// The mail component of the desktop programs: a message of a recipient, a
// subject and text lines, handed to the desktop's mail program. The
// message goes as a mailto: URL whose every value is percent-encoded (a
// line cannot add a header or a recipient); a message too long for a URL
// goes as an .eml file written to a temporary file. Either is opened with
// the desktop's opener (xdg-open through QDesktopServices), never through a
// shell or a command string.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The longest mailto: URL handed over as it is; longer messages go as .eml.
constexpr int kKavoMailUrlMax = 2000;

class TKavoSendMessage {
 public:
  QString To;       // "" lets the mail program ask
  QString Subject;
  QStringList MessageText;  // one entry per line
  // Hands the message over; false when nothing could be opened.
  bool Send();
};

// The mailto: URL of a message (values percent-encoded).
QUrl KavoMailUrl(const QString& to, const QString& subject, const QStringList& lines);
// The .eml text of a message: header lines without line breaks in their
// values, a blank line, the body lines, all ending CR LF.
QByteArray KavoMailEml(const QString& to, const QString& subject, const QStringList& lines);

// What opens a URL (a mailto: URL or an .eml file's URL): the desktop's
// opener by default; tests set their own. True when it was opened.
using KavoMailOpener = std::function<bool(const QUrl&)>;
void KavoSetMailOpener(KavoMailOpener opener);
// The recording stand-in: every URL handed over is kept (and nothing
// opened) until it is switched off. With KAVO_MAIL_RECORD set to a file
// name, each URL is appended to that file as a line instead of opened.
void KavoMailRecord(bool on);
QList<QUrl>& KavoMailsSent();

// A message as the viewer screens hand it over, and their sender: the
// desktop's mail program through TKavoSendMessage, or a sender of the
// screen's own (tests record the message).
struct KavoMailMessage {
  QString To, Subject;
  QStringList Lines;  // the body, joined with CR LF
};

class TKavoMail {
 public:
  std::function<bool(const KavoMailMessage&)> Sender;
  bool Send(const KavoMailMessage& m) const;
  static bool OpenWithDesktop(const KavoMailMessage& m);
};
