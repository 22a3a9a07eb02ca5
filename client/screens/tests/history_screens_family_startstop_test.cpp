// The history screens' Process Start/Stop (HS) cases against the test
// family: the child the test started and stopped, listed and paged both
// ways, and the sub-page's groups kept inside it at every size.
#include "client/screens/tests/history_screens_family_fixture.h"

namespace historyfamilytest {

// The program file of a stored process record.
std::string ProgramOf(const std::vector<uint8_t>& e) {
  const int n = be_get_i16(e.data(), HP_PROGRAM_FILE);
  return std::string(reinterpret_cast<const char*>(e.data()) + HP_PROGRAM_FILE + 2, size_t(std::clamp(n, 0, 47)));
}

// The time of an HS First or Last panel ("First= yyyy/MM/dd hh:mm:ss").
QString When(const QString& panel) { return panel.mid(panel.indexOf('=') + 2); }

// A stored time as the lists show it (local civil time, to the second).
QString ShownTime(int64_t julian) {
  int16_t f[8];
  INTERPRETTIMESTAMP(CONVERTTIMESTAMP(julian, CT_GMT_TO_LCT), f);
  return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", f[TF_YEAR], f[TF_MONTH], f[TF_DAY], f[TF_HOUR], f[TF_MINUTE],
                           f[TF_SECOND]);
}

// One row of an HS list: its time, CPU and PIN, and its object.
struct HsRow {
  QString time;
  int cpu = -1, pin = -1;
  QString object;
  bool operator<(const HsRow& o) const { return std::tie(time, cpu, pin) < std::tie(o.time, o.cpu, o.pin); }
};

