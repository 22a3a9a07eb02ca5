// The headless check of the connection layer: connect, shake hands, log on
// (when a user is given), take the changing system figures and print what
// the replies say.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextStream>

struct TKavoHeadlessOptions {
  QString host = "127.0.0.1";
  int port = 0;
  QString user;
  QByteArray password;  // cleared by the run
  int replies = 1;      // figures replies to wait for
  int refresh_seconds = 1;
  int timeout_ms = 20000;
  // When set, every trace line of the run is written to this file (the
  // trace export: logon fields masked as in the trace grid).
  QString trace_file;
};

// 0 when everything answered; 2 a connection or server error (printed);
// 3 no answer in time; 4 the logon was refused.
int KavoHeadlessRun(TKavoHeadlessOptions& options, QTextStream& out);
