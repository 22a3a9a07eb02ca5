// `make run` on a port something already listens on (a second make run, or
// another server): the script says which port and how to pick another, and
// starts nothing, neither the server family nor the client, nor makes the
// node. Before, it took the other program's listener for its own server's,
// printed that its server listened and then failed on a node not yet made.
#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "testing/proc_fixture.h"

namespace {

struct TAKEN_PORT_CASE {
  const char* what;
  bool ftp;                // the FTP port taken, else the server's
  QHostAddress::SpecialAddress on;  // where the other program listens
  const char* said;        // the message, with %1 the taken port
};

TEST(MakeRun, APortAlreadyInUseIsSaidAndNothingStarts) {
  const TAKEN_PORT_CASE cases[] = {
      {"the server's port, on every address", false, QHostAddress::Any,
       "port %1 is already in use on this host"},
      {"the FTP port, on the loopback address", true, QHostAddress::LocalHost,
       "the FTP port %1 is already in use on this host"},
  };
  for (const TAKEN_PORT_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(c.on), 0)) << other.errorString().toStdString();
    const int taken = other.serverPort();
    int port = TEST_FREE_PORT(), ftp = TEST_FREE_PORT();
    while (ftp == port || ftp == taken || port == taken) {
      port = TEST_FREE_PORT();
      ftp = TEST_FREE_PORT();
    }
    (c.ftp ? ftp : port) = taken;
    const QString node = dir.path() + "/node";
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KAVO_PORT", QString::number(port));
    e.insert("KAVO_RUN_FTP_PORT", QString::number(ftp));
    e.insert("KAVO_RUN_NODE", node);
    e.insert("KAVO_RUN_SETTINGS", dir.path() + "/client");
    e.insert("HOME", dir.path());
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.remove("KAVO_NODE");
    QProcess run;
    run.setProcessEnvironment(e);
    run.start(QString(KAVO_SOURCE_DIR) + "/scripts/run", {KAVO_BUILD_DIR});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QString(c.said).arg(taken))) << err.toStdString();
    // Nothing said that it runs, and no node was made.
    EXPECT_FALSE(out.contains("KAVO server on port")) << out.toStdString();
    EXPECT_FALSE(QDir(node).exists());
    // The other program still has its port.
    EXPECT_TRUE(other.isListening());
  }
}

}  // namespace
