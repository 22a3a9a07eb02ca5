// The built KAVO program's Disk Entity screen against the real server
// family in a test node with the real disk backend: one row per whole disk
// of this host (from /proc/diskstats, named as the server names them), new
// answers every interval while it runs, a file written past the page cache
// on the disk of the node folder shows in that disk's write counts, Volume View
// hides the per-path columns, and a name that is no disk gets the server's
// text and leaves the button idle. Then, in the same family, the Files page:
// the Files list of a subvolume and each limit of its Config panel, Volumes
// and SubVolumes, the file locator with answers held back by the relay (each
// goes under the node it was asked for, or nowhere once that node is gone),
// and File Detail's chain of requests and its notices. Read through the
// automation hook; the client talks to the server through a relay that
// notes both directions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "client/screens/tests/kavo_program.h"
#include "client/screens/tests/request_relay.h"
#include "platform/auth/auth.h"
#include "platform/auth/users.h"
#include "platform/files/attrs.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/node/node.h"
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// The whole disks of /proc/diskstats as the server names their volumes.
std::set<QString> HostVolumes() {
  std::set<QString> out;
  std::istringstream in(Slurp("/proc/diskstats"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    long major = 0, minor = 0;
    std::string name;
    w >> major >> minor >> name;
    if (access(("/sys/block/" + name).c_str(), F_OK) != 0) continue;
    if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0) continue;
    QString v = "$";
    for (char c : name)
      if (std::isalnum(static_cast<unsigned char>(c))) v += QChar(c).toUpper();
    out.insert(v.left(8));
  }
  return out;
}
// The whole disk a path lies on, as its /sys/block name ("" on no block device).
std::string DiskOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) return "";
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical(
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)), ec);
  if (ec) return "";
  if (std::filesystem::exists(p / "partition")) p = p.parent_path();
  return p.filename().string();
}
// A disk's volume name as the server gives it.
QString VolumeName(const std::string& disk) {
  if (disk.empty()) return "";
  QString v = "$";
  for (char c : disk)
    if (std::isalnum(static_cast<unsigned char>(c))) v += QChar(c).toUpper();
  return v.left(8);
}
// The writes the kernel has completed on a whole disk since boot (-1 unread).
long long DiskWrites(const std::string& disk) {
  std::istringstream in(Slurp("/sys/block/" + disk + "/stat"));
  long long f[5] = {-1, -1, -1, -1, -1};
  for (long long& x : f) in >> x;
  return in ? f[4] : -1;
}

// The built client against a node of the real server family: the node's
// settings, the client's arguments, and whether the client talks to the
// server through a relay that reads the replies too.
struct FamilyClient : ::testing::Test {
  explicit FamilyClient(const std::string& conf, QStringList args = {}, bool relayed = false)
      : node(conf), args_(std::move(args)), relayed_(relayed) {}
  TestProcNode node;
  std::unique_ptr<TRequestRelay> relay;
  QTemporaryDir dir;
  QString sock;
  QProcess client;
  std::string home;
  int port = 0;
  QStringList args_;
  bool relayed_;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    // The screens' window class lasts 30 s of the node clock: 1 s here.
    ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(port), home, "", 30)) << Slurp(home);
    ASSERT_TRUE(dir.isValid());
    if (relayed_) {
      relay = std::make_unique<TRequestRelay>(port, true);
      ASSERT_NE(relay->Port(), 0);
    }
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path(), relay ? relay->Port() : port, "TEST1", &sock, args_));
  }
  void TearDown() override {
    if (client.state() != QProcess::NotRunning) {
      KavoAsk(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    node.stop_all();
    if (HasFailure()) std::cerr << "--- home\n" << Slurp(home);
  }
  // Waits until the client is connected: the overview shows CPU 0 (a node
  // without CPU measurements shows its state letter "M").
  void Connected() {
    KavoAskUntil(sock, "get SO_RzLabel_Busy00 text", 120000,
                 [](const QString& a) { return !Value(a).trimmed().isEmpty(); });
  }
};

struct FilesFamily : FamilyClient {
  FilesFamily() : FamilyClient("BACKEND disk real\n", {}, true) {}
  // The Disk Entity store: the header, then one row of cells per record.
  std::vector<QStringList> Dump() {
    const QString file = dir.path() + "/de.dump";
    if (!KavoAsk(sock, "griddump DE_KavoGrid " + file).startsWith("ok")) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QStringList> rows;
    for (const QByteArray& l : f.readAll().split('\n'))
      if (!l.isEmpty()) rows.push_back(QString::fromUtf8(l).split('\t'));
    return rows;
  }
  int Displays() { return Value(KavoAsk(sock, "get DE_Screen kavoDisplays")).toInt(); }
  QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  void Do(const QString& line) { ASSERT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  // Waits until ok() holds of a question's value; the last value.
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return Value(KavoAskUntil(sock, line, ms, [&](const QString& a) { return a.startsWith("ok") && ok(Value(a)); }));
  }
  // The names in column 2 of a grid frame's store.
  std::set<QString> Names(const QString& grid) {
    const QString file = dir.path() + "/names.dump";
    std::set<QString> out;
    if (!KavoAsk(sock, "griddump " + grid + " " + file).startsWith("ok")) return out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& l : f.readAll().split('\n').mid(1))
      if (const QString n = QString::fromUtf8(l).section('\t', 2, 2).trimmed(); !n.isEmpty()) out.insert(n);
    return out;
  }
  // The locator tree's texts under a path ("$DATA/$DATA.SUB"), joined by "|".
  QString Children(const QString& path) { return Ask("treechildren FL_RzTreeView_TandemFiles " + path); }
  // The server's blocks of a code handed to the client after the first
  // `from` entries of the relay's record.
  long ServerBlocks(size_t from, int code, char end = 0) {
    long n = 0;
    for (const TRequestRelay::Seen& x : relay->Wire(from))
      if (x.FromServer && x.Code == code && (end == 0 || x.End == end)) ++n;
    return n;
  }
  // Waits until the relay holds a frame back.
  bool SomeHeld(int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (relay->Held() == 0 && t.elapsed() < ms) QThread::msleep(20);
    return relay->Held() > 0;
  }
  // Waits until the client has got the end of an answer of this code after `from`.
  bool AnswerEnded(size_t from, int code, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (ServerBlocks(from, code, '2') > 0) return true;
      QThread::msleep(50);
    }
    return false;
  }
  // Waits until ok() holds of the dump (ms at most).
  std::vector<QStringList> DumpUntil(int ms, const std::function<bool(const std::vector<QStringList>&)>& ok) {
    std::vector<QStringList> d;
    KavoAskUntil(sock, "page", ms, [&](const QString&) {
      d = Dump();
      return ok(d);
    });
    return d;
  }
};

