// The built KAVO program's File Openers, disk cache and View File screens
// against the real server family in a test node, read and driven through
// the automation hook. File Openers: a child of the test that holds a file
// of the node's volume open is listed with its own CPU,PIN and program, and
// a new request after it ends lists it no more. Cache: the grid holds the
// node's simulated statistics, and a press on a block-size header of the
// detail panel opens the Files page filtered on that block length. View
// File: refused without a logon, and for a file the user may not read;
// then an EDIT file's lines in order with their count, a binary file's
// unprintable bytes as "~", search and its steps, export, print to PDF and
// mail of the same lines, and a Linux text file line by line.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "client/screens/tests/kavo_program.h"
#include "platform/auth/auth.h"
#include "platform/files/fileinfo.h"
#include "platform/names/names.h"
#include "platform/proc/procinfo.h"
#include "testing/proc_fixture.h"

namespace {

constexpr const char* kPassword = "Viewer-pw-2718";

// The logged-on user's Linux account: nobody when the test runs as root,
// else the test's own.
std::string Account() {
  if (geteuid() == 0) return "nobody";
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "nobody";
}

// The storage state file's line of $DATA: total KB, writes per control
// point x100, then 14 figures for each block size, all different.
std::vector<long long> CacheFigures() {
  std::vector<long long> n = {8192, 275};
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < 14; ++i) n.push_back(100 * (g + 1) + i);
  return n;
}

