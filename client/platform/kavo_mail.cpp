#include "client/platform/kavo_mail.h"

#include <QProcess>
#include <QUrl>

QByteArray KavoMailtoUrl(const KavoMailMessage& m) {
  // Only the unreserved characters stay as they are: '&', '?', '=', '%',
  // CR and LF in a value are encoded, so no value ends its field.
  QByteArray url = "mailto:" + QUrl::toPercentEncoding(m.To, "@");
  QByteArrayList query;
  if (!m.Subject.isEmpty()) query << "subject=" + QUrl::toPercentEncoding(m.Subject);
  if (!m.Lines.isEmpty()) query << "body=" + QUrl::toPercentEncoding(m.Lines.join("\r\n"));
  if (!query.isEmpty()) url += "?" + query.join('&');
  return url;
}

bool TKavoMail::OpenWithDesktop(const KavoMailMessage& m) {
  // The program and its one argument: no shell reads the URL.
  return QProcess::startDetached("xdg-open", {QString::fromLatin1(KavoMailtoUrl(m))});
}

bool TKavoMail::Send(const KavoMailMessage& m) const { return Sender ? Sender(m) : OpenWithDesktop(m); }
