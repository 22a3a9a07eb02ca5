// The settings a first start of the client writes, for the client itself and
// for programs that prepare a settings folder for it (make run).
#include "client/main/kavo_first_use.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <utility>

#include "client/platform/kavo_ini.h"

namespace {

const char* const kUS = "User Settings";

// The first-use [User Settings], in the order they are written.
const std::pair<const char*, const char*> kFirstUse[] = {
    {"Exist", "TRUE"},
    {"Refresh Rate", "5"},
    {"AutoUpdate Rate", "10"},
    {"Connection Timeout", "30"},
    {"DropDown Count", "8"},
    {"CPU Yellow", "80"},
    {"CPU Red", "90"},
    {"CPU Queue", "3"},
    {"Mem Queue", "1"},
    {"Disk Queue", "100"},
    {"Volume Full Red", "90"},
    {"Volume Full Yellow", "80"},
    {"File Full Red", "90"},
    {"File Full Yellow", "80"},
    {"TMF Yellow", "70"},
    {"TMF Red", "90"},
    {"VirtualMem Red", "90"},
    {"VirtualMem Yellow", "80"},
    {"Collector Count", "0"},
    {"EMS Colors", "TRUE"},
    {"Font", "Verdana"},
    {"FontSize", "Default"},
    {"EMS single line", "TRUE"},
    {"EMS refresh", "1"},
    {"EMS count", "500"},
    {"EMS-Auto", "TRUE"},
    {"ScreenSaver", "TRUE"},
    {"AutoLogon", "FALSE"},
    {"Disable Confirm", "FALSE"},
    {"Chart Smoothing", "FALSE"},
    {"Disable Hints", "FALSE"},
    {"LP Split Horizontal", "FALSE"},
    {"HS Split Horizontal", "FALSE"},
    {"Tab Style", "BUTTONS"},
    {"VadAru Back", "-2147483633"},
    {"VadAru Text", "-2147483640"},
};

}  // namespace

bool KavoIni_Write_Defaults(TKavoIni& ini, const QString& user_help) {
  TKavoIni::Batch batch(ini);
  bool ok = true;
  for (const auto& [k, v] : kFirstUse) ok = ini.WriteString(kUS, k, v) && ok;
  ok = ini.WriteString("Optional Screens", "VadAru", "FALSE") && ok;
  ok = ini.WriteString("Optional Screens", "OSS", "TRUE") && ok;
  ok = ini.WriteString("DropDown-UserHelp", "item-0", user_help) && ok;
  return batch.Commit() && ok;
}

QString KavoPrepareSettings(const QString& folder, const QString& name, const QString& addr, int port) {
  if (!QDir().mkpath(folder)) return "cannot make the folder " + folder;
  TKavoIni ini(QDir(folder).filePath("KAVO.ini"));
  if (ini.ReadString(kUS, "Exist").isEmpty() && !KavoIni_Write_Defaults(ini, kKavoDefaultUserHelp))
    return "cannot write the first-use settings to " + ini.FileName();
  const QString port_text = QString::number(port);
  TKavoIni::Batch batch(ini);
  bool ok = true;
  // The system among the defined ones, as Define Systems' Add leaves it: the
  // next [Collector_n] and the count. The previous run's default system (the
  // same name and address on another port) moves to this port with its mark;
  // a system already defined stays as the user left it.
  const int count = std::max(0, ini.ReadInteger(kUS, "Collector Count", 0));
  const QString prev_addr = ini.ReadString("Collector_Default", "Addr");
  const QString prev_port = ini.ReadString("Collector_Default", "Port");
  const QString prev_name = ini.ReadString("Collector_Default", "Name");
  int same = 0, moved = 0;
  for (int n = 1; n <= count && !same; ++n) {
    const QString sec = "Collector_" + QString::number(n);
    const QString a = ini.ReadString(sec, "Addr"), p = ini.ReadString(sec, "Port"), nm = ini.ReadString(sec, "Name");
    if (a == addr && p == port_text) same = n;
    else if (!moved && a == prev_addr && p == prev_port && nm == prev_name && nm == name && a == addr) moved = n;
  }
  if (!same && moved) {
    ok = ini.WriteString("Collector_" + QString::number(moved), "Port", port_text) && ok;
  } else if (!same) {
    // A new system is marked, so that the all-systems pages probe it.
    const QString sec = "Collector_" + QString::number(count + 1);
    ok = ini.WriteString(sec, "Addr", addr) && ok;
    ok = ini.WriteString(sec, "Port", port_text) && ok;
    ok = ini.WriteString(sec, "Name", name) && ok;
    ok = ini.WriteString(sec, "Probe", "TRUE") && ok;
    ok = ini.WriteInteger(kUS, "Collector Count", count + 1) && ok;
  }
  ok = ini.WriteString("Collector_Default", "Addr", addr) && ok;
  ok = ini.WriteString("Collector_Default", "Port", port_text) && ok;
  ok = ini.WriteString("Collector_Default", "Name", name) && ok;
  if (!(batch.Commit() && ok)) return "cannot write the default system to " + ini.FileName();
  return QString();
}

QString KavoPrepareExpandLayout(const QString& folder, int node, const QList<int>& remotes) {
  if (!QDir().mkpath(folder)) return "cannot make the folder " + folder;
  TKavoIni ini(QDir(folder).filePath("KAVO.ini"));
  TKavoIni::Batch batch(ini);
  bool ok = true;
  auto place = [&](int nbr, double left, double top) {
    const QString sec = "ExpSys-" + QString::number(nbr) + "-";
    if (ini.KeyExists(sec, "LocTop") || ini.KeyExists(sec, "LocLeft")) return;
    // On the diagram's 10-point grid, as a dropped box snaps to it.
    ok = ini.WriteInteger(sec, "LocTop", std::max(10, int(std::lround(top / 10)) * 10)) && ok;
    ok = ini.WriteInteger(sec, "LocLeft", std::max(10, int(std::lround(left / 10)) * 10)) && ok;
  };
  QList<int> others;
  for (int r : remotes)
    if (r != node && !others.contains(r)) others << r;
  // Boxes are 100 wide and 110 high. The others stand on an arc around the
  // node, 220 points apart along it, at least 360 from the node and at most
  // 60 degrees above or below it: each connector runs clear of the other
  // boxes, with room for its caption between the node and the box it reaches.
  const int n = int(others.size());
  double radius = 360, step = 220.0 / radius;
  const double span = 2 * M_PI / 3;
  if (n > 1 && (n - 1) * step > span) {
    step = span / (n - 1);
    radius = 220.0 / step;
  }
  const double half = n > 1 ? (n - 1) * step / 2 : 0;
  const double cx = 60, cy = 65 + radius * std::sin(half);
  place(node, cx - 50, cy - 55);
  for (int i = 0; i < n; ++i) {
    const double a = i * step - half;
    place(others[i], cx + radius * std::cos(a) - 50, cy + radius * std::sin(a) - 55);
  }
  if (!(batch.Commit() && ok)) return "cannot write the Expand diagram's places to " + ini.FileName();
  return QString();
}