struct FileViewFamily : ::testing::Test {
  TestProcNode node{"AUTH FILE\nUSER OPS.VIEWER 100,3 " + Account() + "\nBACKEND cpu real\nBACKEND process real\n"};
  QTemporaryDir dir;
  QString sock, mails;
  QProcess client;
  std::string home, sub;
  int port = 0;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.VIEWER", kPassword, std::strlen(kPassword)));
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    node.add_program("$SYSTEM.SYSTEM.ZNET", KAVO_ZNET_PATH);
    // The logged-on user's account must reach the volume tree.
    std::filesystem::permissions(node.root(), std::filesystem::perms(0755));
    sub = node.root() + "/vol/DATA/SCRATCH";
    std::filesystem::create_directories(sub);
    std::filesystem::permissions(sub, std::filesystem::perms(0755));
    std::string line = "$DATA";
    for (long long x : CacheFigures()) line += " " + std::to_string(x);
    node.write_file("storage/cache", line + "\n");
    home = node.root() + "/home.txt";
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    // None of these screens is a measuring one: the node clock runs at the
    // fixture's scale (4). A faster one would shorten the two minutes of the
    // node clock a general server may spend in one request before it counts
    // as stuck to a few real seconds, less than the openers' search of
    // every host process's open files takes at the batch priority on a busy
    // host.
    ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(port), home)) << KavoSlurp(home);
    // Mails handed over are recorded in a file instead of opened.
    mails = dir.path() + "/mails.txt";
    qputenv("KAVO_MAIL_RECORD", mails.toLocal8Bit());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path() + "/client", port, "TEST1", &sock));
    qunsetenv("KAVO_MAIL_RECORD");
  }
  void TearDown() override {
    KavoClose(client, sock);
    node.stop_all();
    if (HasFailure()) std::cerr << "--- home\n" << KavoSlurp(home);
  }
  QString Ask(const QString& line) { return KavoValue(KavoAsk(sock, line)); }
  void Do(const QString& line) { ASSERT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  QString Until(const QString& what, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, "get " + what, ms, ok);
  }
  void Connected() {
    Until("SO_RzLabel_Busy00 text", 120000, [](const QString& v) { return !v.trimmed().isEmpty(); });
  }
  // A file of the scratch subvolume with its file code, readable by all.
  std::string MakeFile(const std::string& name, const std::string& bytes, int16_t code = 0) {
    const std::string full = "$DATA.SCRATCH." + name;
    EXPECT_EQ(0, FILE_CREATE_(full.data(), static_cast<int16_t>(full.size()), code));
    std::string path;
    EXPECT_EQ(0, PLAT_NAME_TO_PATH(full, path));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), 0644);
    return path;
  }
  // A list screen's request, answered once: until its button is idle again
  // after one more display.
  void Listed(const QString& code) {
    const int shown = Ask("get " + code + "_Screen kavoDisplays").toInt();
    Do("click " + code + "_RzButton_Connect");
    Until(code + "_Screen kavoDisplays", 60000, [&](const QString& v) { return v.toInt() > shown; });
    Until(code + "_RzButton_Connect text", 60000, [](const QString& v) { return v == "Request"; });
  }
  // A grid's dump: the header ("id:title:hidden" cells), then its rows.
  std::vector<QStringList> Dump(const QString& grid) {
    const QString file = dir.path() + "/" + grid + ".dump";
    if (!KavoAsk(sock, "griddump " + grid + " " + file).startsWith("ok")) return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QStringList> rows;
    for (const QByteArray& l : f.readAll().split('\n'))
      if (!l.isEmpty()) rows.push_back(QString::fromUtf8(l).split('\t'));
    return rows;
  }
  // Column id -> its place in a dump.
  static std::map<int, int> Ids(const std::vector<QStringList>& d) {
    std::map<int, int> m;
    if (d.empty()) return m;
    for (int i = 0; i < d[0].size(); ++i) m[d[0][i].section(':', 0, 0).toInt()] = i;
    return m;
  }
  // The rows of a dump whose column id holds text.
  static std::vector<QStringList> RowsWith(const std::vector<QStringList>& d, int id, const QString& text) {
    std::vector<QStringList> out;
    const auto ids = Ids(d);
    for (size_t r = 1; r < d.size(); ++r)
      if (ids.count(id) && d[r].value(ids.at(id)).trimmed() == text) out.push_back(d[r]);
    return out;
  }
  // The View File grid's rows, the last empty one left out.
  QStringList ViewRows() {
    QStringList rows;
    const int n = Ask("rows FVF_StringAlignGrid").toInt();
    for (int r = 0; r < n; ++r) rows << Ask(QString("cell FVF_StringAlignGrid 0 %1").arg(r));
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
  }
  // View File of a name until its answer is in (the button idle again).
  void View(const QString& name) {
    Do("set FVF_RzComboBox_FileName currentText " + name);
    Do("click FVF_RzButton_Connect");
    Until("FVF_RzButton_Connect text", 60000, [](const QString& v) { return v == "Request"; });
  }
};