void HistoryScreensFamily::StartStopListsTheChildStartedAndStoppedAndPagesBothWays() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_StartStop"), "ok");
  // The tagged child: the interval it started in and the one it stopped in.
  std::string started_at, stopped_at, seen;
  int64_t created = 0, stop_time = 0;  // as stored with the start and the stop
  for (const Stored& p : fam().Records(HK_PROCESS)) {
    // Its own program file: another run of this test on the host has a child of the same name.
    if (ProgramOf(p.e) != fam().tagged) continue;
    const uint16_t fl = be_get_u16(p.e.data(), HP_FLAGS);
    char line[120];
    std::snprintf(line, sizeof line, " %s:%04x:%lld:%lld", p.at.c_str(), fl, (long long)be_get_i64(p.e.data(), HP_CREATION_TIME),
                  (long long)be_get_i64(p.e.data(), HP_STOP_TIME));
    seen += line;
    if ((fl & HPF_STARTED) && started_at.empty()) {
      started_at = p.at;
      created = be_get_i64(p.e.data(), HP_CREATION_TIME);
    }
    if (fl & HPF_STOPPED) {
      stopped_at = p.at;
      stop_time = be_get_i64(p.e.data(), HP_STOP_TIME);
    }
  }
  ASSERT_FALSE(stopped_at.empty()) << "the tagged child's stop is not stored:" << seen;
  ASSERT_FALSE(started_at.empty()) << "the tagged child's start is not stored:" << seen;
  // A tall window: more rows fit the lists than they hold.
  EXPECT_EQ(kavo().Ask("resize 1000 2600"), "ok");
  auto rows_of = [&](const QString& grid) {
    std::vector<HsRow> out;
    const int n = kavo().Rows(grid);
    for (int r = 0; r < n; ++r) {
      HsRow row;
      row.time = kavo().Cell(grid, 0, r).trimmed();
      const QStringList cp = kavo().Cell(grid, 1, r).trimmed().split(',');
      if (cp.size() == 2) row.cpu = cp[0].trimmed().toInt(), row.pin = cp[1].trimmed().toInt();
      row.object = kavo().Cell(grid, 6, r).trimmed();
      out.push_back(row);
    }
    return out;
  };
  // A page once its First panel shows it (the request cleared it first).
  struct Page {
    std::vector<HsRow> started, stopped;
    QString first, last;
  };
  auto page = [&] {
    Page p;
    p.first = kavo().Until("HS_Panel_FirstRec text", 60000, [](const QString& v) { return v.startsWith("First= "); });
    p.last = kavo().Get("HS_Panel_LastRec text");
    p.started = rows_of("HS_StringAlignGrid_Start");
    p.stopped = rows_of("HS_StringAlignGrid_Stop");
    return p;
  };
  Request("HS", DateOf(started_at), TimeOf(started_at));
  const Page first = page();
  ASSERT_TRUE(first.first.startsWith("First= ")) << first.first.toStdString();
  // The request asks for what the lists hold at most, and they hold no more.
  const std::string q = fam().relay->LastOwn(246);
  ASSERT_GT(q.size(), 34u);
  EXPECT_LE(std::stoi(q.substr(30, 4)), 80) << q.substr(30, 4);
  EXPECT_LE(first.started.size(), 40u);
  EXPECT_LE(first.stopped.size(), 40u);
  // The page starts at the request's start, the child's start interval: a
  // process's start or stop lies in the sampling period before the sample
  // that saw it, so a time shown lies at most one interval before its interval.
  const auto before = [](const std::string& at) {
    return QDateTime::fromString(Shown(at), "yyyy/MM/dd hh:mm:ss").addSecs(-10).toString("yyyy/MM/dd hh:mm:ss");
  };
  EXPECT_GE(When(first.first), before(started_at)) << first.first.toStdString();
  EXPECT_LE(When(first.first), When(first.last)) << first.last.toStdString();
  // The child in both lists, with the start and stop times stored, and
  // those in the intervals stored. Times of the node's clock. A start or
  // stop is found by the sample that ends the interval it is stored in (the
  // stop time is that sample's time), which comes at the interval's end or,
  // on a busy host, later: as late as the batching still files the
  // sampler's records under that interval, before the half interval after
  // the next boundary (a late sampler's), 2.5 intervals after the start.
  auto shown_plus = [](const std::string& at, int secs) {
    return QDateTime::fromString(Shown(at), "yyyy/MM/dd hh:mm:ss").addSecs(secs).toString("yyyy/MM/dd hh:mm:ss");
  };
  auto in_interval = [&](const QString& t, const std::string& at) {
    const QDateTime x = QDateTime::fromString(t, "yyyy/MM/dd hh:mm:ss");
    return x.isValid() && t >= shown_plus(at, -10) && t <= shown_plus(at, 25);
  };
  const QString tagged = QString::fromStdString(fam().tagged);
  auto child = [&](const std::vector<HsRow>& rows) {
    for (const HsRow& r : rows)
      if (r.object == tagged) return r;
    return HsRow{};
  };
  // Pages go by interval and hold Page_Rows of each list: a start or stop
  // that comes after a full list's worth of starts or stops inside its own
  // interval (in the order the server reads them, the stored order) is on no
  // page, and Forward goes on from the next interval. A busy host has such
  // bursts: another test's family starting or stopping.
  const int page_rows = std::stoi(q.substr(30, 4)) / 2;
  auto reachable_in = [&](const std::string& at, uint16_t own) {
    int new_before = 0, gone_before = 0;
    for (const Stored& p : fam().Records(HK_PROCESS)) {
      if (p.at != at) continue;
      const uint16_t fl = be_get_u16(p.e.data(), HP_FLAGS);
      if ((fl & (HPF_STARTED | HPF_STOPPED)) == 0) continue;
      if (ProgramOf(p.e) == fam().tagged && (fl & own)) break;
      new_before += (fl & HPF_NEW) != 0;
      gone_before += (fl & HPF_GONE) != 0;
      if (new_before >= page_rows || gone_before >= page_rows) return std::make_pair(false, std::to_string(new_before) + " starts and " + std::to_string(gone_before) + " stops");
    }
    return std::make_pair(true, std::string());
  };
  const HsRow began = child(first.started);
  const auto [start_shown, start_burst] = reachable_in(started_at, HPF_STARTED);
  if (start_shown) {
    ASSERT_FALSE(began.time.isEmpty()) << "the child is not in the STARTED list from its start interval on ("
                                       << first.started.size() << " started on the page " << first.first.toStdString()
                                       << " " << first.last.toStdString() << ", started in " << started_at << ")" << seen;
    EXPECT_EQ(began.time, ShownTime(created)) << "the stored creation time";
    EXPECT_TRUE(in_interval(began.time, started_at)) << began.time.toStdString() << " vs " << started_at;
  } else {
    std::cout << "[ NOTE ] the child's start follows " << start_burst << " in its interval " << started_at
              << ": no page holds it" << std::endl;
  }
  HsRow ended = child(first.stopped);
  // The stop may lie pages further on (every process of the host that
  // started or stopped meanwhile is listed): Forward until a page starts
  // after the stop's interval.
  Page next = first;
  const QString stop_end = shown_plus(stopped_at, 25);
  int pages = 1;
  // The pages walked, for a failure: their panels, list sizes, request
  // start and stopped rows (the child's marked "*").
  std::string trail;
  auto note = [&](const Page& p) {
    const std::string q = fam().relay->LastOwn(246);
    trail += "\n  page " + p.first.toStdString() + " " + p.last.toStdString() + ", " + std::to_string(p.started.size()) +
             " started, " + std::to_string(p.stopped.size()) + " stopped, asked from " +
             (q.size() >= 214 ? q.substr(200, 14) : "?") + ":";
    for (const HsRow& r : p.stopped)
      trail += " " + r.time.toStdString() + "/" + std::to_string(r.cpu) + "," + std::to_string(r.pin) +
               (r.object == tagged ? "*" : "");
    trail += "; started:";
    for (const HsRow& r : p.started)
      trail += " " + r.time.toStdString() + "/" + std::to_string(r.cpu) + "," + std::to_string(r.pin) +
               (r.object == tagged ? "*" : "");
  };
  note(first);
  for (; pages < 60 && ended.time.isEmpty() && When(next.first) <= stop_end; ++pages) {
    EXPECT_EQ(Click("HS_BitBtn_Forward"), "ok");
    next = page();
    note(next);
    ended = child(next.stopped);
  }
  const auto [reachable, stop_burst] = reachable_in(stopped_at, HPF_STOPPED);
  if (reachable) {
    ASSERT_FALSE(ended.time.isEmpty()) << "the child is not in the STOPPED list (" << pages << " pages, the last "
                                       << next.first.toStdString() << " " << next.last.toStdString() << ", stopped in "
                                       << stopped_at << ")" << seen << trail;
    EXPECT_EQ(ended.time, ShownTime(stop_time)) << "the stored stop time";
    EXPECT_TRUE(in_interval(ended.time, stopped_at)) << ended.time.toStdString() << " vs " << stopped_at;
    if (!began.time.isEmpty()) {
      EXPECT_EQ(ended.cpu * 100000 + ended.pin, began.cpu * 100000 + began.pin) << "the same process";
    }
  } else {
    // The walk still goes on past the stop's interval.
    std::cout << "[ NOTE ] the child's stop follows " << stop_burst << " in its interval " << stopped_at
              << ": no page holds it" << trail << std::endl;
    EXPECT_GT(When(next.first), stop_end) << trail;
  }
  // Forward then Backward: each reaches records the page before did not show.
  auto all = [](const Page& p) {
    std::set<HsRow> s(p.started.begin(), p.started.end());
    s.insert(p.stopped.begin(), p.stopped.end());
    return s;
  };
  // Forward asks from one second after the last time shown, or, when a full
  // list cut the page inside an interval (a busy host), from that interval,
  // whose records after the cut are not shown yet: never after the last
  // time shown.
  EXPECT_EQ(Click("HS_BitBtn_Forward"), "ok");
  const Page fwd = page();
  const std::string qf = fam().relay->LastOwn(246);
  ASSERT_GT(qf.size(), 222u);
  const QDateTime after = QDateTime::fromString(When(next.last), "yyyy/MM/dd hh:mm:ss").addSecs(1);
  const bool cut = int(next.started.size()) >= page_rows || int(next.stopped.size()) >= page_rows;
  if (cut)
    EXPECT_LE(qf.substr(200, 14), after.toString("yyyyMMddhhmmss").toStdString()) << next.last.toStdString();
  else
    EXPECT_EQ(qf.substr(200, 14), after.toString("yyyyMMddhhmmss").toStdString()) << next.last.toStdString();
  EXPECT_EQ(qf[221], '2') << "forward";
  // It shows records the page before did not, or none at the end of the data.
  bool news = false;
  for (const HsRow& r : all(fwd)) news = news || !all(next).count(r);
  // A page full exactly at the end of its last interval: Forward asks that
  // interval again and finds nothing after the cut, so it shows the
  // interval's records the page before ended with, and only them.
  bool cut_at_interval_end = cut && !all(fwd).empty() && int(fwd.started.size()) < page_rows &&
                             int(fwd.stopped.size()) < page_rows;
  for (const HsRow& r : all(fwd)) cut_at_interval_end = cut_at_interval_end && r.time == When(next.last);
  note(fwd);
  EXPECT_TRUE(news || all(fwd).empty() || cut_at_interval_end) << "Forward reaches records the page before did not show ("
                                        << all(fwd).size() << " rows, " << fwd.first.toStdString() << " "
                                        << fwd.last.toStdString() << "; the pages walked:" << trail << ")";
  EXPECT_EQ(Click("HS_BitBtn_Back"), "ok");
  const Page back = page();
  news = false;
  for (const HsRow& r : all(back)) news = news || !all(fwd).count(r);
  EXPECT_TRUE(news) << "Backward reaches records the Forward page did not show";
  EXPECT_LT(When(back.first), When(fwd.first));
  EXPECT_EQ(Click("HS_Button_Clear"), "ok");
}

