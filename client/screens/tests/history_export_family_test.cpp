// The built KAVO program's command-line export scripts against the real
// server family in a test node with history on (the family fixture of the
// server's history tests): a CPU script of today writes the file its
// "<date>" rule names, one row per CPU record the writer stored, and the
// client exits with status 0; a script with a bad CPU value exits non-zero
// with the reason in the actions log.
// The server's headers come before Qt's (whose "slots" keyword they use as a name).
#include "core/tests/family_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "client/screens/tests/kavo_family_client.h"

using namespace familytest;

namespace {

const std::string kHistoryOn = "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\ninterval 10\n";

// A script section of the settings file: a raw CPU export of today in GMT
// times to out, of the CPUs cpu names.
QString Script(const QString& name, const QString& cpu, const QString& out) {
  return "[Script-" + name +
         "]\r\nExportSystem=TEST1\r\nDate=Today\r\nStart=00:00:00\r\nStop=23:59:59\r\nGMT=TRUE\r\nRated=FALSE\r\n"
         "Output=TAB\r\nDB=0\r\nCPU=" +
         cpu + "\r\nExportLimit=FALSE\r\nExportFile=" + out + "\r\n";
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct HistoryExportFamily : FamilyRun {
  KavoFamilyClient kavo;

  void TearDown() override {
    kavo.Kill();
    node.stop_all();
    FamilyRun::TearDown();
  }
  // Runs KAVO script=name log <settings folder> to its end; its exit status
  // (-1 when it did not end within the time).
  int RunScript(const QString& name, const QString& ini) {
    const QString folder = kavo.dir.filePath(name);
    if (!kavo.StartWith(name, ini.toLatin1(), {"script=" + name, "log", folder + "/windows"})) return -1;
    if (!kavo.client.waitForFinished(90000)) return -1;
    return kavo.client.exitStatus() == QProcess::NormalExit ? kavo.client.exitCode() : -1;
  }
  QString Settings(const QString& scripts) const {
    return QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\n[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\n"
                   "Name=TEST1\r\n")
               .arg(port) +
           scripts;
  }
};

TEST_F(HistoryExportFamily, ScriptsRunFromTheCommandLineWriteTheStoredRecordsOrFail) {
  start(kHistoryOn);
  for (int i = 0; i < 240 && cpu_records(node).size() < 3; ++i) sleep_s(0.5);
  ASSERT_GE(cpu_records(node).size(), 3u) << slurp(home);

  const QString out = kavo.dir.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out));
  EXPECT_EQ(RunScript("DAILY", Settings(Script("DAILY", "ALL", out + "/CPU<date>.txt"))), 0);
  const QStringList files = QDir(out).entryList({"CPU*.txt"}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
  const QString day = files[0].mid(3, 8);  // the client's today, yyyymmdd
  const QByteArray text = ReadAll(out + "/" + files[0]);
  ASSERT_TRUE(text.endsWith("\r\n"));
  QList<QByteArray> lines = text.split('\n');
  lines.removeLast();
  ASSERT_GE(lines.size(), 2);
  for (const QByteArray& l : lines) EXPECT_TRUE(l.endsWith('\r'));
  EXPECT_TRUE(lines[0].startsWith("System(non-rated)\tDate\tTime\tLCT/GMT\tCPU\tBusy Time\t"));

  // What the writer stored of that day, after the export: by GMT stamp and
  // CPU, the page faults.
  std::map<std::pair<std::string, int>, long long> stored;
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
    if (kind_of(r) != HK_CPU || interval_of(r).substr(0, 8) != day.toStdString()) continue;
    for (const std::vector<uint8_t>& e : entities_of(r))
      if (e.size() >= static_cast<size_t>(HR_CPU_LENGTH))
        stored[{interval_of(r), be_get_i16(e.data(), HC_CPU)}] = be_get_i64(e.data(), HC_PAGE_FAULTS);
  }
  std::set<std::pair<std::string, int>> written;
  std::string last;
  for (int i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> c = lines[i].chopped(1).split('\t');
    ASSERT_GE(c.size(), 11) << lines[i].toStdString();
    EXPECT_EQ(c[3], "GMT");
    const std::string at = (QByteArray(c[1]).replace("/", "") + QByteArray(c[2]).replace(":", "")).toStdString();
    const std::pair<std::string, int> key{at, c[4].toInt()};
    SCOPED_TRACE(at + " CPU " + c[4].toStdString());
    ASSERT_TRUE(stored.count(key)) << "a row of no stored record";
    EXPECT_EQ(QByteArray(c[10]).replace(",", "").toLongLong(), stored[key]) << "page faults";
    EXPECT_TRUE(written.insert(key).second) << "a record twice";
    last = std::max(last, at);
  }
  // Every record stored up to the last one written is in the file (later
  // ones came after the export's end of data).
  for (const auto& [key, faults] : stored)
    if (key.first <= last) {
      EXPECT_TRUE(written.count(key)) << key.first << " CPU " << key.second;
    }
  EXPECT_GE(written.size(), 3u);

  // A bad CPU value: no file, a failure status, the reason in the actions log.
  const QString bad = out + "/bad.txt";
  const int status = RunScript("BADCPU", Settings(Script("BADCPU", "seven", bad)));
  EXPECT_GT(status, 0);
  EXPECT_FALSE(QFile::exists(bad));
  const QByteArray log = ReadAll(kavo.dir.filePath("BADCPU/Desktop/KAVO-Actions.Log"));
  EXPECT_TRUE(log.contains("BADCPU: CPU \"seven\" is neither ALL nor a CPU number")) << log.toStdString();
}

}  // namespace
