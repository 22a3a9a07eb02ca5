// The Define Systems page against fake monitor servers on loopback: the
// first start, the test connection and its refusals, the confirmation,
// rename, default and delete, each checked in KAVO.ini.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "client/main/kavo_config_screens.h"
#include "client/main/tests/kavo_env.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

const char* const kUS = "User Settings";

template <class Pred>
bool WaitFor(Pred p, int ms = 20000) {
  QDeadlineTimer until(ms);
  while (!p()) {
    if (until.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Every section and key of the file as "section/key=value" lines.
QStringList Contents(const QString& path) {
  TKavoIni ini(path);
  QStringList out;
  for (const QString& s : ini.Sections())
    for (const QString& k : ini.Keys(s)) out << s + "/" + k + "=" + ini.ReadString(s, k);
  return out;
}

class DefineSystems : public ::testing::Test {
 protected:
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  TKavoConfigSystemsScreen* screen = nullptr;

  void SetUp() override {
    f = StartKavo();
    screen = dynamic_cast<TKavoConfigSystemsScreen*>(&f->ScreenOfPage(83));
    ASSERT_NE(screen, nullptr);
    f->C<QSpinBox>("C_RzSpinEdit_SocketTimer")->setValue(2);
  }
  QString Status() { return f->C<QLabel>("Main_Panel_Status")->text(); }
  // Types the address and port and presses Add; waits for the test's end.
  void Add(const QString& port, const QString& addr = "127.0.0.1") {
    f->C<QLabel>("Main_Panel_Status")->setText("waiting");
    screen->C_Edit_Collector_Addr->setText(addr);
    screen->C_Edit_Collector_Port->setText(port);
    screen->C_Button_Add->click();
    ASSERT_TRUE(WaitFor([&] { return Status() != "waiting" || !screen->C_RzPanel_ConfirmName->isHidden(); }));
  }
  void AddSystem(TKavoFakeServer& s, const QString& name) {
    Add(QString::number(s.Port()));
    ASSERT_FALSE(screen->C_RzPanel_ConfirmName->isHidden()) << Status().toStdString();
    screen->C_Edit_ConfirmName->setText(name);
    screen->C_RzButton_ConfirmSave->click();
    ASSERT_TRUE(screen->C_RzPanel_ConfirmName->isHidden()) << Status().toStdString();
  }
  QString Cell(int row, int col) {
    QTableWidgetItem* it = screen->C_StringAlignGrid_Collectors->item(row, col);
    return it ? it->text() : QString();
  }
  void SelectRow(int row) {
    screen->C_StringAlignGrid_Collectors->setCurrentCell(row, 0);
    screen->C_StringAlignGrid_CollectorsClick();
  }
};

TEST_F(DefineSystems, FirstStartAddsTheDefaultSystemAndConnects) {
  EXPECT_EQ(f->G_Current_Page, 83);
  TKavoFakeServer one, two;
  one.node_name = "\\FIRST";
  two.node_name = "\\SECOND";
  ASSERT_TRUE(one.Listen());
  ASSERT_TRUE(two.Listen());
  EXPECT_FALSE(screen->C_Button_Add->isEnabled());
  Add(QString::number(one.Port()));
  ASSERT_FALSE(screen->C_RzPanel_ConfirmName->isHidden()) << Status().toStdString();
  EXPECT_EQ(screen->C_Edit_ConfirmName->text(), "\\FIRST");
  EXPECT_EQ(screen->C_Panel_ConfirmDescription->text(), "Fake monitored system");
  EXPECT_EQ(screen->C_Panel_ConfirmAddr->text(), "127.0.0.1:" + QString::number(one.Port()));
  EXPECT_TRUE(screen->C_Edit_Collector_Addr->text().isEmpty());
  EXPECT_FALSE(f->G_Test_Socket->IsOpen());  // the test's one answer is in
  screen->C_RzButton_ConfirmSave->click();
  TKavoIni ini(f->IniPath());
  EXPECT_EQ(ini.ReadString("Collector_1", "Addr"), "127.0.0.1");
  EXPECT_EQ(ini.ReadString("Collector_1", "Port"), QString::number(one.Port()));
  EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "\\FIRST");
  EXPECT_EQ(ini.ReadString("Collector_Default", "Name"), "\\FIRST");
  EXPECT_EQ(ini.ReadString("Collector_Default", "Port"), QString::number(one.Port()));
  EXPECT_EQ(f->G_Current_Page, 6);
  EXPECT_EQ(f->C<QLabel>("Main_Panel_System")->text(), "\\FIRST");
  EXPECT_TRUE(f->C<QLabel>("C_Panel_Default")->text().startsWith("\\FIRST - 127.0.0.1:"));
  // The client connects and shakes hands with the new system.
  ASSERT_TRUE(WaitFor([&] { return f->Session().Handshaken(); }));
  EXPECT_EQ(f->G_Main_Socket().HostPort(), one.Port());

  // The second system: its section and the count, nothing else.
  const QStringList before = Contents(f->IniPath());
  AddSystem(two, "\\SECOND");
  QStringList after = Contents(f->IniPath());
  QStringList added;
  for (const QString& l : after)
    if (!before.contains(l)) added << l;
  const QString port2 = QString::number(two.Port());
  EXPECT_EQ(added, (QStringList{"User Settings/Collector Count=2", "Collector_2/Addr=127.0.0.1",
                                "Collector_2/Port=" + port2, "Collector_2/Name=\\SECOND"}));
  for (const QString& l : before) {
    if (!after.contains(l)) {
      EXPECT_EQ(l, "User Settings/Collector Count=1");
    }
  }
  EXPECT_EQ(f->G_Main_Socket().HostPort(), one.Port());  // still the first
  EXPECT_EQ(f->C<QComboBox>("Main_RzComboBox_System")->count(), 2);
}

TEST_F(DefineSystems, RefusedTestsSayWhyAndLeaveTheFile) {
  TKavoFakeServer one;
  ASSERT_TRUE(one.Listen());
  AddSystem(one, "\\FAKE1");
  const QByteArray file = KavoHome::Read(f->IniPath());

  // Nothing listens.
  quint16 closed = 0;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    closed = s.serverPort();
  }
  Add(QString::number(closed));
  EXPECT_EQ(Status(), " Error: New System Collector Process Not Found");
  // A listener that sends what no monitor server sends.
  QTcpServer foreign;
  ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost));
  QObject::connect(&foreign, &QTcpServer::newConnection, [&] {
    QTcpSocket* c = foreign.nextPendingConnection();
    c->write("HELLO this is not a monitor server at all, ");
    c->write(QByteArray(400, 'x'));
  });
  Add(QString::number(foreign.serverPort()));
  // The connection's own error text: the bytes are no frame of the protocol.
  EXPECT_EQ(Status(), " Error: Resetting connection (invalid buffer length)");
  // A peer that accepts and never answers: after the connection time-out.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  Add(QString::number(silent.serverPort()));
  EXPECT_EQ(Status(), " Error: New System Collector Process Not Found");
  EXPECT_FALSE(f->G_Test_Socket->IsOpen());
  // An older buffer version.
  TKavoFakeServer old;
  old.buffer_version = "18.50";
  ASSERT_TRUE(old.Listen());
  Add(QString::number(old.Port()));
  EXPECT_EQ(Status(), " KAVO Server version not compatible with this client");
  // The address and port of a defined system.
  Add(QString::number(one.Port()));
  EXPECT_EQ(Status(), " Collector Process already defined");
  // A name that differs from a defined one only in case.
  TKavoFakeServer other;
  ASSERT_TRUE(other.Listen());
  Add(QString::number(other.Port()));
  ASSERT_FALSE(screen->C_RzPanel_ConfirmName->isHidden());
  screen->C_Edit_ConfirmName->setText("\\fake1");
  screen->C_RzButton_ConfirmSave->click();
  EXPECT_EQ(Status(), " System Name already defined");
  screen->C_Edit_ConfirmName->setText("  ");
  screen->C_RzButton_ConfirmSave->click();
  EXPECT_EQ(Status(), " System Name must be supplied");
  screen->C_RzButton_ConfirmCancel->click();
  // Ports that are no port: no socket is opened.
  const int connections = other.Connections();
  for (const char* port : {"0", "70000", "99999999999", "12a"}) {
    SCOPED_TRACE(port);
    screen->C_Edit_Collector_Addr->setText("127.0.0.1");
    screen->C_Edit_Collector_Port->setText(port);  // as pasted text would stand
    screen->C_Button_Add->click();
    EXPECT_EQ(Status(), " Port must be a number from 1 to 65535");
    EXPECT_FALSE(f->G_Test_Socket->IsOpening() || f->G_Test_Socket->IsOpen());
  }
  EXPECT_EQ(other.Connections(), connections);
  EXPECT_EQ(KavoHome::Read(f->IniPath()), file);
}

