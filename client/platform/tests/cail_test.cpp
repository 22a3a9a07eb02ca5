// The emulation control's registration: the project's module in a control
// folder registers itself through the registry stand-in and its version is
// read; no module, a module whose registration fails and a module that
// others could have changed are told apart, and only the control folder's
// own module is ever loaded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/platform/kavo_cail.h"
#include "client/platform/kavo_registry.h"

namespace {

class CailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KAVO_REGISTRY_FILE", dir.filePath("user/registry.ini").toUtf8());
    qputenv("KAVO_SYSTEM_REGISTRY_FILE", dir.filePath("machine/registry.ini").toUtf8());
  }
  void TearDown() override {
    qunsetenv("KAVO_REGISTRY_FILE");
    qunsetenv("KAVO_SYSTEM_REGISTRY_FILE");
  }
  // A control folder of this test holding a copy of a built module.
  QString FolderWith(const QString& module_dir, const QString& name) {
    const QString f = dir.filePath(name + "/Cail");
    QDir().mkpath(f);
    QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!module_dir.isEmpty()) {
      EXPECT_TRUE(QFile::copy(module_dir + "/act6530x.ocx", f + "/act6530x.ocx"));
    }
    return f + "/";
  }
  QTemporaryDir dir;
};

TEST_F(CailTest, TheModuleRegistersItselfAndItsVersionIsRead) {
  const QString folder = FolderWith(KAVO_CAIL_GOOD_DIR, "good");
  EXPECT_EQ(UT_CailInstalledVersion(folder), -1);
  int v = -2;
  QString why;
  EXPECT_EQ(KavoCailValidate(folder, &v, &why), KavoCailState::RegisteredNow) << why.toStdString();
  EXPECT_EQ(v, 1);
  EXPECT_EQ(KavoClassesRead(kKavoCailClassKey), QDir(folder).absoluteFilePath("act6530x.ocx"));
  // The next start finds it registered.
  EXPECT_EQ(KavoCailValidate(folder, &v), KavoCailState::Registered);
  EXPECT_EQ(v, 1);
}

TEST_F(CailTest, NoModuleAFailingOneAndOneOthersCouldChange) {
  int v = 0;
  EXPECT_EQ(KavoCailValidate(FolderWith("", "none"), &v), KavoCailState::NoModule);
  EXPECT_EQ(v, -1);
  QString why;
  EXPECT_EQ(KavoCailValidate(FolderWith(KAVO_CAIL_FAIL_DIR, "fail"), &v, &why), KavoCailState::RegisterFailed);
  EXPECT_TRUE(why.contains("DllRegisterServer")) << why.toStdString();
  EXPECT_TRUE(KavoClassesRead(kKavoCailClassKey).isEmpty());
  // A module, or its folder, writable by others is never loaded.
  const QString open = FolderWith(KAVO_CAIL_GOOD_DIR, "open");
  QFile::setPermissions(open + "act6530x.ocx", QFile::permissions(open + "act6530x.ocx") | QFile::WriteOther);
  EXPECT_EQ(KavoCailValidate(open, &v, &why), KavoCailState::RegisterFailed);
  EXPECT_TRUE(why.contains("writable by others")) << why.toStdString();
  EXPECT_TRUE(KavoClassesRead(kKavoCailClassKey).isEmpty());
  const QString group = FolderWith(KAVO_CAIL_GOOD_DIR, "group");
  QFile::setPermissions(group, QFile::permissions(group) | QFile::WriteGroup);
  EXPECT_EQ(KavoCailValidate(group, &v, &why), KavoCailState::RegisterFailed);
  EXPECT_TRUE(KavoClassesRead(kKavoCailClassKey).isEmpty());
}

TEST_F(CailTest, AModuleRegisteredElsewhereIsNotLoadedAndOursIsRegistered) {
  // Registered from another folder (an older installation, or any file):
  // its version is not asked, and the control folder's module takes over.
  const QString other = FolderWith(KAVO_CAIL_GOOD_DIR, "other");
  ASSERT_TRUE(KavoClassesWrite(kKavoCailClassKey, "@", other + "act6530x.ocx"));
  const QString mine = FolderWith(KAVO_CAIL_GOOD_DIR, "mine");
  EXPECT_EQ(UT_CailInstalledVersion(mine), -1);
  EXPECT_EQ(UT_CailInstalledVersion(other), 1);
  EXPECT_EQ(KavoCailValidate(mine), KavoCailState::RegisteredNow);
  EXPECT_EQ(KavoClassesRead(kKavoCailClassKey), QDir(mine).absoluteFilePath("act6530x.ocx"));
  // A relative path is never loaded.
  EXPECT_FALSE(KavoCailModuleSafe("act6530x.ocx", mine));
  // The machine's class entry shows when the user has none.
  qputenv("KAVO_REGISTRY_FILE", dir.filePath("user2/registry.ini").toUtf8());
  TKavoRegistry m(KavoRegRoot::LocalMachine);
  ASSERT_TRUE(m.OpenKey(QString("\\SOFTWARE\\Classes\\") + kKavoCailClassKey, true));
  ASSERT_TRUE(m.WriteString("@", "/machine/act6530x.ocx"));
  EXPECT_EQ(KavoClassesRead(kKavoCailClassKey), "/machine/act6530x.ocx");
}

TEST(CailVersion, TheLastFieldOfTheFileVersion) {
  struct Ver {
    const char* Text;
    int Version;
  };
  for (const Ver& v : {Ver{"2, 0, 0, 57", 57}, Ver{"2,0,0,111", 111}, Ver{"1.0.0.5", -1}, Ver{"3,1,5", 5},
                       Ver{"", -1}, Ver{"1,2,", -1}, Ver{"abc", -1}})
    EXPECT_EQ(KavoCailVersionFromText(v.Text), v.Version) << v.Text;
}

}  // namespace
