// The error lookup on the configuration screen's "Error Lookup" tab, tried
// as a new user would: the shipped error table, lookups by number and
// keyword, the user's own entries and their file.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_errors.h"
#include "client/main/tests/kavo_env.h"

namespace {

struct ErrorRig {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f;
  QString exe = home.Path("exe/"), data;
  QStringList shown;  // messages the window showed
  ErrorRig() { Start(); }
  void Start() {
    f = StartKavo();
    data = f->G_Data_Dir;
    QDir().mkpath(exe);
    QFile::remove(exe + "ErrorCodes.kav");
    QFile::copy(KAVO_ERROR_CODES, exe + "ErrorCodes.kav");
    f->Folders.Exe = exe;
    f->ShowMessage = [this](const QString& title, const QString& text) { shown << title + ": " + text; };
    f->Change_Page(87, 1);
  }
  TKavoErrorLookup& L() { return *f->ErrorLookup; }
  TKavoGrid* G() { return L().CER->Grid; }
  // The shown rows: "S/U|key|system|text".
  QStringList Shown() {
    QStringList rows;
    for (int r = 1; r < G()->RowCount(); ++r)
      if (!G()->RowIsHidden(r))
        rows << QStringList{G()->Cells(0, r), G()->Cells(1, r), G()->Cells(2, r), G()->Cells(3, r)}.join('|');
    return rows;
  }
  void Lookup(const QString& key) {
    L().CER_RzEdit_Error->setText(key);
    L().CER_RzButton_Get_Errors->click();
  }
  void Edits(const QString& key, const QString& sys, const QString& text) {
    L().CER_RzEdit_Error->setText(key);
    L().CER_RzEdit_System->setText(sys);
    L().CER_RzEdit_Text->setText(text);
  }
};

}  // namespace

TEST(ErrorLookup, AKeyShowsExactlyItsRowsFromEverySystem) {
  ErrorRig r;
  ASSERT_NE(r.f->ErrorLookup, nullptr);
  ASSERT_NE(r.L().CER, nullptr);
  EXPECT_EQ(r.L().CER->objectName(), "CER_KavoGrid");
  EXPECT_EQ(r.G()->Cells(3, 0), "Error Text");
  EXPECT_TRUE(r.Shown().isEmpty());  // every row hidden until a lookup
  EXPECT_FALSE(r.L().CER_RzButton_Get_Errors->isEnabled());
  r.Lookup(" 11 ");
  const QStringList rows = r.Shown();
  ASSERT_GE(rows.size(), 2);
  QSet<QString> systems;
  for (const QString& row : rows) {
    EXPECT_EQ(row.section('|', 1, 1), "        11 ") << qPrintable(row);  // padded to ten, then a blank
    systems.insert(row.section('|', 2, 2));
  }
  EXPECT_TRUE(systems.contains("File System"));
  EXPECT_TRUE(systems.contains("KAVO"));
  // Every row of the shipped file whose key is 11, and none that only begins with it.
  int in_file = 0;
  QFile shipped(KAVO_ERROR_CODES);
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly | QIODevice::Text));
  while (!shipped.atEnd())
    if (QString::fromLatin1(shipped.readLine()).section('\t', 1, 1) == "11") ++in_file;
  EXPECT_EQ(rows.size(), in_file);
  // Show All shows every row; Clear hides them again.
  r.L().CER_RzButton_All_Errors->click();
  EXPECT_EQ(r.Shown().size(), r.G()->RowCount() - 1);
  r.L().CER_RzButton_Clear->click();
  EXPECT_TRUE(r.Shown().isEmpty());
  EXPECT_TRUE(r.L().CER_RzEdit_Error->text().isEmpty());
}