TEST_F(DefineSystems, PortEditTakesDigitsOnlyTypedOrPasted) {
  QLineEdit* e = screen->C_Edit_Collector_Port;
  e->setFocus();
  for (const char* key : {"1", "a", " ", ":", "2"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QCoreApplication::sendEvent(e, &press);
  }
  EXPECT_EQ(e->text(), "12");
  e->clear();
  e->insert("80x1");  // what a paste does
  EXPECT_EQ(e->text(), "");
  e->insert("8081");
  EXPECT_EQ(e->text(), "8081");
}

TEST_F(DefineSystems, RenameDefaultAndDelete) {
  TKavoFakeServer a, b, c;
  for (TKavoFakeServer* s : {&a, &b, &c}) ASSERT_TRUE(s->Listen());
  AddSystem(a, "ALPHA");
  AddSystem(b, "BRAVO");
  AddSystem(c, "CHARLIE");
  ASSERT_TRUE(WaitFor([&] { return f->Session().Handshaken(); }));
  // Rename the connected default system: grid, list, default panel, file, system panel.
  screen->C_StringAlignGrid_CollectorsRightClick(1);
  ASSERT_FALSE(screen->C_RzPanel_ChangeName->isHidden());
  EXPECT_EQ(screen->C_Edit_ChangeName->text(), "ALPHA");
  screen->C_Edit_ChangeName->setText("bravo");
  screen->C_RzButton_ChangeSaveClick();
  EXPECT_EQ(Status(), " System Name already defined");
  screen->C_Edit_ChangeName->setText("Alpha2");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(screen->C_Edit_ChangeName, &enter);  // Enter saves
  EXPECT_TRUE(screen->C_RzPanel_ChangeName->isHidden());
  EXPECT_EQ(Cell(1, 1), "Alpha2");
  EXPECT_EQ(f->C<QComboBox>("Main_RzComboBox_System")->itemText(0), "Alpha2");
  EXPECT_EQ(f->Probe_Info[1].Name, "Alpha2");
  EXPECT_TRUE(f->C<QLabel>("C_Panel_Default")->text().startsWith("Alpha2 - "));
  EXPECT_EQ(f->C<QLabel>("Main_Panel_System")->text(), "Alpha2");
  {
    TKavoIni ini(f->IniPath());
    EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "Alpha2");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Name"), "Alpha2");
  }
  // A rename to the row's own name in another case is no clash.
  screen->C_StringAlignGrid_CollectorsRightClick(2);
  screen->C_Edit_ChangeName->setText("Bravo");
  screen->C_RzButton_ChangeSaveClick();
  EXPECT_EQ(Cell(2, 1), "Bravo");
  // The current and the default system stay.
  SelectRow(1);
  screen->C_Button_DeleteClick();
  EXPECT_EQ(Status(), " Cannot delete CURRENT system");
  SelectRow(3);
  screen->C_Button_DefaultClick();
  {
    TKavoIni ini(f->IniPath());
    EXPECT_EQ(ini.ReadString("Collector_Default", "Name"), "CHARLIE");
    EXPECT_EQ(ini.ReadString("Collector_Default", "Port"), QString::number(c.Port()));
  }
  EXPECT_TRUE(f->C<QLabel>("C_Panel_Default")->text().startsWith("CHARLIE - "));
  SelectRow(3);
  screen->C_Button_DeleteClick();
  EXPECT_EQ(Status(), " Cannot delete DEFAULT system");
  // Another one goes: the sections are renumbered in grid order, nothing else changes.
  const QStringList before = Contents(f->IniPath());
  SelectRow(2);
  screen->C_Button_DeleteClick();
  EXPECT_EQ(Cell(2, 1), "CHARLIE");
  EXPECT_EQ(f->Probe_Info[2].Name, "CHARLIE");
  EXPECT_NE(f->Probe_Info[2].Socket, f->Probe_Info[3].Socket);  // each row its own socket
  TKavoIni ini(f->IniPath());
  EXPECT_EQ(ini.ReadInteger(kUS, "Collector Count", 0), 2);
  EXPECT_EQ(ini.ReadString("Collector_1", "Name"), "Alpha2");
  EXPECT_EQ(ini.ReadString("Collector_2", "Name"), "CHARLIE");
  EXPECT_EQ(ini.ReadString("Collector_2", "Port"), QString::number(c.Port()));
  EXPECT_FALSE(ini.SectionExists("Collector_3"));
  QStringList others_before, others_after;
  for (const QString& l : before)
    if (!l.startsWith("Collector_") && !l.contains("Collector Count")) others_before << l;
  for (const QString& l : Contents(f->IniPath()))
    if (!l.startsWith("Collector_") && !l.contains("Collector Count")) others_after << l;
  EXPECT_EQ(others_after, others_before);
}

}  // namespace
