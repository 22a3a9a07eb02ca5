// The mail component of the desktop programs: a message of a recipient, a
// subject and text lines, handed to the desktop's mail program.
#include "client/platform/kavo_mail.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUrlQuery>

namespace {

KavoMailOpener& Opener() {
  static KavoMailOpener o;
  return o;
}

bool& Recording() {
  static bool r = false;
  return r;
}

// A header value on one line: line breaks and other control characters as blanks.
QString OneLine(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c.unicode() < 32 || c.unicode() == 127) c = ' ';
  return r;
}

QString Encoded(const QString& s, const QByteArray& keep = QByteArray()) {
  return QString::fromLatin1(QUrl::toPercentEncoding(s, keep));
}

bool Open(const QUrl& url) {
  if (Recording()) {
    KavoMailsSent() << url;
    return true;
  }
  // Runs driven from outside (the automation hook) record into a file.
  const QString file = qEnvironmentVariable("KAVO_MAIL_RECORD");
  if (!file.isEmpty()) {
    QFile f(file);
    if (!f.open(QIODevice::Append)) return false;
    f.write(url.toString(QUrl::FullyEncoded).toLatin1() + "\n");
    return true;
  }
  if (Opener()) return Opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace

QUrl KavoMailUrl(const QString& to, const QString& subject, const QStringList& lines) {
  QUrl url;
  url.setScheme("mailto");
  // The recipient keeps its "@"; "?", "&", "," and the rest are encoded.
  url.setPath(Encoded(OneLine(to).trimmed(), "@"), QUrl::StrictMode);
  QUrlQuery q;
  // Values go in already encoded, so "&", "=", "+", "#" and "%" stay data.
  if (!subject.isEmpty()) q.addQueryItem("subject", Encoded(OneLine(subject)));
  q.addQueryItem("body", Encoded(lines.join("\r\n")));
  url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

QByteArray KavoMailEml(const QString& to, const QString& subject, const QStringList& lines) {
  QByteArray m;
  if (!to.trimmed().isEmpty()) m += "To: " + OneLine(to).trimmed().toUtf8() + "\r\n";
  m += "Subject: " + OneLine(subject).toUtf8() + "\r\n";
  m += "X-Unsent: 1\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Transfer-Encoding: 8bit\r\n\r\n";
  for (const QString& l : lines) m += l.toUtf8() + "\r\n";
  return m;
}

bool TKavoSendMessage::Send() {
  const QUrl url = KavoMailUrl(To, Subject, MessageText);
  if (url.toString(QUrl::FullyEncoded).size() <= kKavoMailUrlMax) return Open(url);
  QTemporaryFile f(QDir::tempPath() + "/KAVO-mail-XXXXXX.eml");
  f.setAutoRemove(false);  // the mail program reads it after we return
  if (!f.open()) return false;
  const QByteArray eml = KavoMailEml(To, Subject, MessageText);
  if (f.write(eml) != eml.size()) {
    f.remove();
    return false;
  }
  f.close();
  return Open(QUrl::fromLocalFile(f.fileName()));
}

void KavoSetMailOpener(KavoMailOpener opener) { Opener() = std::move(opener); }

void KavoMailRecord(bool on) {
  Recording() = on;
  if (!on) KavoMailsSent().clear();
}

QList<QUrl>& KavoMailsSent() {
  static QList<QUrl> sent;
  return sent;
}

bool TKavoMail::OpenWithDesktop(const KavoMailMessage& m) {
  TKavoSendMessage s;
  s.To = m.To;
  s.Subject = m.Subject;
  s.MessageText = m.Lines;
  return s.Send();
}

bool TKavoMail::Send(const KavoMailMessage& m) const { return Sender ? Sender(m) : OpenWithDesktop(m); }