// Where the built client draws a control: its rectangle in the window,
// whether it is shown, and its parent's name.
struct Placed {
  QRect r;
  bool shown = false;
  QString parent;
};

void HistoryScreensFamily::TheStartStopLayoutsKeepTheGroupsInsideTheSubPageAtEverySize() {
  EXPECT_EQ(Click("Main_TabSheet_History"), "ok");
  EXPECT_EQ(Click("History_TabSheet_StartStop"), "ok");
  auto place = [&](const QString& name) {
    Placed p;
    const QStringList f = kavo().Ask("place " + name).split(' ');
    if (f.size() >= 6 && f[0] == "ok") {
      p.r = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
      p.shown = f[5] == "1";
      p.parent = f.value(6);
    }
    return p;
  };
  const bool split_before = kavo().Get("C_CheckBox_HSSplit checked") == "true";
  const QSize sizes[] = {{800, 600}, {1000, 2600}, {1920, 1080}, {1024, 768}, {640, 480}, {2600, 700}};
  for (int layout = 0; layout < 2; ++layout) {
    const bool split = kavo().Get("C_CheckBox_HSSplit checked") == "true";
    for (const QSize& size : sizes) {
      SCOPED_TRACE(QString("%1x%2 %3").arg(size.width()).arg(size.height()).arg(split ? "one above the other" : "side by side").toStdString());
      EXPECT_EQ(kavo().Ask(QString("resize %1 %2").arg(size.width()).arg(size.height())), "ok");
      const Placed start = place("HS_GroupBox_Start"), stop = place("HS_GroupBox_Stop");
      ASSERT_FALSE(start.parent.isEmpty());
      EXPECT_EQ(stop.parent, start.parent);
      const Placed page = place(start.parent);
      EXPECT_TRUE(start.shown && stop.shown && page.shown);
      for (const Placed* g : {&start, &stop}) {
        EXPECT_TRUE(page.r.contains(g->r)) << "group " << g->r.x() << "," << g->r.y() << " " << g->r.width() << "x"
                                           << g->r.height() << " on the page " << page.r.width() << "x" << page.r.height();
        EXPECT_GT(g->r.width() * g->r.height(), 0);
      }
      EXPECT_FALSE(start.r.intersects(stop.r));
      if (split)
        EXPECT_GT(stop.r.top(), start.r.bottom()) << "one above the other";
      else
        EXPECT_GT(stop.r.left(), start.r.right()) << "side by side";
    }
    // The switch button turns to the other layout (the configuration's box follows).
    EXPECT_EQ(Click("HS_BitBtn_Switch"), "ok");
    EXPECT_EQ(kavo().Get("C_CheckBox_HSSplit checked"), split ? "false" : "true");
  }
  EXPECT_EQ(kavo().Get("C_CheckBox_HSSplit checked") == "true", split_before);
  EXPECT_EQ(kavo().Ask("resize 1000 2600"), "ok");  // as the start/stop step left it
}

}  // namespace historyfamilytest
