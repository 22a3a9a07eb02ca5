// The automation hook the desktop programs share: its lines against a small
// window, the points where a program adds its own, and the socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSet>
#include <QWidget>

#include "client/platform/kavo_automation_hook.h"
#include "client/platform/kavo_automation_widgets.h"
#include "client/platform/kavo_layout_check.h"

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

// A window with what a user sees and what is hidden from them: an unnamed
// caption, a hidden button, a label outside the window, a scroll area's
// labels in and out of its view, labels under drawing siblings and under a
// bare container, the controls whose texts are shown.
struct Scene {
  QWidget form;
  template <class W>
  W* Add(W* w, const char* name, QRect r, QWidget* parent = nullptr) {
    w->setParent(parent ? parent : &form);
    if (name) w->setObjectName(name);
    w->setGeometry(r);
    return w;
  }
  QLabel* plain = Add(new QLabel("plain caption"), nullptr, {10, 10, 90, 20});
  QLabel* odd = Add(new QLabel(" \\NODE\ttab"), "Odd", {10, 32, 90, 16});
  QPushButton* hidden = Add(new QPushButton("Hidden"), "Hidden", {110, 10, 30, 20});
  QLabel* outside = Add(new QLabel("Outside"), "Outside", {400, 10, 50, 20});
  QScrollArea* scroll = Add(new QScrollArea, "Scroll", {10, 60, 120, 80});
  QWidget* content = new QWidget;
  QLabel* near = Add(new QLabel("Near"), "Near", {0, 10, 60, 20}, content);
  QLabel* far = Add(new QLabel("Far"), "Far", {0, 250, 60, 20}, content);
  QLabel* under = Add(new QLabel("Under"), "Under", {150, 10, 50, 20});
  QFrame* lid = Add(new QFrame, "Lid", {150, 10, 50, 20});
  QLabel* half = Add(new QLabel("Half"), "Half", {150, 40, 50, 20});
  QFrame* flap = Add(new QFrame, "Flap", {175, 40, 50, 20});
  QLabel* seen = Add(new QLabel("Seen"), "Seen", {150, 70, 50, 20});
  QWidget* bare = Add(new QWidget, "Bare", {140, 60, 100, 40});
  QTabWidget* tabs = Add(new QTabWidget, "Tabs", {10, 150, 140, 45});
  QComboBox* combo = Add(new QComboBox, "Combo", {160, 110, 80, 22});
  QLineEdit* secret = Add(new QLineEdit("hunter2"), "Secret", {160, 140, 80, 22});
  QTableWidget* table = Add(new QTableWidget(3, 2), "Table", {250, 10, 45, 180});
  Scene() {
    form.setObjectName("Form");
    form.resize(300, 200);
    hidden->hide();
    (new QLabel("inside hidden", hidden))->setObjectName("InsideHidden");
    content->resize(100, 300);
    scroll->setWidget(content);
    lid->setAutoFillBackground(true);
    flap->setAutoFillBackground(true);
    tabs->addTab(new QWidget, "One");
    tabs->addTab(new QWidget, "&Two");
    combo->addItems({"first", "second"});
    combo->setCurrentIndex(1);
    secret->setEchoMode(QLineEdit::Password);
    form.show();
    QCoreApplication::processEvents();
  }
};

struct Line {
  QString id, parent, cls, covered, text;
  QRect r;
};

// "widgets" answered: its lines by id, in the order given.
QList<Line> Lines(const QString& answer) {
  QStringList l = answer.split('\n');
  EXPECT_EQ(l.value(0), "ok " + QString::number(l.size() - 1));
  QList<Line> out;
  for (const QString& s : l.mid(1)) {
    const QStringList r = s.section(' ', 3, 3).split(',');
    out << Line{s.section(' ', 0, 0), s.section(' ', 1, 1), s.section(' ', 2, 2), s.section(' ', 4, 4),
                s.section(' ', 5),
                QRect(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt())};
  }
  return out;
}

const Line* ById(const QList<Line>& l, const QString& id) {
  for (const Line& x : l)
    if (x.id == id) return &x;
  return nullptr;
}

