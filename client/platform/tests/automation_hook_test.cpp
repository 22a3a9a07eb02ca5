// The automation hook the desktop programs share: its lines against a small
// window, the points where a program adds its own, and the socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "client/platform/kavo_automation_hook.h"

namespace {

struct Window {
  QWidget form;
  QPushButton* go = new QPushButton("Go", &form);
  QLineEdit* edit = new QLineEdit("hello", &form);
  QComboBox* combo = new QComboBox(&form);
  int clicks = 0;
  Window() {
    form.setObjectName("Form");
    go->setObjectName("Go");
    edit->setObjectName("Edit");
    combo->setObjectName("Combo");
    combo->addItems({"\\ONE", "\\TWO"});
    (new QWidget(&form))->setObjectName("qt_inner");
    new QWidget(&form);  // no name
    form.resize(200, 100);
    QObject::connect(go, &QPushButton::clicked, [this] { ++clicks; });
  }
};

TEST(AutomationHook, AnswersEachLine) {
  Window w;
  KavoAutomationHook hook(&w.form);
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"get Edit text", "ok hello"},
      {"get Form objectName", "ok Form"},
      {"get Combo items", "ok \\ONE|\\TWO"},
      {"get Combo currentText", "ok \\ONE"},
      {"get Nope text", "error no object Nope"},
      {"get Edit nosuch", "error no property nosuch"},
      {"click Edit", "error cannot click Edit"},
      {"names", "ok Combo Edit Go"},
      {"names E", "ok Edit"},
      {"names Z", "ok "},
      {"grab", "error no file"},
      {"frobnicate Edit", "error unknown command"},
      {"", "error unknown command"},
  };
  for (const auto& c : cases) EXPECT_EQ(hook.Handle(c.line), c.answer) << c.line;
}

TEST(AutomationHook, DrivesTheWindow) {
  Window w;
  KavoAutomationHook hook(&w.form);
  // The value is the rest of the line, blanks included.
  EXPECT_EQ(hook.Handle("set Edit text two words"), "ok");
  EXPECT_EQ(w.edit->text(), "two words");
  EXPECT_EQ(hook.Handle("click Go"), "ok");
  EXPECT_EQ(hook.Handle("click Go"), "ok");
  EXPECT_EQ(w.clicks, 2);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.path() + "/a picture.png";
  EXPECT_EQ(hook.Handle("grab " + png), "ok");
  EXPECT_EQ(QImage(png).size(), QSize(200, 100));
  EXPECT_EQ(hook.Handle("grab " + dir.path() + "/no/such/folder/x.png"), "error cannot write");
  w.form.show();
  EXPECT_EQ(hook.Handle("close"), "ok");
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.form.isVisible());
}

// A program's own objects, names, clicks and commands come before the shared
// ones.
class OwnHook : public KavoAutomationHook {
 public:
  OwnHook(QWidget* form, QWidget* sheet) : KavoAutomationHook(form), sheet_(sheet) {}
  QObject* selected = nullptr;

 protected:
  QObject* Find(const QString& name) const override {
    return name == "Alias" ? Form()->findChild<QObject*>("Edit") : KavoAutomationHook::Find(name);
  }
  QStringList Names() const override { return {"Alias", "Sheet"}; }
  bool HandleOwn(const QString& cmd, const QString& line, QString* answer) override {
    if (cmd != "page" && cmd != "names") return false;
    *answer = cmd == "page" ? "ok 83" : "ok mine " + line.section(' ', 1);
    return true;
  }
  bool ClickOther(QObject* o) override {
    if (o != sheet_) return false;
    selected = o;
    return true;
  }

 private:
  QWidget* sheet_;
};

TEST(AutomationHook, AProgramAddsItsOwn) {
  Window w;
  auto* sheet = new QWidget(&w.form);
  sheet->setObjectName("Sheet");
  OwnHook hook(&w.form, sheet);
  EXPECT_EQ(hook.Handle("get Alias text"), "ok hello");
  EXPECT_EQ(hook.Handle("page"), "ok 83");
  EXPECT_EQ(hook.Handle("names S"), "ok mine S");
  EXPECT_EQ(hook.Handle("click Sheet"), "ok");
  EXPECT_EQ(hook.selected, sheet);
  EXPECT_EQ(hook.Handle("click Edit"), "error cannot click Edit");
  EXPECT_EQ(hook.Handle("click Go"), "ok");
  EXPECT_EQ(w.clicks, 1);
}

bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(AutomationHook, AnswersLinesOnItsSocketInOrder) {
  Window w;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.path() + "/hook";
  KavoAutomationHook hook(&w.form);
  ASSERT_TRUE(hook.Listen(name));
  QLocalSocket s;
  s.connectToServer(name);
  ASSERT_TRUE(WaitFor([&] { return s.state() == QLocalSocket::ConnectedState; }));
  // Two lines in one write, the second cut in two.
  s.write("get Edit text\nset Edit te");
  s.flush();
  ASSERT_TRUE(WaitFor([&] { return s.canReadLine(); }));
  EXPECT_EQ(s.readLine(), "ok hello\n");
  s.write("xt abc\n");
  s.flush();
  ASSERT_TRUE(WaitFor([&] { return s.canReadLine(); }));
  EXPECT_EQ(s.readLine(), "ok\n");
  EXPECT_EQ(w.edit->text(), "abc");
  // A second hook of the same name takes over from a stale one.
  KavoAutomationHook again(&w.form);
  EXPECT_TRUE(again.Listen(name));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
