// ssKAVO without its window: the command line, the settings it reads from
// KAVO.ini, the two requests it sends and the decoding of their replies.
#include "tools/sskavo/sskavo_core.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_wire.h"
#include "client/platform/kavo_ini.h"
#include "client/platform/kavo_registry.h"

namespace sskavo {

namespace {

bool StartsWithAny(const QString& s, std::initializer_list<const char*> heads) {
  for (const char* h : heads)
    if (s.startsWith(QLatin1String(h))) return true;
  return false;
}

// The result can be joined directly with a file name. An empty folder stays empty, as adding the
// slash would turn it into the root. cleanPath drops a trailing slash except on the root itself,
// hence the test before one is added.
QString WithSlash(const QString& dir) {
  if (dir.isEmpty()) return dir;
  QString d = dir;
  // A value written on the other platform ends in a backslash.
  if (d.endsWith('\\')) d.chop(1);
  d = QDir::cleanPath(d);
  return d.endsWith('/') ? d : d + '/';
}

// The reply bytes from offset 0, blank-padded or cut to the size.
QByteArray Padded(const QByteArray& reply, int size) {
  QByteArray b = reply.left(size);
  if (b.size() < size) b.append(QByteArray(size - b.size(), ' '));
  return b;
}

// Latin-1 gives one character per byte, so widths in the text match widths in the reply.
QString Field(const QByteArray& b, int off, int n) { return QString::fromLatin1(b.mid(off, n)); }

}  // namespace

StartAction ParseCommandLine(const QStringList& args) {
  StartAction a;
  const QString p1 = args.value(0).toUpper(), p2 = args.value(1).toUpper();
  // Only the start is compared, so "/p", "-P" and "/P:123" all count as preview. It returns before
  // the other flags are looked at.
  if (StartsWithAny(p1, {"/P", "-P", "P"})) {
    a.Preview = true;
    return a;
  }
  // No argument gives the dialog and a window that a click closes. "ASEXE" alone gives StayOpen
  // only, while "/S ASEXE" sets FolderDialog, StayOpen and FullScreen together.
  a.FolderDialog = StartsWithAny(p1, {"/C", "-C", "C"}) || p1.isEmpty() || (p1 == "/S" && p2 == "ASEXE");
  a.StayOpen = p1 == "ASEXE" || p2 == "ASEXE";
  a.FullScreen = p1 == "/S" || p1 == "-S" || p1 == "S";
  return a;
}

Settings ReadSettings(const TKavoIni& ini) {
  Settings s;
  // A file without the thresholds takes the client's first-use values (a
  // threshold of 0 would paint every busy CPU red).
  s.CpuYellow = ini.ReadInteger("User Settings", "CPU Yellow", 80);
  s.CpuRed = ini.ReadInteger("User Settings", "CPU Red", 90);
  s.Default.Addr = ini.ReadString("Collector_Default", "Addr");
  s.Default.Port = ini.ReadString("Collector_Default", "Port");
  s.Default.Name = ini.ReadString("Collector_Default", "Name");
  // The clamp keeps a negative or oversized count within the buttons the form has.
  int count = std::clamp(ini.ReadInteger("User Settings", "Collector Count", 0), 0, kMaxSystems);
  // A key missing from one section takes the value of the section before it, so systems that share
  // a port need it only once. The first section falls back to empty strings, not to
  // Collector_Default.
  System_Info_def prev;
  for (int n = 1; n <= count; ++n) {
    const QString sec = "Collector_" + QString::number(n);
    System_Info_def sys;
    sys.Addr = ini.ReadString(sec, "Addr", prev.Addr);
    sys.Port = ini.ReadString(sec, "Port", prev.Port);
    sys.Name = ini.ReadString(sec, "Name", prev.Name);
    s.Systems << sys;
    prev = sys;
  }
  return s;
}

// The message doubles as the success flag: it is cleared for a good port, and the form connects
// only while it is empty. A port of "70000" parses but is above 65535, so it gives 0 and a
// message.
int PortNumber(const System_Info_def& sys, QString* message) {
  const QString name = sys.Name.trimmed().isEmpty() ? QString("(no name)") : sys.Name.trimmed();
  const QString t = sys.Port.trimmed();
  bool ok = false;
  int port = t.toInt(&ok, 10);
  if (t.isEmpty()) {
    if (message) *message = "No port is set for system " + name + " in KAVO.ini";
    return 0;
  }
  if (!ok || port < 1 || port > 65535) {
    if (message) *message = "The port \"" + t + "\" of system " + name + " in KAVO.ini is not a port number";
    return 0;
  }
  if (message) message->clear();
  return port;
}

const char* const kRegistryKey = "\\Software\\Greymarsh Systems, Inc.\\ssKAVO\\KAVO INI File";

// KAVO_WINDOWS_DIR wins if set, then the kavo folder under XDG_CONFIG_HOME, then the one under
// .config in the home folder.
QString DefaultSettingsFolder() {
  // Where the client keeps its own KAVO.ini.
  QString win = qEnvironmentVariable("KAVO_WINDOWS_DIR");
  if (win.isEmpty()) {
    QString cfg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (cfg.isEmpty()) cfg = QDir::homePath() + "/.config";
    win = cfg + "/kavo";
  }
  return WithSlash(win);
}

QString SettingsFolder() {
  TKavoRegistry reg;
  if (!reg.OpenKey(kRegistryKey, true)) return DefaultSettingsFolder();
  QString loc = reg.ReadString("Location").trimmed();
  // An empty value would leave the bare file name, that is whatever folder
  // the program was started in; the client's folder is the one meant.
  if (loc.isEmpty()) return DefaultSettingsFolder();
  return WithSlash(loc);
}

bool WriteSettingsFolder(const QString& folder) {
  TKavoRegistry reg;
  if (!reg.OpenKey(kRegistryKey, true)) return false;
  return reg.WriteString("Location", WithSlash(folder));
}

// The folder must already end in a slash, since the name is simply appended. If no file matches,
// the name stays KAVO.ini and the caller finds out that it does not exist.
QString SettingsFile(const QString& folder) {
  QString name = "KAVO.ini";
  for (const QString& f : QDir(folder).entryList(QDir::Files))
    if (f.compare("KAVO.INI", Qt::CaseInsensitive) == 0) name = f;
  return folder + name;
}

// Everything not set here stays blank. The length must cover the header fields, because they are
// written straight into the buffer. 44 is the message number that DecodeHeader expects back.
QByteArray BuildRequest(int code, int length) {
  QByteArray r(length, ' ');
  LB_IntToPChar(length, r.data() + kavo::kHdrMsgLength, 6);
  LB_IntToPChar(44, r.data() + kavo::kHdrMsgNbr, 6);
  LB_IntToPChar(code, r.data() + kavo::kHdrSubMsgNbr, 6);
  r[kavo::kHdrSingleResponse] = 'F';
  return r;
}

QByteArray Request207() {
  QByteArray r = BuildRequest(207, 241);
  // The end mark goes in the last byte: index 240 of 241 here, 246 of 247 in Request204.
  r[240] = '<';
  return r;
}

QByteArray Request204() {
  QByteArray r = BuildRequest(204, 247);
  r[kavo::kHdrSingleResponse] = 'T';
  // Six bytes replace six, so the length written in the header stays right.
  r.replace(200, 6, "FF0100");
  r[246] = '<';
  return r;
}

ReplyHeader DecodeHeader(const QByteArray& message) {
  ReplyHeader h;
  // Padding lets the fixed offsets be read even from a short message; a blank message number is
  // not 44, so such a message is not Valid.
  QByteArray b = Padded(message, kavo::kHeaderSize);
  long long nbr = 0, code = 0;
  if (!kavo::NumField(b, kavo::kHdrMsgNbr, 6, &nbr) || nbr != 44) return h;
  if (!kavo::NumField(b, kavo::kHdrSubMsgNbr, 6, &code)) return h;
  h.Valid = true;
  h.Code = int(code);
  // Anything but '0' is a failure, a blank included.
  if (b[kavo::kHdrErrorIndicator] != '0') {
    h.Failure = true;
    h.FailureText = Field(b, kavo::kHdrErrorText, 80).trimmed();
    if (h.FailureText.isEmpty()) h.FailureText = "Old KAVO version - unable to get info";
  }
  return h;
}

QList<CpuRecord> DecodeCpus(const QByteArray& reply) {
  QByteArray b = Padded(reply, kReply207Size);
  QList<CpuRecord> out;
  for (int c = 0; c < kCpus; ++c) {
    // Records are 24 bytes apart from offset 309, so CPU 15 starts at 669. The first byte is the
    // state and the next three hold the busy figure. A record cut off by a short reply is blank
    // and ends up as 101.
    const int o = 309 + 24 * c;
    CpuRecord r;
    const char st = b[o];
    switch (st) {
      case '2': r.Code = 102; break;
      case '3': r.Code = 105; break;
      case '4': r.Code = 106; break;
      case '5': r.Code = 107; break;
      default:
        if (st >= '0' && st <= '9' && st != '0') {
          bool ok = false;
          double v = Field(b, o + 1, 3).trimmed().toDouble(&ok);
          // The server's figure of an interval can overshoot 100 a little
          // (the busy time and the interval are read apart); 101 would also
          // read as "no record".
          r.Value = ok && std::isfinite(v) ? int(std::clamp(std::lround(v), 0L, 100L)) : 0;
          r.Code = r.Value;
          r.Redraw = true;
        } else {
          r.Code = 101;
        }
    }
    out << r;
  }
  return out;
}

QColor BarColor(int value, int yellow, int red) {
  // Tested first, as 101 would otherwise come out red. With thresholds 80 and 90, 79 is lime, 80
  // is yellow and 90 is red.
  if (value == 101) return QGuiApplication::palette().color(QPalette::Button);
  if (value < yellow) return QColor(0, 255, 0);
  if (value < red) return QColor(255, 255, 0);
  return QColor(255, 0, 0);
}

QList<ProcessLine> DecodeProcesses(const QByteArray& reply) {
  QByteArray b = Padded(reply, kReply204Size);
  QList<ProcessLine> out;
  for (int i = 0; i < kProcessLines; ++i) {
    // Lines are 268 bytes apart from offset 250, so the last of the 18 starts at 4806. Two blanks
    // at the start mean an unused line, which is also what padding leaves for a short reply.
    const int o = 250 + 268 * i;
    ProcessLine l;
    if (b.mid(o, 2) != "  ") {
      l.Shown = true;
      l.CpuPin = Field(b, o, 2) + "," + Field(b, o + 2, 5);
      l.Process = Field(b, o + 7, 8).trimmed();
      // The form aligns this column and Busy to the right; the trailing blank keeps the figure off
      // the cell's edge.
      l.Pri = LB_TrimZero(b.mid(o + 17, 5), 5) + " ";
      // The letters appear in the order P, F, R but come from bytes 27, 29 and 28.
      l.PFR = QString(b[o + 27] == 'T' ? "P" : "  ") + (b[o + 29] == 'T' ? "F" : "  ") +
              (b[o + 28] == 'T' ? "R" : "  ");
      l.Object = Field(b, o + 75, 8).trimmed();
      l.Busy = LB_TrimZero(b.mid(o + 36, 5), 5) + " ";
    }
    out << l;
  }
  return out;
}

}  // namespace sskavo