TEST(AutomationHook, ListsTheWidgetsAUserSees) {
  Scene s;
  KavoAutomationHook hook(&s.form);
  const QString answer = hook.Handle("widgets");
  const QList<Line> l = Lines(answer);
  ASSERT_FALSE(l.isEmpty());
  EXPECT_EQ(l[0].id, "Form");
  EXPECT_EQ(l[0].parent, "-");
  EXPECT_EQ(l[0].r, QRect(0, 0, 300, 200));
  // Shown, with their class, place in the window, cover and text.
  const struct {
    const char* id;
    const char* cls;
    const char* covered;
    const char* text;
  } shown[] = {
      {"Odd", "QLabel", "no", "\\x20\\x5cNODE\\x09tab"},
      {"Near", "QLabel", "no", "Near"},
      {"Under", "QLabel", "all", "Under"},
      {"Half", "QLabel", "part", "Half"},
      {"Seen", "QLabel", "no", "Seen"},
      {"Bare", "QWidget", "no", ""},
      {"Combo", "QComboBox", "no", "second"},
      {"Secret", "QLineEdit", "no", ""},
      {"Table", "QTableWidget", "no", ""},
  };
  for (const auto& c : shown) {
    const Line* x = ById(l, c.id);
    ASSERT_NE(x, nullptr) << c.id << "\n" << answer.toStdString();
    EXPECT_EQ(x->cls, c.cls) << c.id;
    EXPECT_EQ(x->covered, c.covered) << c.id;
    if (QString(c.id) != "Secret") {
      EXPECT_EQ(x->text, c.text) << c.id;
    }
    auto* w = s.form.findChild<QWidget*>(c.id);
    EXPECT_EQ(x->r, QRect(w->mapTo(&s.form, QPoint(0, 0)), w->size())) << c.id;
  }
  // The password is drawn as bullets, never as its text.
  EXPECT_FALSE(ById(l, "Secret")->text.isEmpty());
  EXPECT_FALSE(ById(l, "Secret")->text.contains("hunter2"));
  // Hidden, hidden with its parent, outside the window, outside the scroll
  // area's view: not listed.
  for (const char* id : {"Hidden", "InsideHidden", "Outside", "Far"}) EXPECT_EQ(ById(l, id), nullptr) << id;
  // The unnamed caption has a generated id; the tab row its shown tabs.
  const Line* plain = nullptr;
  const Line* tabRow = nullptr;
  for (const Line& x : l) {
    if (x.text == "plain caption") plain = &x;
    if (x.cls == "QTabBar") tabRow = &x;
  }
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->id.startsWith('#')) << plain->id.toStdString();
  EXPECT_EQ(plain->parent, "Form");
  EXPECT_EQ(plain->r, QRect(10, 10, 90, 20));
  ASSERT_NE(tabRow, nullptr);
  EXPECT_EQ(tabRow->text, "One|Two");
  // Every parent comes before its children (back to front), ids are unique,
  // and the table's inner widgets are not listed.
  QSet<QString> ids;
  for (const Line& x : l) {
    EXPECT_TRUE(x.parent == "-" || ids.contains(x.parent)) << x.id.toStdString();
    EXPECT_FALSE(ids.contains(x.id)) << x.id.toStdString();
    EXPECT_NE(x.parent, "Table");
    ids << x.id;
  }
  EXPECT_LT(ById(l, "Under") - l.data(), ById(l, "Lid") - l.data());
  // The same ids a second time; a name two widgets share gets a number.
  EXPECT_EQ(hook.Handle("widgets"), answer);
  s.seen->setObjectName("Half");
  const QList<Line> again = Lines(hook.Handle("widgets"));
  EXPECT_EQ(ById(again, "Half"), nullptr);
  EXPECT_EQ(ById(again, plain->id)->text, "plain caption");
  int halves = 0;
  for (const Line& x : again) halves += x.id.startsWith("Half#") ? 1 : 0;
  EXPECT_EQ(halves, 2);
}

TEST(AutomationHook, AnswersWhereAControlIsAndWhetherItIsSeen) {
  Scene s;
  KavoAutomationHook hook(&s.form);
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"get Odd geometry", "ok 10,32,90,16"},
      {"get Outside geometry", "ok 400,10,50,20"},
      {"get Odd shown", "ok true"},
      {"get Form shown", "ok true"},
      {"get Hidden shown", "ok false"},
      {"get InsideHidden shown", "ok false"},
      {"get Outside shown", "ok false"},
      {"get Near shown", "ok true"},
      {"get Far shown", "ok false"},
      {"get Under shown", "ok false"},
      {"get Half shown", "ok true"},
      {"get Seen shown", "ok true"},
      {"widgets now", "error usage: widgets"},
  };
  for (const auto& c : cases) EXPECT_EQ(hook.Handle(c.line), c.answer) << c.line;
  // A label inside the scroll area: in the window's coordinates.
  const QPoint near = s.near->mapTo(&s.form, QPoint(0, 0));
  EXPECT_EQ(hook.Handle("get Near geometry"), QString("ok %1,%2,60,20").arg(near.x()).arg(near.y()));
  // Scrolled down, the far label comes into view and the near one leaves it.
  s.scroll->ensureWidgetVisible(s.far);
  QCoreApplication::processEvents();
  EXPECT_EQ(hook.Handle("get Far shown"), "ok true");
  EXPECT_EQ(hook.Handle("get Near shown"), "ok false");
  // A label under a panel whose caption is all that covers it is seen.
  s.lid->hide();
  EXPECT_EQ(hook.Handle("get Under shown"), "ok true");
}