TEST_F(FileViewFamily, OpenersCacheAndViewFileOnTheRealServer) {
  Connected();

  // ---- File Openers: a shell of the test holding a file open on a descriptor,
  // kept on one core so that its CPU stays what the node reads of it.
  const std::string held = MakeFile("HELD", "held open\n");
  const std::string ready = node.root() + "/held.ready";
  QProcess holder;
  holder.setChildProcessModifier([] {
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
  });
  // It lives until this test ends it, however long the listings take.
  holder.start("/bin/sh", {"-c", QString::fromStdString("exec 3<'" + held + "'; touch '" + ready + "'; exec sleep 3600")});
  ASSERT_TRUE(holder.waitForStarted(10000));
  struct Ends {
    QProcess& p;
    ~Ends() {
      if (p.state() == QProcess::NotRunning) return;
      p.kill();
      p.waitForFinished(10000);
    }
  } ends{holder};
  for (int i = 0; i < 500 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(10000);
  const int32_t pid = static_cast<int32_t>(holder.processId());
  Do("click VSF_TabSheet_FileOpener");
  ASSERT_EQ(Ask("page"), "23");
  Do("set FO_RzComboBox_FileName currentText $DATA.SCRATCH.*");
  Listed("FO");
  std::vector<QStringList> fo = Dump("FO_KavoGrid");
  std::vector<QStringList> mine = RowsWith(fo, 0, "$DATA.SCRATCH.HELD");
  ASSERT_EQ(mine.size(), 1u) << "the shell's open is not listed: " << fo.size() - 1 << " rows, "
                              << Ask("get FO_Panel_Status text").toStdString();
  const auto ids = Ids(fo);
  const QStringList cpupin = mine[0].value(ids.at(3)).trimmed().split(',');
  ASSERT_EQ(cpupin.size(), 2) << mine[0].value(ids.at(3)).toStdString();
  EXPECT_EQ(cpupin[0].toInt(), PI_CPU_OF_PID(pid)) << "pid " << pid;
  EXPECT_EQ(cpupin[1].toInt(), PI_PIN_OF_PID(pid)) << "pid " << pid;
  EXPECT_TRUE(mine[0].value(ids.at(2)).contains("sleep")) << mine[0].value(ids.at(2)).toStdString();
  // The shell ends: a new request no longer lists it.
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(10000));
  Listed("FO");
  EXPECT_TRUE(RowsWith(Dump("FO_KavoGrid"), 0, "$DATA.SCRATCH.HELD").empty());

  // ---- Cache: the node's simulated statistics of $DATA.
  Do("click VSF_TabSheet_Cache");
  ASSERT_EQ(Ask("page"), "26");
  Listed("FC");
  std::vector<QStringList> fc = Dump("FC_KavoGrid");
  std::vector<QStringList> data = RowsWith(fc, 0, "$DATA");
  ASSERT_EQ(data.size(), 1u) << "no cache row of $DATA";
  const auto fcid = Ids(fc);
  auto number = [&](int id) { return data[0].value(fcid.at(id)).remove(',').remove('%').trimmed(); };
  const std::vector<long long> n = CacheFigures();
  EXPECT_EQ(number(4).toLongLong(), n[0]);
  EXPECT_DOUBLE_EQ(number(5).toDouble(), n[1] / 100.0);
  // Each block size's figures in their columns; the cache calls of the
  // volume's own block size are the device's requests, a real count.
  struct statvfs sv {};
  ASSERT_EQ(0, ::statvfs(std::string(node.root() + "/vol/DATA").c_str(), &sv));
  const int own = sv.f_bsize <= 512 ? 0 : sv.f_bsize <= 1024 ? 1 : sv.f_bsize <= 2048 ? 2 : 3;
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < 14; ++i) {
      if (g == own && i == 11) continue;
      const int id = 6 + 14 * g + i;
      EXPECT_DOUBLE_EQ(number(id).toDouble(), double(n[2 + 14 * g + i])) << "column " << id;
    }
  // The detail panel of the row, then a press on the block-size header of
  // the files' block length (4096): the Files page of $DATA with only those
  // files; on 2048: none of them.
  int row = -1;
  for (int r = 1; r < Ask("rows FC_KavoGrid").toInt(); ++r)
    if (Ask(QString("cell FC_KavoGrid 0 %1").arg(r)).trimmed() == "$DATA") row = r;
  ASSERT_GE(row, 1);
  const std::string other = MakeFile("OTHER", "x");
  for (const auto& [col, files] : std::vector<std::pair<int, bool>>{{4, true}, {3, false}}) {
    SCOPED_TRACE(col);
    Do("click VSF_TabSheet_Cache");
    Do(QString("leftclick FC_KavoGrid 0 %1").arg(row));
    ASSERT_EQ(Ask("get FC_RzPanel_Cache visible"), "true");
    EXPECT_EQ(Ask("get FCD_RzPanel_Volume text"), "$DATA");
    const int shown = Ask("get FF_Screen kavoDisplays").toInt();
    Do(QString("leftclick FCD_StringAlignGrid %1 0").arg(col));
    EXPECT_EQ(Ask("page"), "22");
    Until("FF_Screen kavoDisplays", 60000, [&](const QString& v) { return v.toInt() > shown; });
    Until("FF_RzButton_Connect text", 60000, [](const QString& v) { return v == "Request"; });
    // The rows shown (the dump holds the records the filter hides too, with
    // their stored texts: it gives each shown file's block length).
    const std::vector<QStringList> ff = Dump("FF_KavoGrid");
    const auto ffid = Ids(ff);
    std::map<QString, QString> length;
    for (size_t r = 1; r < ff.size(); ++r)
      length[ff[r].value(ffid.at(2)).trimmed()] = ff[r].value(ffid.at(35)).remove(',').trimmed();
    QStringList names;
    for (int r = 1; r < Ask("rows FF_KavoGrid").toInt(); ++r) {
      const QString name = Ask(QString("cell FF_KavoGrid 2 %1").arg(r)).trimmed();
      if (name.isEmpty()) continue;
      names << name;
      EXPECT_EQ(length[name].toLongLong(), 4096) << name.toStdString();
    }
    if (files) {
      EXPECT_TRUE(names.contains("$DATA.SCRATCH.OTHER")) << names.join(' ').toStdString();
      EXPECT_TRUE(names.contains("$DATA.SCRATCH.HELD")) << names.join(' ').toStdString();
    } else {
      EXPECT_TRUE(names.isEmpty()) << names.join(' ').toStdString();
      EXPECT_EQ(length["$DATA.SCRATCH.OTHER"].toLongLong(), 4096);  // listed by the server, hidden by the filter
    }
  }

  // ---- View File without a logon: the server's refusal, no lines.
  const QStringList lines = {"alpha one",   "a & b ? c = d",     "100% #2 of alpha", "<b>not markup</b>",
                             "key=value&x", "the last ALPHA"};
  MakeFile("EDITF", lines.join('\n').toStdString() + "\n", 101);
  Do("click VSF_TabSheet_View");
  ASSERT_EQ(Ask("page"), "25");
  View("$DATA.SCRATCH.EDITF");
  const QString refusal = Until("FVF_Panel_Status text", 30000, [](const QString& v) { return !v.trimmed().isEmpty(); });
  EXPECT_TRUE(refusal.contains("not logged on")) << refusal.toStdString();
  EXPECT_TRUE(ViewRows().isEmpty());
  EXPECT_EQ(Ask("get FVF_Panel_Count text").trimmed(), "");

  // The logon through the Security panel.
  Do("click Main_Button_Security");
  Do("set Security_Edit_UserId text OPS.VIEWER");
  Do(QString("set Security_Edit_Password text ") + kPassword);
  Do("click Security_Button_Logon");
  ASSERT_EQ(Until("Main_Button_Security text", 30000, [](const QString& v) { return v == "OPS.VIEWER"; }),
            "OPS.VIEWER");

  // A file of root's that the user's account may not read: the server's
  // error, still no lines (only a test run as root has such a file).
  Do("click VSF_TabSheet_View");
  if (Account() == "nobody") {
    ::chmod(MakeFile("SECRET", "root's only\n").c_str(), 0600);
    Do("click FVF_Button_Clear");
    View("$DATA.SCRATCH.SECRET");
    const QString why = Until("FVF_Panel_Status text", 30000, [](const QString& v) { return !v.trimmed().isEmpty(); });
    EXPECT_TRUE(why.contains("48")) << why.toStdString();
    EXPECT_TRUE(ViewRows().isEmpty());
  }

  // An EDIT file: every line in order, the count at the end.
  View("$DATA.SCRATCH.EDITF");
  EXPECT_EQ(ViewRows(), lines);
  EXPECT_EQ(Ask("get FVF_Panel_Count text").trimmed(), QString::number(lines.size()));

  // Search in any case, then its steps; at either end a step stays.
  Do("set FVF_Edit_Search text Alpha");
  Do("click FVF_Button_Search");
  EXPECT_EQ(Ask("get FVF_Panel_Found text"), "3");
  EXPECT_EQ(Ask("fvftop"), "0");
  for (const char* want : {"2", "5", "5"}) {
    Do("click FVF_BitBtn_Forward");
    EXPECT_EQ(Ask("fvftop"), want);
  }
  Do("click FVF_BitBtn_Previous");
  EXPECT_EQ(Ask("fvftop"), "2");
  for (int r = 0; r < lines.size(); ++r) {
    const bool hit = lines[r].contains("alpha", Qt::CaseInsensitive);
    EXPECT_EQ(Ask(QString("cellcolor FVF_StringAlignGrid 0 %1").arg(r)).section(' ', 1, 1) == "#0000ff", hit) << r;
  }

  // Export to the injected file name: the same lines.
  const QString out = dir.path() + "/export.txt";
  Do("fvfexport " + out);
  Do("click FVF_Button_Export");
  Do("click FVF_Button_ExportFile");
  QFile ex(out);
  ASSERT_TRUE(ex.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(ex.readAll()), lines.join("\r\n") + "\r\n\r\n");

  // Print to an injected PDF printer: a PDF holding the lines in order.
  const QString pdf = dir.path() + "/print.pdf";
  Do("fvfprintpdf " + pdf);
  Do("click FVF_Button_Export");
  Do("click FVF_Button_Print");
  ASSERT_TRUE(QFile::exists(pdf));
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty()) {
    std::cout << "pdftotext is not installed: the PDF's text is not read\n";
  } else {
    QProcess p;
    p.start(tool, {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    qsizetype at = 0;
    for (const QString& l : lines) {
      const qsizetype i = text.indexOf(l, at);
      EXPECT_GE(i, at) << l.toStdString() << " in\n" << text.toStdString();
      if (i >= 0) at = i + l.size();
    }
  }

  // Mail: one mailto: URL whose body parses back to exactly the lines, with
  // no recipient and no header but the subject.
  Do("click FVF_Button_Export");
  Do("click FVF_Button_EMail");
  QFile m(mails);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly)) << "no mail was handed over";
  const QList<QByteArray> sent = m.readAll().trimmed().split('\n');
  ASSERT_EQ(sent.size(), 1);
  const QUrl url(QString::fromLatin1(sent[0]), QUrl::StrictMode);
  ASSERT_TRUE(url.isValid()) << sent[0].toStdString();
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(), "");
  const QUrlQuery q(url);
  for (const auto& [key, value] : q.queryItems(QUrl::FullyDecoded))
    EXPECT_TRUE(key == "body" || key == "subject") << key.toStdString();
  EXPECT_EQ(q.allQueryItemValues("body").size(), 1);
  EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), lines.join("\r\n") + "\r\n");

  // A binary file: every byte outside 32 to 126 as "~".
  MakeFile("BINARY", std::string("AB\x01\x7f" "C\xff\x80 d\t", 10));
  View("$DATA.SCRATCH.BINARY");
  EXPECT_EQ(ViewRows(), QStringList{"AB~~C~~ d~"});
  EXPECT_EQ(Ask("get FVF_Panel_Count text").trimmed(), "1");

  // A text file of the host, written by Linux (no attributes: code 0):
  // line by line as an EDIT file is, not as one record with "~" for the
  // line ends; a CR LF line end is one line end.
  {
    std::string path;
    ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.SCRATCH.LINUXTXT", path));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "first line\nsecond line\r\n\nlast, no line end";
    ::chmod(path.c_str(), 0644);
  }
  View("$DATA.SCRATCH.LINUXTXT");
  EXPECT_EQ(ViewRows(), (QStringList{"first line", "second line", "", "last, no line end"}));
  EXPECT_EQ(Ask("get FVF_Panel_Count text").trimmed(), "4");
}

}  // namespace
