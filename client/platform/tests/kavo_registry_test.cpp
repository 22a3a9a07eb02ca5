// The registry stand-in: values and keys, refused names and data, the Run key's
// auto-start entry and a folder that cannot be written.
#include "client/platform/kavo_registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& p) {
  QFile f(p);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KAVO_REGISTRY_FILE", dir.filePath("user/registry.ini").toUtf8());
    qputenv("KAVO_SYSTEM_REGISTRY_FILE", dir.filePath("machine/registry.ini").toUtf8());
    qputenv("KAVO_USER_AUTOSTART_DIR", dir.filePath("user/autostart").toUtf8());
    qputenv("KAVO_SYSTEM_AUTOSTART_DIR", dir.filePath("machine/autostart").toUtf8());
  }
  void TearDown() override {
    for (const char* v : {"KAVO_REGISTRY_FILE", "KAVO_SYSTEM_REGISTRY_FILE", "KAVO_USER_AUTOSTART_DIR",
                          "KAVO_SYSTEM_AUTOSTART_DIR"})
      qunsetenv(v);
  }
  QTemporaryDir dir;
};

const QString kSaverKey = "\\SOFTWARE\\Greymarsh Systems\\ssKAVO";

TEST_F(RegistryTest, ValuesRoundTripAndKeysMatchWithoutRegardToCase) {
  TKavoRegistry w;
  EXPECT_FALSE(w.OpenKey(kSaverKey, false));  // missing, not to be created
  ASSERT_TRUE(w.OpenKey(kSaverKey, true));
  // Data with quotes, blanks at the ends and an '=' comes back as written.
  const QString data = "\"/opt/kavo/KAVO\" \" /home/a b/=x/ \"";
  EXPECT_TRUE(w.WriteString("Location", data));
  EXPECT_TRUE(w.WriteString("Other", "  padded  "));
  w.CloseKey();

  TKavoRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly("\\software\\GREYMARSH SYSTEMS\\sskavo"));
  EXPECT_TRUE(r.ValueExists("location"));
  EXPECT_EQ(r.ReadString("LOCATION"), data);
  EXPECT_EQ(r.ReadString("Other"), "  padded  ");
  EXPECT_EQ(r.ReadString("Missing"), "");
  EXPECT_FALSE(r.WriteString("Location", "x"));  // read-only
  EXPECT_EQ(r.ValueNames(), (QStringList{"Location", "Other"}));

  ASSERT_TRUE(w.OpenKey(kSaverKey, false));
  EXPECT_TRUE(w.DeleteValue("Other"));
  EXPECT_FALSE(w.DeleteValue("Other"));
  EXPECT_FALSE(w.ValueExists("Other"));
  // The machine root is a file of its own.
  TKavoRegistry m(KavoRegRoot::LocalMachine);
  EXPECT_FALSE(m.OpenKeyReadOnly(kSaverKey));
}

TEST_F(RegistryTest, NamesAndDataThatWouldChangeTheFileAreRefused) {
  TKavoRegistry w;
  EXPECT_FALSE(w.OpenKey("\\SOFTWARE\\bad]key", true));
  EXPECT_FALSE(w.OpenKey("\\SOFTWARE\\bad\nkey", true));
  ASSERT_TRUE(w.OpenKey(kSaverKey, true));
  for (const QString& n : {QString("a=b"), QString("a\nb"), QString("[x"), QString(";c"), QString(""), QString(" x")})
    EXPECT_FALSE(w.WriteString(n, "v")) << n.toStdString();
  EXPECT_FALSE(w.WriteString("Location", "one\r\n[Injected]\r\nx=1"));
  QByteArray file = ReadAll(TKavoRegistry::FileFor(KavoRegRoot::CurrentUser));
  EXPECT_FALSE(file.contains("Injected"));
}

TEST_F(RegistryTest, RunKeyIsTheAutoStartEntry) {
  TKavoRegistry w;
  ASSERT_TRUE(w.OpenKey(TKavoRegistry::RunKey(), true));
  const QString data = "\"/opt/kavo dir/KAVO\" \"/home/u/100%$HOME`x`\\/\"";
  ASSERT_TRUE(w.WriteString("/home/u/work", data));
  QByteArray entry = ReadAll(KavoAutoStart::EntryPath(KavoRegRoot::CurrentUser));
  EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
  // Exec= quotes each argument, escapes ", `, $ and \ inside it, then doubles
  // backslashes and percent signs as the desktop entry format asks.
  EXPECT_TRUE(entry.contains("\nExec=\"/opt/kavo dir/KAVO\" \"/home/u/100%%\\\\$HOME\\\\`x\\\\`\\\\\\\\/\"\n"))
      << entry.toStdString();
  EXPECT_TRUE(entry.contains("\nX-KAVO-Run=" + data.toUtf8() + "\n"));

  TKavoRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly(TKavoRegistry::RunKey()));
  EXPECT_EQ(r.ReadString("/HOME/U/WORK"), data);
  EXPECT_FALSE(r.ValueExists("/home/u/other"));  // another value name
  // A second write replaces the one entry; a delete removes the file.
  ASSERT_TRUE(w.WriteString("/home/u/other", "\"/k\" \"/f/\""));
  EXPECT_FALSE(w.ValueExists("/home/u/work"));
  EXPECT_TRUE(w.DeleteValue("/home/u/other"));
  EXPECT_FALSE(QFile::exists(KavoAutoStart::EntryPath(KavoRegRoot::CurrentUser)));
}

TEST_F(RegistryTest, AFolderThatCannotBeWrittenRefusesTheOpenForWriting) {
  // The machine's auto-start folder below a plain file can never be made.
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  qputenv("KAVO_SYSTEM_AUTOSTART_DIR", dir.filePath("plain/autostart").toUtf8());
  qputenv("KAVO_SYSTEM_REGISTRY_FILE", dir.filePath("plain/registry.ini").toUtf8());
  TKavoRegistry m(KavoRegRoot::LocalMachine);
  EXPECT_FALSE(m.OpenKeyReadOnly(TKavoRegistry::RunKey()));
  EXPECT_FALSE(m.OpenKey(TKavoRegistry::RunKey(), true));
  EXPECT_FALSE(m.OpenKey(kSaverKey, true));
}

}  // namespace