TEST(AutomationHook, WritesWhatCannotBeReadAsCodes) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\tb\r\n", "a\\x09b\\x0d\\x0a"},
      {"\\NODE", "\\x5cNODE"},
      {" x ", "\\x20x\\x20"},
      {"\x7f", "\\x7f"},
      {"caf\u00e9 12 \u00b0C", "caf\u00e9 12 \u00b0C"},
      {"\u0085", "\\x85"},
      {"a\u2028b", "a\\x{2028}b"},
      {"zero\u200bwidth", "zero\\x{200b}width"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kavo_hook::EscapeShown(QString::fromUtf8(c.text)), c.written) << c.text;
}

// A window with one fault of each kind the layout check knows, and the
// things it must let be: a label on the panel it lies in, an overlap the
// rules allow, texts that fit.
struct Faulty {
  QWidget form;
  template <class W>
  W* Add(W* w, const char* name, QRect r, QWidget* parent = nullptr) {
    w->setParent(parent ? parent : &form);
    w->setObjectName(name);
    w->setGeometry(r);
    return w;
  }
  QFrame* panel = Add(new QFrame, "Panel", {0, 0, 200, 100});
  QLabel* onPanel = Add(new QLabel("Fits"), "OnPanel", {10, 10, 80, 20});
  QPushButton* button = Add(new QPushButton("Go"), "Button", {220, 10, 60, 24});
  QLabel* over = Add(new QLabel("Over"), "OverLabel", {240, 20, 60, 20});
  QLabel* allowedA = Add(new QLabel("A"), "AllowedA", {220, 60, 40, 20});
  QLabel* allowedB = Add(new QLabel("B"), "AllowedB", {230, 65, 40, 20});
  QLabel* cut = Add(new QLabel("A caption far too long for its place"), "Cut", {10, 120, 40, 20});
  QLabel* named = Add(new QLabel("PathCount"), "EO_RzLabel_PathCount", {10, 150, 120, 20});
  QLabel* design = Add(new QLabel("RzLabel12"), "Design", {140, 150, 120, 20});
  QLabel* control = Add(new QLabel("bell\x07"), "Control", {10, 180, 120, 20});
  QTableWidget* table = Add(new QTableWidget(5, 1), "Table", {10, 210, 200, 80});
  Faulty() {
    form.setObjectName("Form");
    form.resize(320, 300);
    onPanel->setParent(panel);
    onPanel->setGeometry(10, 10, 80, 20);
    panel->setFrameShape(QFrame::Box);
    for (int r = 0; r < 5; ++r) table->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    form.show();
    QCoreApplication::processEvents();
  }
};

TEST(LayoutCheck, FindsEachKindOfFaultAndNothingElse) {
  Faulty w;
  kavo_hook::LayoutRules rules;
  rules.allowed << kavo_hook::LayoutAllowance{"Allowed?", "AllowedB", "placed so on purpose"};
  w.table->scrollToBottom();
  QCoreApplication::processEvents();
  QStringList faults = kavo_hook::LayoutFaults(&w.form, rules);
  auto has = [&](const QString& prefix) {
    for (const QString& f : faults)
      if (f.startsWith(prefix)) return true;
    return false;
  };
  EXPECT_TRUE(has("overlap Button OverLabel")) << faults.join('\n').toStdString();
  EXPECT_TRUE(has("cut Cut ")) << faults.join('\n').toStdString();
  EXPECT_TRUE(has("name EO_RzLabel_PathCount PathCount"));
  EXPECT_TRUE(has("name Design RzLabel12"));
  EXPECT_TRUE(has("glyph Control bell\\x07"));
  EXPECT_TRUE(has("grid Table"));
  EXPECT_EQ(faults.size(), 6) << faults.join('\n').toStdString();
  // Moved apart, fitted, renamed and scrolled back: nothing is left.
  w.over->move(240, 40);
  w.cut->setText("Short");
  w.named->setText("Paths");
  w.design->setText("Label");
  w.control->setText("bell");
  w.table->scrollToTop();
  QCoreApplication::processEvents();
  EXPECT_EQ(kavo_hook::LayoutFaults(&w.form, rules).join('\n'), "");
  // Without its allowance the pair is reported; a word the system owns is not.
  rules.allowed.clear();
  w.named->setText("PathCount");
  rules.own_words << "PathCount";
  EXPECT_EQ(kavo_hook::LayoutFaults(&w.form, rules).join('\n'), "overlap AllowedA AllowedB");
  // Through the hook: its count line and the faults.
  KavoAutomationHook hook(&w.form);
  EXPECT_EQ(hook.Handle("layout"), "ok 2\noverlap AllowedA AllowedB\nname EO_RzLabel_PathCount PathCount");
  w.named->setText("Paths");
  EXPECT_EQ(hook.Handle("layout"), "ok 1\noverlap AllowedA AllowedB");
  EXPECT_EQ(hook.Handle("layout now"), "error usage: layout");
}

