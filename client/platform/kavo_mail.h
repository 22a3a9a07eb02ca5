// The desktop's mail stand-in: a message becomes a mailto: URL whose every
// value is percent-encoded (a line of the text cannot add a recipient or a
// header), opened with xdg-open as a program with one argument, never
// through a shell. Tests put a recording sender in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct KavoMailMessage {
  QString To, Subject;
  QStringList Lines;  // the body, joined with CR LF
};

// "mailto:" + the percent-encoded recipients, then "?subject=" and "body="
// (each only when not empty), every reserved character encoded.
QByteArray KavoMailtoUrl(const KavoMailMessage& m);

class TKavoMail {
 public:
  // What sends a message; the default opens its mailto: URL with xdg-open.
  std::function<bool(const KavoMailMessage&)> Sender;
  bool Send(const KavoMailMessage& m) const;
  static bool OpenWithDesktop(const KavoMailMessage& m);
};