TEST(ErrorLookup, UserEntriesAddUpdateDeleteAndSurviveARestart) {
  ErrorRig r;
  EXPECT_FALSE(r.L().CER_RzButton_Update->isEnabled());
  r.Edits("badkey", "MYAPP", "First text");
  EXPECT_TRUE(r.L().CER_RzButton_Update->isEnabled());
  r.L().CER_RzButton_Update->click();
  // A keyword typed in another case finds it.
  r.Lookup("BADKEY");
  EXPECT_EQ(r.Shown(), QStringList{"Usr|badkey|MYAPP|First text"});
  // Same key and system: the text is replaced; another system: a second row.
  r.Edits("BadKey", "myapp", "Second text");
  r.L().CER_RzButton_Update->click();
  r.Edits("badkey", "OTHER", "Other text");
  r.L().CER_RzButton_Update->click();
  r.Edits("11", "MYAPP", "Mine too");
  r.L().CER_RzButton_Update->click();
  r.Lookup("badkey");
  QStringList two = r.Shown();
  two.sort();
  EXPECT_EQ(two, (QStringList{"Usr|badkey|MYAPP|Second text", "Usr|badkey|OTHER|Other text"}));
  // Delete of a key only the shipped file has does nothing.
  const QByteArray before = KavoHome::Read(r.L().UserFile());
  r.Edits("11", "File System", "x");
  r.L().CER_RzButton_Delete->click();
  EXPECT_EQ(KavoHome::Read(r.L().UserFile()), before);
  r.Lookup("11");
  EXPECT_TRUE(r.Shown().contains("Sys|        11 |File System|Not found"));
  EXPECT_TRUE(r.Shown().contains("Usr|        11 |MYAPP|Mine too"));
  // Delete of a user entry.
  r.Edits("badkey", "other", "x");
  r.L().CER_RzButton_Delete->click();
  r.Lookup("badkey");
  EXPECT_EQ(r.Shown(), QStringList{"Usr|badkey|MYAPP|Second text"});
  // A malformed line is skipped; the entries survive a restart.
  QFile u(r.L().UserFile());
  ASSERT_TRUE(u.open(QIODevice::Append));
  u.write("Usr\tonly\ttwo tabs\n\n   \n");
  u.close();
  r.Start();
  r.Lookup("BADKEY");
  EXPECT_EQ(r.Shown(), QStringList{"Usr|badkey|MYAPP|Second text"});
  r.Lookup("only");
  EXPECT_TRUE(r.Shown().isEmpty());
  EXPECT_TRUE(r.shown.isEmpty()) << qPrintable(r.shown.join("\n"));
}

TEST(ErrorLookup, AFolderThatCannotBeWrittenShowsTheErrorAndLosesNoRow) {
  ErrorRig r;
  r.Edits("keep", "MYAPP", "Kept text");
  r.L().CER_RzButton_Update->click();
  // The data folder can no longer be written (it lies below a plain file,
  // which stops root too).
  const QString kept = r.L().UserFile();
  KavoHome::Write(r.home.Path("plain"), "x");
  r.f->G_Data_Dir = r.home.Path("plain/data/");
  r.Edits("newkey", "MYAPP", "New text");
  r.L().CER_RzButton_Update->click();
  ASSERT_EQ(r.shown.size(), 1);
  EXPECT_TRUE(r.shown[0].startsWith("Data Export Failed: PC File I/O Error occured:")) << qPrintable(r.shown[0]);
  const QStringList all = r.Shown();
  EXPECT_TRUE(all.contains("Usr|keep|MYAPP|Kept text"));
  EXPECT_TRUE(all.contains("Usr|newkey|MYAPP|New text"));  // the grid keeps the change
  EXPECT_FALSE(KavoHome::Read(kept).contains("newkey"));
  EXPECT_TRUE(KavoHome::Read(kept).contains("keep\tMYAPP\tKept text"));
}

TEST(ErrorLookup, NumericKeysArePaddedNeverCut) {
  EXPECT_EQ(TKavoErrorLookup::ErrorKey("11"), "        11 ");
  EXPECT_EQ(TKavoErrorLookup::ErrorKey(" 7 "), "         7 ");
  EXPECT_EQ(TKavoErrorLookup::ErrorKey("123456789012"), "123456789012 ");
  EXPECT_EQ(TKavoErrorLookup::ErrorKey("ABC"), "ABC");
  EXPECT_EQ(TKavoErrorLookup::ErrorKey("-5"), "-5");
}