// What lies across a frame or out of reach, or does not stand out from its
// background, each found once; a view a scroll bar moves its panel in is no
// frame, and what is mended is found no more.
TEST(LayoutCheck, FindsControlsAcrossFramesOutOfReachAndWithoutContrast) {
  QWidget form;
  form.setObjectName("Form");
  form.resize(300, 200);
  auto add = [&form](QWidget* w, const char* name, QRect r, QWidget* parent = nullptr) {
    w->setParent(parent ? parent : &form);
    w->setObjectName(name);
    w->setGeometry(r);
    return w;
  };
  auto* box = static_cast<QGroupBox*>(add(new QGroupBox("Figures"), "Box", {0, 0, 200, 100}));
  add(new QLabel("In it"), "Inside", {10, 30, 80, 20}, box);
  QWidget* across = add(new QLabel("On the line"), "Across", {10, 86, 80, 20}, box);
  auto* pop = static_cast<QFrame*>(add(new QFrame, "Pop", {210, 120, 80, 60}));
  pop->setFrameShape(QFrame::Box);
  pop->setAutoFillBackground(true);
  QWidget* below = add(new QPushButton("Go"), "Below", {5, 100, 60, 20}, pop);
  auto* pale = static_cast<QLabel*>(add(new QLabel("42"), "Pale", {210, 10, 40, 20}));
  QPalette yellow = pale->palette();
  yellow.setColor(QPalette::Window, Qt::white);
  yellow.setColor(QPalette::WindowText, Qt::yellow);
  pale->setPalette(yellow);
  pale->setAutoFillBackground(true);
  auto* ret = static_cast<QPushButton*>(add(new QPushButton("Go\rOn"), "Return", {210, 40, 60, 24}));
  QWidget* out = add(new QLabel("Beyond"), "Out", {260, 70, 60, 20});
  QWidget* view = add(new QWidget, "View", {0, 110, 100, 60});
  view->setProperty("kavoScrollView", true);
  QWidget* panel = add(new QWidget, "Scrolled", {0, 0, 100, 200}, view);
  add(new QLabel("Far down"), "FarDown", {0, 40, 80, 20}, panel);
  form.show();
  QCoreApplication::processEvents();
  const kavo_hook::LayoutRules rules;
  const QStringList faults = kavo_hook::LayoutFaults(&form, rules);
  const char* const found[] = {"frame Across Box ", "unreachable Below ", "contrast Pale #ffff00 on #ffffff",
                               "glyph Return Go\\x0dOn", "window Out "};
  for (const char* f : found)
    EXPECT_EQ(faults.filter(QString::fromLatin1(f).trimmed()).size(), 1) << f << "\n" << faults.join('\n').toStdString();
  EXPECT_EQ(faults.size(), int(std::size(found))) << faults.join('\n').toStdString();
  // Mended: inside the frame, inside the panel, dark on white, one line, in the window.
  across->move(10, 60);
  below->move(5, 30);
  yellow.setColor(QPalette::WindowText, Qt::darkBlue);
  pale->setPalette(yellow);
  ret->setText("Go On");
  out->move(230, 70);
  QCoreApplication::processEvents();
  EXPECT_EQ(kavo_hook::LayoutFaults(&form, rules).join('\n'), "");
}

// A grid's first row folded to no height: blank, it is the empty row a list
// keeps and hides nothing; holding a figure, it hides that row from the user.
TEST(LayoutCheck, AFoldedBlankRowHidesNoDataAFoldedFigureDoes) {
  Faulty w;
  w.table->setRowHeight(0, 0);
  w.table->item(0, 0)->setText("");
  QCoreApplication::processEvents();
  const kavo_hook::LayoutRules rules;
  QStringList faults = kavo_hook::LayoutFaults(&w.form, rules).filter("grid ");
  EXPECT_EQ(faults.join('\n'), "");
  // Every row blank and folded: an empty list.
  for (int r = 1; r < 5; ++r) {
    w.table->item(r, 0)->setText("");
    w.table->setRowHeight(r, 0);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(kavo_hook::LayoutFaults(&w.form, rules).filter("grid ").join('\n'), "");
  w.table->item(0, 0)->setText("0");
  QCoreApplication::processEvents();
  EXPECT_EQ(kavo_hook::LayoutFaults(&w.form, rules).filter("grid ").join('\n'), "grid Table");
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