TEST_F(FilesFamily, DiskEntityListsTheHostsDisksAndFollowsAWrite) {
  Connected();
  ASSERT_EQ(KavoAsk(sock, "click File_TabSheet_DE"), "ok");
  ASSERT_EQ(KavoAsk(sock, "page"), "ok 37");
  ASSERT_EQ(KavoAsk(sock, "set DE_RzComboBox_Name currentText  $*"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click DE_RzCheckBox_AllRecs"), "ok");  // idle disks too
  ASSERT_EQ(KavoAsk(sock, "click DE_RzButton_Connect"), "ok");
  EXPECT_EQ(KavoAsk(sock, "get DE_RzButton_Connect text"), "ok Stop");

  const std::set<QString> want = HostVolumes();
  ASSERT_FALSE(want.empty());
  std::vector<QStringList> d = DumpUntil(120000, [](const std::vector<QStringList>& x) { return x.size() > 1; });
  ASSERT_GT(d.size(), 1u) << Slurp(home);
  std::set<QString> got;
  for (size_t i = 1; i < d.size(); ++i) got.insert(d[i].value(0));
  EXPECT_EQ(got, want);
  EXPECT_EQ(d.size() - 1, want.size());
  EXPECT_EQ(d[0].value(0), "0:Disk Name:0");

  // It repeats every interval while it runs.
  const int before = Displays();
  KavoAskUntil(sock, "get DE_Screen kavoDisplays", 60000, [&](const QString& a) { return Value(a).toInt() >= before + 2; });
  EXPECT_GE(Displays(), before + 2);

  // Direct writes, past the page cache, on the disk of the node folder, kept
  // up while the screen is watched. A period's count is the disk's writes
  // between two of the server's reads, about one refresh apart; the host's
  // own count over the same time gives the rate the periods must show. A
  // short burst would not do: on a busy host it may straddle two periods.
  const std::string disk = DiskOf(node.root());
  const QString vol = VolumeName(disk);
  if (vol.isEmpty() || !want.count(vol) || DiskWrites(disk) < 0) {
    std::cout << "the node folder is on no listed disk: the write is not followed\n";
  } else {
    ASSERT_EQ(KavoAsk(sock, "click DE_CheckBox_Rated"), "ok");  // the counts of the period
    const std::string stop = node.root() + "/direct.stop";
    QProcess writer;
    writer.setWorkingDirectory(QString::fromStdString(node.root()));
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start("/bin/sh", {"-c", "end=$(( $(date +%s) + 90 )); while [ ! -e direct.stop ] && [ $(date +%s) -lt $end ]; do "
                                   "dd if=/dev/zero of=direct.dat bs=65536 count=16 oflag=direct conv=fsync status=none "
                                   "|| exit 1; done"});
    ASSERT_TRUE(writer.waitForStarted(10000));
    const long long w0 = DiskWrites(disk);
    QElapsedTimer t;
    t.start();
    long long best = -1;
    double rate = 0;
    long long written = 0;
    DumpUntil(60000, [&](const std::vector<QStringList>& x) {
      for (size_t i = 1; i < x.size(); ++i)
        if (x[i].value(0) == vol) best = std::max(best, x[i].value(6).remove(',').toLongLong());
      if (t.elapsed() < 3000) return false;  // a few whole periods of writing first
      written = DiskWrites(disk) - w0;
      rate = written * 1000.0 / t.elapsed();
      return written >= 32 && best >= std::max(1.0, rate / 2);
    });
    std::ofstream(stop).put('\n');
    writer.waitForFinished(30000);
    EXPECT_EQ(writer.exitCode(), 0) << "the writer failed";
    EXPECT_GE(written, 32) << "the host completed " << written << " writes on " << disk;
    EXPECT_GE(best, std::max(1.0, rate / 2)) << vol.toStdString() << ": the host completed " << rate << " writes a second";
  }

  // Volume View hides the nine per-path columns and the screen runs on.
  ASSERT_EQ(KavoAsk(sock, "click DE_CheckBox_VolumeView"), "ok");
  d = DumpUntil(30000, [](const std::vector<QStringList>& x) { return x.size() > 1; });
  ASSERT_FALSE(d.empty());
  for (int id : {25, 26, 27, 37, 38, 43, 44, 45, 46}) EXPECT_TRUE(d[0].value(id).endsWith(":1")) << id;
  EXPECT_TRUE(d[0].value(24).endsWith(":0"));
  EXPECT_EQ(KavoAsk(sock, "get DE_RzButton_Connect text"), "ok Stop");

  // A name that is no disk: the server's text, the button idle, no repeat.
  ASSERT_EQ(KavoAsk(sock, "click DE_RzButton_Connect"), "ok");  // stop
  ASSERT_EQ(KavoAsk(sock, "set DE_RzComboBox_Name currentText $NODISK"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click DE_RzButton_Connect"), "ok");
  const QString status = Value(KavoAskUntil(sock, "get DE_Panel_Status text", 30000, [](const QString& a) {
    return Value(a).contains("not running");
  }));
  EXPECT_TRUE(status.contains("$NODISK is not running")) << status.toStdString();
  EXPECT_EQ(KavoAsk(sock, "get DE_RzButton_Connect text"), "ok Request");
  const int after = Displays();
  QThread::msleep(3000);
  EXPECT_EQ(Displays(), after);

  // The Files screen with a volume.subvolume.* pattern lists exactly the
  // files made in that subvolume, with their real sizes, answered once.
  ASSERT_EQ(KavoAsk(sock, "click DE_RzButton_Connect"), "ok");  // the Disk Entity screen stops
  const std::string sub = node.root() + "/vol/DATA/SCRATCH";
  std::filesystem::create_directories(sub);
  std::ofstream(sub + "/ALPHA") << std::string(10, 'a');
  std::ofstream(sub + "/BETA") << std::string(2000, 'b');
  ASSERT_EQ(KavoAsk(sock, "click VSF_TabSheet_Files"), "ok");
  ASSERT_EQ(KavoAsk(sock, "page"), "ok 22");
  ASSERT_EQ(KavoAsk(sock, "set FF_RzComboBox_FileName currentText $DATA.SCRATCH.*"), "ok");
  ASSERT_EQ(KavoAsk(sock, "click FF_RzButton_Connect"), "ok");
  KavoAskUntil(sock, "get FF_RzButton_Connect text", 60000, [](const QString& a) { return a == "ok Request"; });
  const QString file = dir.path() + "/ff.dump";
  ASSERT_TRUE(KavoAsk(sock, "griddump FF_KavoGrid " + file).startsWith("ok"));
  QFile ff(file);
  ASSERT_TRUE(ff.open(QIODevice::ReadOnly));
  // The owner as the node's user table names this test's Linux account.
  const uint16_t id = AUTH_USER_ID_OF_UID(geteuid());
  const std::string owner = std::to_string(id >> 8) + "," + std::to_string(id & 255);
  std::map<QString, QString> sizes;
  for (const QByteArray& l : ff.readAll().split('\n').mid(1))
    if (!l.isEmpty()) {
      const QStringList cells = QString::fromUtf8(l).split('\t');
      sizes[cells.value(2).trimmed()] = cells.value(5).remove(',').trimmed();
      EXPECT_EQ(cells.value(9).trimmed().toStdString(), owner) << "owner of " << cells.value(2).toStdString();
    }
  EXPECT_EQ(sizes, (std::map<QString, QString>{{"$DATA.SCRATCH.ALPHA", "10"}, {"$DATA.SCRATCH.BETA", "2000"}}));

  // Volumes lists the node's volumes, SubVolumes the subvolumes of a
  // pattern; each is answered once: the button reads "Request" again and no
  // further display follows.
  struct LIST {
    const char *tab, *prefix, *page, *pattern;
    std::set<QString> want;
  };
  for (const LIST& l : {LIST{"VSF_TabSheet_Volume", "FV", "ok 20", "$*", {"$DATA", "$SYSTEM"}},
                        LIST{"VSF_TabSheet_SubVolume", "FS", "ok 21", "$DATA.*", {"$DATA.SCRATCH"}}}) {
    SCOPED_TRACE(l.prefix);
    const QString p = l.prefix;
    ASSERT_EQ(KavoAsk(sock, QString("click ") + l.tab), "ok");
    ASSERT_EQ(KavoAsk(sock, "page"), l.page);
    ASSERT_EQ(KavoAsk(sock, "set " + p + "_RzComboBox_Name currentText " + l.pattern), "ok");
    ASSERT_EQ(KavoAsk(sock, "click " + p + "_RzButton_Connect"), "ok");
    KavoAskUntil(sock, "get " + p + "_Screen kavoDisplays", 60000, [](const QString& a) { return Value(a).toInt() > 0; });
    EXPECT_EQ(Value(KavoAskUntil(sock, "get " + p + "_RzButton_Connect text", 60000,
                                 [](const QString& a) { return a == "ok Request"; })),
              "Request");
    std::set<QString> names;
    const int rows = Value(KavoAsk(sock, "rows " + p + "_KavoGrid")).toInt();
    for (int r = 1; r < rows; ++r) {
      const QString n = Value(KavoAsk(sock, QString("cell %1_KavoGrid 0 %2").arg(p).arg(r))).trimmed();
      if (!n.isEmpty()) names.insert(n);
    }
    if (p == "FV") {
      EXPECT_EQ(names, l.want);
    } else {
      for (const QString& w : l.want) EXPECT_TRUE(names.count(w)) << w.toStdString();
      for (const QString& n : names) EXPECT_TRUE(n.startsWith("$DATA.")) << n.toStdString();
    }
    const int shown = Value(KavoAsk(sock, "get " + p + "_Screen kavoDisplays")).toInt();
    QThread::msleep(3000);
    EXPECT_EQ(Value(KavoAsk(sock, "get " + p + "_Screen kavoDisplays")).toInt(), shown) << "answered once";
  }

  // The limits of the Config panel: each sends its fields and the list is
  // what the server finds with them. The server keeps a file's code and
  // broken flag in its own metadata and has the fullness from the end of
  // file and the extents (32768 bytes at most by default); a Linux file is
  // never crash-open, in need of roll forward or corrupt, so those find none.
  const std::string lim = node.root() + "/vol/DATA/LIMITS";
  std::filesystem::create_directories(lim);
  for (const auto& [f, size] : std::map<std::string, size_t>{
           {"PLAIN", 10}, {"BROKE", 10}, {"CODED", 10}, {"BOTH", 10}, {"FULLF", 30000}})
    std::ofstream(lim + "/" + f) << std::string(size, 'x');
  for (const auto& [f, code, broken] : {std::tuple{"BROKE", 0, 1}, std::tuple{"CODED", 101, 0}, std::tuple{"BOTH", 101, 1}}) {
    FS_NAME n;
    ASSERT_EQ(FS_NAME_RESOLVE(std::string("$DATA.LIMITS.") + f, n), 0) << f;
    FS_ATTRS a;
    a.file_code = static_cast<int16_t>(code);
    a.broken = static_cast<int16_t>(broken);
    ASSERT_EQ(FS_ATTRS_STORE(n, a), 0) << f;
  }
  struct LIMIT {
    const char* what;
    std::vector<const char*> boxes;  // FF_RzCheckBox_Limit...
    int code, full;
    const char* bytes;  // 251 to 264 of the request
    const char* caption;
    std::set<QString> files;
  };
  auto in = [](std::initializer_list<const char*> names) {
    std::set<QString> out;
    for (const char* n : names) out.insert(QString("$DATA.LIMITS.") + n);
    return out;
  };
  const LIMIT limits[] = {
      {"broken", {"Broken"}, 0, 0, "        T     ", "Broken", in({"BROKE", "BOTH"})},
      {"file code", {"FileCode"}, 101, 0, "T00101        ", "FileCode=101", in({"CODED", "BOTH"})},
      {"broken and file code", {"Broken", "FileCode"}, 101, 0, "T00101  T     ", "Broken FileCode=101", in({"BOTH"})},
      {"fuller than 50%", {"FileFull"}, 0, 50, "          1050", "FileFull>50%", in({"FULLF"})},
      {"crash open", {"CrashOpen"}, 0, 0, "      T       ", "CrashOpen", {}},
      {"roll forward", {"RollForward"}, 0, 0, "       T      ", "RollForward", {}},
      {"corrupt", {"Corrupt"}, 0, 0, "         T    ", "Corrupt", {}},
      {"no limits", {}, 0, 0, "              ", "All Files", in({"PLAIN", "BROKE", "CODED", "BOTH", "FULLF"})},
  };
  Do("click VSF_TabSheet_Files");
  ASSERT_EQ(Ask("page"), "22");
  Do("set FF_RzComboBox_FileName currentText $DATA.LIMITS.*");
  for (const LIMIT& l : limits) {
    SCOPED_TRACE(l.what);
    Do("set FF_RzCheckBox_LimitNone checked true");  // every limit off
    for (const char* b : l.boxes) Do(QString("set FF_RzCheckBox_Limit") + b + " checked true");
    Do(QString("set FF_RzNumericEdit_FileCode value %1").arg(l.code));
    Do(QString("set FF_RzNumericEdit_FileFull value %1").arg(l.full));
    EXPECT_EQ(Ask("get FF_RzCheckBox_LimitNone checked"), l.boxes.empty() ? "true" : "false");
    EXPECT_EQ(Ask("get FF_RzButton_Request enabled"), l.boxes.empty() ? "false" : "true");
    const size_t mark = relay->WireSize();
    Do(l.boxes.empty() ? "click FF_RzButton_Connect" : "click FF_RzButton_Request");
    ASSERT_TRUE(AnswerEnded(mark, 301));
    Until("get FF_RzButton_Connect text", 60000, [](const QString& v) { return v == "Request"; });
    const std::string sent = relay->LastOwn(301);
    ASSERT_EQ(sent.size(), 1306u);
    EXPECT_EQ(sent.substr(251, 14), l.bytes);
    EXPECT_EQ(QString::fromStdString(sent.substr(265, 16)), "$DATA.LIMITS.*  ");
    EXPECT_EQ(Ask("get FF_RzPanel_Display text").toStdString(), l.caption);
    const std::set<QString> got = Names("FF_KavoGrid");
    EXPECT_EQ(QStringList(got.begin(), got.end()).join('|').toStdString(),
              QStringList(l.files.begin(), l.files.end()).join('|').toStdString());
  }

  // The locator from the Files page; the files of one subvolume, then its name used.
  const std::string gone = node.root() + "/vol/DATA/GONE";
  std::filesystem::create_directories(gone);
  std::ofstream(gone + "/F1") << "f1";
  Do("click FF_RzBmpButton_Locate");
  ASSERT_EQ(Ask("get FL_RzPanel_LocateFile visible"), "true");
  EXPECT_EQ(Until("treechildren FL_RzTreeView_TandemFiles", 30000, [](const QString& v) { return v.contains("$SYSTEM"); })
                .toStdString(),
            "$DATA|$SYSTEM");
  Do("treepress FL_RzTreeView_TandemFiles $DATA");
  const QString subs = Until("treechildren FL_RzTreeView_TandemFiles $DATA", 30000,
                             [](const QString& v) { return v.contains("$DATA.GONE"); });
  for (const char* s : {"$DATA.GONE", "$DATA.LIMITS", "$DATA.SCRATCH"}) EXPECT_TRUE(subs.split('|').contains(s)) << s;

  // A volume's subvolumes come late: a subvolume of another volume is
  // pressed meanwhile. Each answer goes under the node it was asked for.
  size_t mark = relay->WireSize();
  relay->Hold(383);
  Do("treepress FL_RzTreeView_TandemFiles $SYSTEM");
  ASSERT_TRUE(SomeHeld()) << "the subvolumes of $SYSTEM were not answered";
  Do("treepress FL_RzTreeView_TandemFiles $DATA/$DATA.SCRATCH");
  relay->Release();
  ASSERT_TRUE(AnswerEnded(mark, 383));
  ASSERT_TRUE(AnswerEnded(mark, 301));
  EXPECT_EQ(Until("treechildren FL_RzTreeView_TandemFiles $DATA/$DATA.SCRATCH", 30000,
                  [](const QString& v) { return !v.isEmpty(); })
                .toStdString(),
            "$DATA.SCRATCH.ALPHA|$DATA.SCRATCH.BETA");
  const QString system = Until("treechildren FL_RzTreeView_TandemFiles $SYSTEM", 30000,
                               [](const QString& v) { return !v.isEmpty(); });
  EXPECT_TRUE(system.split('|').contains("$SYSTEM.SYSTEM")) << system.toStdString();
  for (const QString& n : system.split('|')) EXPECT_TRUE(n.startsWith("$SYSTEM.")) << n.toStdString();
  EXPECT_EQ(Ask("get FL_Button_LocateFileUseIt enabled"), "true") << "a subvolume is used on the Files page";
  Do("click FL_Button_LocateFileUseIt");
  EXPECT_EQ(Ask("get FL_RzPanel_LocateFile visible"), "false");
  EXPECT_EQ(Ask("get FF_RzComboBox_FileName currentText").toStdString(), "$DATA.SCRATCH");

  // A subvolume's files come late, and the subvolume is gone by then (its
  // volume listed again without it): the answer is dropped, nothing is added.
  Do("click FF_RzBmpButton_Locate");
  Until("treechildren FL_RzTreeView_TandemFiles", 30000, [](const QString& v) { return v.contains("$SYSTEM"); });
  Do("treepress FL_RzTreeView_TandemFiles $DATA");
  Until("treechildren FL_RzTreeView_TandemFiles $DATA", 30000, [](const QString& v) { return v.contains("$DATA.GONE"); });
  mark = relay->WireSize();
  relay->Hold(301);
  Do("treepress FL_RzTreeView_TandemFiles $DATA/$DATA.GONE");
  ASSERT_TRUE(SomeHeld()) << "the files of $DATA.GONE were not answered";
  std::filesystem::remove_all(gone);
  Do("treepress FL_RzTreeView_TandemFiles $DATA");
  ASSERT_TRUE(AnswerEnded(mark, 383));
  const QString left = Until("treechildren FL_RzTreeView_TandemFiles $DATA", 30000,
                             [](const QString& v) { return !v.isEmpty() && !v.contains("$DATA.GONE"); });
  EXPECT_FALSE(left.contains("$DATA.GONE")) << left.toStdString();
  relay->Release();
  ASSERT_TRUE(AnswerEnded(mark, 301));
  EXPECT_EQ(Children("$DATA").toStdString(), left.toStdString());
  for (const QString& sv : left.split('|')) EXPECT_EQ(Children("$DATA/" + sv).toStdString(), "") << sv.toStdString();
  Do("click FL_RzButton_LocateExit");

  // File Detail of a key-sequenced file made with two secondary
  // partitions and two alternate keys in one alternate-key file: its row,
  // then partitions, alternate keys and alternate-key files, each asked once
  // the answer before has come, each grid holding what the file was made
  // with, in order, over one empty row.
  {
    FS_KEY_DEFS keys;
    keys.alt_keys.resize(2);
    keys.alt_keys[0].specifier = 0x414B;  // "AK"
    keys.alt_keys[0].offset = 8;
    keys.alt_keys[0].length = 6;
    keys.alt_keys[1].specifier = 0x4E4D;  // "NM"
    keys.alt_keys[1].offset = 40;
    keys.alt_keys[1].length = 10;
    keys.alt_keys[1].null_defined = true;
    keys.alt_keys[1].null_value = 32;
    keys.alt_keys[1].unique = true;
    keys.alt_keys[1].insertion_order = true;
    keys.alt_key_files = {"$DATA.DETAIL.KSALT"};
    keys.partitions = {{"$PART1", "G"}, {"$PART2", "P"}};
    std::string why;
    ASSERT_EQ(FS_CREATE_KEYED("$DATA.DETAIL.KSF", 16, 0, 1, 1, 16, 3, 0, 100, 4096, 8, 0, keys, &why), 0) << why;
  }
  Do("click VSF_TabSheet_FileDetail");
  ASSERT_EQ(Ask("page"), "24");
  Do("set FD_RzComboBox_FileName currentText $DATA.DETAIL.KSF");
  mark = relay->WireSize();
  Do("click FD_RzButton_Connect");
  ASSERT_TRUE(AnswerEnded(mark, 304));
  EXPECT_EQ(Until("get FD_RzButton_Connect text", 30000, [](const QString& v) { return v == "Request"; }), "Request");
  {
    // The client's requests of the chain, each after the server's answer before it.
    std::vector<int> chain;
    bool file_row = false, part_end = false, key_end = false;
    for (const TRequestRelay::Seen& x : relay->Wire(mark)) {
      if (!x.FromServer && (x.Code == 301 || x.Code == 303 || x.Code == 304 || x.Code == 305)) {
        chain.push_back(x.Code);
        if (x.Code == 303) {
          EXPECT_TRUE(file_row) << "303 before the file's record";
        }
        if (x.Code == 305) {
          EXPECT_TRUE(part_end) << "305 before the end of the partitions";
        }
        if (x.Code == 304) {
          EXPECT_TRUE(key_end) << "304 before the end of the alternate keys";
        }
      }
      if (x.FromServer && x.Code == 301 && x.End != '2') file_row = true;
      if (x.FromServer && x.Code == 303 && x.End == '2') part_end = true;
      if (x.FromServer && x.Code == 305 && x.End == '2') key_end = true;
    }
    EXPECT_EQ(chain, (std::vector<int>{301, 303, 305, 304}));
  }
  EXPECT_EQ(Ask("cell FDF_KavoGrid 2 1").trimmed().toStdString(), "$DATA.DETAIL.KSF");
  {
    // Each grid's rows, cell by cell ("|" between cells), below its title row.
    auto rows = [&](const char* g, int cols) {
      std::vector<std::string> out;
      const int n = Ask(QString("rows ") + g).toInt();
      for (int r = 1; r < n; ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c) cells << Ask(QString("cell %1 %2 %3").arg(g).arg(c).arg(r)).trimmed();
        out.push_back(cells.join('|').toStdString());
      }
      return out;
    };
    const std::string sys = NODE_CURRENT().node_name;
    EXPECT_EQ(rows("FDP_KavoGrid", 4), (std::vector<std::string>{sys + "|$PART1|G|1", sys + "|$PART2|P|2", "|||"}));
    EXPECT_EQ(rows("FDA_KavoGrid", 9),
              (std::vector<std::string>{"\"AK\"|6|8|0|||||", "\"NM\"|10|40|0|32|N|U||I", "||||||||"}))
        << "the key specifier as its two characters, a flag as its column's letter";
    EXPECT_EQ(rows("FDAF_KavoGrid", 2), (std::vector<std::string>{"$DATA.DETAIL.KSALT|0", "|"}));
    for (const char* g : {"FDP_KavoGrid", "FDA_KavoGrid", "FDAF_KavoGrid"})
      EXPECT_EQ(Ask(QString("notfound ") + g).toStdString().rfind("0", 0), 0u) << g << ": no notice over rows";
  }

  // An object that is no Enscribe file, the file of a table the node's SQL
  // catalog names, shows "Enscribe Files Only" in the three lower grids,
  // and nothing more is asked.
  std::ofstream(node.root() + "/vol/DATA/DETAIL/SQLT") << "t";
  std::filesystem::create_directories(node.root() + "/sql");
  std::ofstream(node.root() + "/sql/catalog.data")
      << "ROW $DATA.DETCAT TABLES " << NODE_CURRENT().node_name << ".$DATA.DETAIL.SQLT|TA\n"
      << "ROW $DATA.DETCAT BASETABS " << NODE_CURRENT().node_name << ".$DATA.DETAIL.SQLT|N|Y|"
      << NODE_CURRENT().node_name << ".$DATA.DETAIL.SQLT\n";
  Do("set FD_RzComboBox_FileName currentText $DATA.DETAIL.SQLT");
  mark = relay->WireSize();
  Do("click FD_RzButton_Connect");
  ASSERT_TRUE(AnswerEnded(mark, 301));
  EXPECT_EQ(Until("get FD_RzButton_Connect text", 30000, [](const QString& v) { return v == "Request"; }), "Request");
  EXPECT_EQ(Until("cell FDF_KavoGrid 2 1", 30000, [](const QString& v) { return v.contains("SQLT"); }).trimmed().toStdString(),
            "$DATA.DETAIL.SQLT");
  for (const char* g : {"FDP_KavoGrid", "FDA_KavoGrid", "FDAF_KavoGrid"})
    EXPECT_EQ(Ask(QString("notfound ") + g).toStdString(), "1 Enscribe Files Only") << g;
  QThread::msleep(1000);
  for (const TRequestRelay::Seen& x : relay->Wire(mark))
    EXPECT_FALSE(!x.FromServer && (x.Code == 303 || x.Code == 304 || x.Code == 305)) << x.Code << " was asked";
}

// The file alters of the Files list against the real server, as a user
// logged on through the Security panel whose Linux account is nobody: the
// server acts with that account, so a file of root's is refused.
struct FileAlters : FamilyClient {
  static constexpr uid_t kNobody = 65534;
  static constexpr const char* kPassword = "Guest-pw-4711";
  FileAlters() : FamilyClient("AUTH FILE\nUSER OPS.GUEST 100,2 nobody\nBACKEND cpu real\nBACKEND process real\n") {}
  std::string sub;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the test's files to the node user's account";
    ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", kPassword, std::strlen(kPassword)));
    // nobody must reach the volume tree; the subvolume is nobody's.
    std::filesystem::permissions(node.root(), std::filesystem::perms(0755));
    sub = node.root() + "/vol/DATA/ALTERS";
    std::filesystem::create_directories(sub);
    ASSERT_EQ(0, chown(sub.c_str(), kNobody, kNobody));
    for (const char* f : {"P1", "P2", "R1", "S1", "ROOTF"}) {
      const std::string path = sub + "/" + f;
      std::ofstream(path) << f;
      ASSERT_EQ(0, chmod(path.c_str(), 0644));
      if (std::string(f) != "ROOTF") {
        ASSERT_EQ(0, chown(path.c_str(), kNobody, kNobody));
      }
    }
    FamilyClient::SetUp();
  }
  QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  void Do(const QString& line) { ASSERT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  bool Exists(const char* f) { return std::filesystem::exists(sub + "/" + f); }
  unsigned Mode(const char* f) {
    struct stat st {};
    return stat((sub + "/" + f).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  int Alters() { return Ask("get FF_Screen kavoAlterRequests").toInt(); }
  int Displays() { return Ask("get FF_Screen kavoDisplays").toInt(); }
  // The grid row of a file (-1 when it is not listed).
  int RowOf(const QString& name) {
    const int rows = Ask("rows FF_KavoGrid").toInt();
    for (int r = 1; r < rows; ++r)
      if (Ask(QString("cell FF_KavoGrid 2 %1").arg(r)).trimmed() == "$DATA.ALTERS." + name) return r;
    return -1;
  }
  // Waits until the list is shown again after an alter, idle.
  void Relisted(int displays) {
    KavoAskUntil(sock, "get FF_Screen kavoDisplays", 60000, [&](const QString& a) { return Value(a).toInt() > displays; });
    KavoAskUntil(sock, "get FF_RzButton_Connect text", 60000, [](const QString& a) { return a == "ok Request"; });
  }
  // The pop-up of a file's row, then one of its items.
  void Popup(const QString& file, const QString& item) {
    const int row = RowOf(file);
    ASSERT_GE(row, 1) << file.toStdString() << " is not listed";
    Do(QString("rightclick FF_KavoGrid 2 %1").arg(row));
    ASSERT_EQ(Ask("get FF_PopupMenu visible"), "true");
    Do("click " + item);
  }
  // A text dialog's value, Change, then the confirmation's button.
  void Dialog(const QString& text, const QString& button = "Main_RzButton_ChangeSingle") {
    ASSERT_EQ(Ask("get Main_RzPanel_ChangeOne visible"), "true");
    Do("set Main_Edit_ChangeOne text " + text);
    Do("click Main_RzButton_ChangeOne");
    ASSERT_EQ(Ask("get Main_RzPanel_Confirm visible"), "true");
    Do("click " + button);
  }
  // The status panel's text once it holds want.
  QString StatusWith(const QString& want) {
    return Value(KavoAskUntil(sock, "get FF_Panel_Status text", 30000, [&](const QString& a) { return a.contains(want); }));
  }
};

TEST_F(FileAlters, PurgeRenameAndSecurityAsTheLoggedOnUserAndTheRefusals) {
  Connected();
  Do("click VSF_TabSheet_Files");
  ASSERT_EQ(Ask("page"), "22");
  Do("set FF_RzComboBox_FileName currentText $DATA.ALTERS.*");
  Do("click FF_RzButton_Connect");
  KavoAskUntil(sock, "get FF_RzButton_Connect text", 60000, [](const QString& a) { return a == "ok Request"; });
  for (const char* f : {"P1", "P2", "R1", "S1", "ROOTF"}) ASSERT_GE(RowOf(f), 1) << f;

  // Not logged on: the server refuses, the file stays.
  Popup("P1", "FF_PopupItem_PurgeFile");
  ASSERT_EQ(Ask("get Main_RzPanel_Confirm visible"), "true");
  Do("click Main_RzButton_ChangeSingle");
  EXPECT_TRUE(StatusWith("User not logged on").contains("User not logged on"));
  EXPECT_EQ(Alters(), 1);
  EXPECT_TRUE(Exists("P1"));

  // The logon through the Security panel.
  Do("click Main_Button_Security");
  ASSERT_EQ(Ask("get Security_Panel visible"), "true");
  Do("set Security_Edit_UserId text OPS.GUEST");
  Do(QString("set Security_Edit_Password text ") + kPassword);
  Do("click Security_Button_Logon");
  ASSERT_EQ(Value(KavoAskUntil(sock, "get Main_Button_Security text", 30000,
                               [](const QString& a) { return a == "ok OPS.GUEST"; })),
            "OPS.GUEST");

  // Two marked files purged with "Change ALL", one request each, then listed again.
  for (const char* f : {"P1", "P2"}) {
    Do(QString("leftclick FF_KavoGrid 0 %1").arg(RowOf(f)));
    EXPECT_EQ(Ask(QString("cell FF_KavoGrid 0 %1").arg(RowOf(f))).trimmed(), "X") << f;
  }
  int shown = Displays();
  Popup("P1", "FF_PopupItem_PurgeFile");
  ASSERT_EQ(Ask("get Main_RzButton_ChangeAll enabled"), "true");
  Do("click Main_RzButton_ChangeAll");
  Relisted(shown);
  EXPECT_FALSE(Exists("P1"));
  EXPECT_FALSE(Exists("P2"));
  EXPECT_EQ(Alters(), 3);
  EXPECT_EQ(RowOf("P1"), -1);
  EXPECT_EQ(RowOf("P2"), -1);
  EXPECT_GE(RowOf("R1"), 1);

  // A new name longer than its field: refused before anything is sent.
  Popup("R1", "FF_PopupItem_RenameFile");
  EXPECT_EQ(Ask("get Main_Edit_ChangeOne text"), "$DATA.ALTERS.R1");
  Dialog("$DATA.ALTERS." + QString(35, 'N'));
  EXPECT_TRUE(StatusWith("longer than 47").contains("nothing sent"));
  EXPECT_EQ(Alters(), 3);
  EXPECT_TRUE(Exists("R1"));

  // Rename and security change show in the volume tree and in stat().
  shown = Displays();
  Popup("R1", "FF_PopupItem_RenameFile");
  Dialog("$DATA.ALTERS.R2");
  Relisted(shown);
  EXPECT_FALSE(Exists("R1"));
  EXPECT_TRUE(Exists("R2"));
  EXPECT_GE(RowOf("R2"), 1);
  shown = Displays();
  Popup("S1", "FF_PopupItem_SetFileSecurity");
  Dialog("NUNU");
  Relisted(shown);
  EXPECT_EQ(Mode("S1"), 0755u);
  EXPECT_EQ(Ask(QString("cell FF_KavoGrid 10 %1").arg(RowOf("S1"))).trimmed(), "NUNU");

  // A file of another account: the server's error, the file unchanged.
  Popup("ROOTF", "FF_PopupItem_SetFileSecurity");
  Dialog("NUNU");
  const QString why = StatusWith("48");
  EXPECT_TRUE(why.contains("48")) << why.toStdString();
  EXPECT_EQ(Mode("ROOTF"), 0644u);
  EXPECT_EQ(Alters(), 6);
}

// The Alarms page against the real server, started with "zalarms": its
// handshake sets no alarm flag, so the tab stays hidden and no alarm request
// is sent; the server answers that range with its "not recognized" error (a
// server that builds alarms changes this check on purpose).
struct AlarmsOnTheRealServer : FamilyClient {
  AlarmsOnTheRealServer() : FamilyClient("", {"zalarms"}) {}
};

TEST_F(AlarmsOnTheRealServer, TheTabStaysHiddenNothingIsSentAndTheServerRefusesTheRange) {
  Connected();
  QThread::msleep(3000);  // a few refreshes after the handshake
  const QString a = Value(KavoAsk(sock, "alarms"));
  EXPECT_TRUE(a.contains("tab=0")) << a.toStdString();
  EXPECT_EQ(a.section(" sent=", 1).section(' ', 0, 0), "") << a.toStdString();
  for (int code : {400, 408, 412, 413}) {
    SCOPED_TRACE(code);
    std::string out;
    // The listener is open only while a connection task waits: a quick
    // series of connections may find it closed for a moment.
    for (int tries = 0; tries < 40; ++tries) {
      out.clear();
      node.run(std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code " +
                   std::to_string(code) + " --wait 10000 2>&1",
               &out);
      if (out.find("cannot connect") == std::string::npos) break;
      QThread::msleep(250);
    }
    EXPECT_NE(out.find("error_indicator 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("error_text The server did not recognize the request (submsgnbr)\n"), std::string::npos) << out;
  }
}

}  // namespace
