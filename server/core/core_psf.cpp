// Publish and subscribe between the server's processes.
#include "core/core_psf.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "util/ut_reply.h"
#include "util/ut_server.h"

// Passes published data by numbered topic from the process that publishes it to those that
// subscribed. Three tasks work by control blocks: the master records who publishes and who
// subscribes, and tells a topic's publisher of each subscriber; the publish task then sends data
// straight to the subscribers, past the master; the subscribe task keeps the latest value and
// wakes the local requests waiting for it. PSF_COMMON_MESSAGE sorts arriving messages onto their
// queues, PSF_PUBLISH and PSF_SUBSCRIBE are the local entries. Each queue number is -1 until its
// task has started.
int16_t PSF_MASTER_QUEUE = -1, PSF_PUBLISH_QUEUE = -1, PSF_SUBSCRIBE_QUEUE = -1;

namespace {

PSF_COUNTERS g_stats;

// How a message reaches one of the three tasks, by pointer: the task frees
// the block and the message.
struct PSF_CTRL {
  int16_t code;
  // RC_DATA for a message, RC_CLOSE when an opener went away, RC_NONE for a request made inside
  // the process; the master chooses its path by this before it looks at the code.
  int16_t rc;
  int32_t data_opener;
  int16_t info[17];  // receive information; info[2] -1 when the task does not answer
  int32_t length;
  char* msg;
};

// Inside the process, to the subscribe task: send the subscriptions again.
constexpr int16_t CODE_RESUBSCRIBE = -1;

// The address is stored as a raw pointer, eight bytes at 56 to 63 on a 64-bit platform, so it ends
// before the length at 68.
constexpr int VALUE_ADDRESS_AT = 56;  // in the subscribe request, inside the process
constexpr int VALUE_LENGTH_AT = 68;

// Gives msg away: the receiving task frees it with the block, so a caller that still needs the
// data must pass a copy. Without info the block is marked as needing no answer.
void send_ctrl(int16_t queue, int16_t code, int16_t rc, int32_t data_opener, const int16_t* info, char* msg,
               int32_t length) {
  auto* c = static_cast<PSF_CTRL*>(LB_XMEM_GET_TRANSIENT(sizeof(PSF_CTRL)));
  *c = PSF_CTRL{code, rc, data_opener, {}, length, msg};
  if (info != nullptr) std::memcpy(c->info, info, sizeof c->info);
  else c->info[2] = -1;
  TDS_ITASK_WRITE_PTR(queue, reinterpret_cast<char*>(c), sizeof(PSF_CTRL));
}

// Reads the next control block of the running task's own queue.
PSF_CTRL* next_ctrl(bool update) {
  if (update) TDS_ITASK_READUPDATE_PTR();
  else TDS_ITASK_READ_PTR();
  int16_t q = TDS_CURRENT_TCB()->own_queue;
  char* b = nullptr;
  int32_t n = 0;
  TDS_AWAITIOX(&q, &b, &n);
  return reinterpret_cast<PSF_CTRL*>(b);
}

// A step that wants to keep the message sets c->msg to nullptr first, as publish_step does with a
// publication; then just the block is released here.
void free_ctrl(PSF_CTRL* c) {
  if (c->msg != nullptr) LB_XMEM_PUT(c->msg);
  LB_XMEM_PUT(c);
}

// Steps every control block of the running task's own queue and frees it.
[[noreturn]] void serve_ctrls(void (*step)(PSF_CTRL*)) {
  // The next block is not read until the step has returned, so a step that waits in a write holds
  // up the blocks behind it, and they are handled in the order they were read.
  for (;;) {
    PSF_CTRL* c = next_ctrl(false);
    if (c == nullptr) continue;
    step(c);
    free_ctrl(c);
  }
}

[[noreturn]] void unexpected() { LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1); for (;;) {} }

// Common layout of the fixed-size messages, big-endian: type 44 at 0, the code at 2, the topic at
// 8. The rest is zero, so fields a code does not use have a defined value.
void build_72(char* m, int16_t code, int32_t topic) {
  std::memset(m, 0, PSF_MSG_LEN);
  be_put_i16(m, 0, 44);
  be_put_i16(m, 2, code);
  be_put_i32(m, 8, topic);
}

// Adds the subscriber's name, length at 12 and text at 14. A longer name is cut to 47 bytes, so
// the text ends at byte 60 at the latest.
void build_notice(char* m, int16_t code, int32_t topic, const std::string& name) {
  build_72(m, code, topic);
  auto n = static_cast<int16_t>(std::min<size_t>(name.size(), 47));
  be_put_i16(m, 12, n);
  std::memcpy(m + 14, name.data(), static_cast<size_t>(n));
}

// The length comes from a message, so it is clamped before use: a length of 500 reads 47 bytes, a
// negative one gives an empty name.
std::string notice_name(const char* m) {
  int16_t n = std::clamp<int16_t>(be_get_i16(m, 12), 0, 47);
  return std::string(m + 14, static_cast<size_t>(n));
}

// A write to another process with the send time limit. 0 or the error.
int16_t timed_write(int16_t file, const char* buffer, int32_t count) {
  WRITEX(file, buffer, count);
  int16_t err = 0;
  // Catches a write that failed at its start, for which there is no completion to wait for; the
  // second query below fetches the result of the completed wait.
  FILE_GETINFO_(file, &err);
  if (err != 0) return err;
  int16_t f = file;
  int32_t n = 0;
  TDS_AWAITIOX(&f, nullptr, &n, nullptr, PSF_SEND_LIMIT_CS);
  TDS_FILE_GETINFO(file, &err);
  return err;
}

// The name under which this process is known as a subscriber; the publish task compares it with
// the names in notices to recognise itself.
std::string own_link() { return std::string(GSTATS.own_link, static_cast<size_t>(std::max<int16_t>(GSTATS.own_link_len, 0))); }

}  // namespace

const PSF_COUNTERS* PSF_STATS() { return &g_stats; }

// ---- routing ----

int16_t PSF_COMMON_MESSAGE(CORE_MSG& m) {
  // A child adopted by its creator's pair (the new primary's open is the
  // first message after it): its subscriptions go again to the new primary's
  // master, so that a publisher that registers there later finds them (its
  // own registrations go again at their next publication).
  static int32_t adoptions = 0;
  // The count is taken over just when the subscribe task can be told, so an adoption seen before
  // that task has started is handled by a later message.
  if (PLAT_PROC_ADOPTIONS() != adoptions && PSF_SUBSCRIBE_QUEUE >= 0) {
    adoptions = PLAT_PROC_ADOPTIONS();
    send_ctrl(PSF_SUBSCRIBE_QUEUE, CODE_RESUBSCRIBE, RC_NONE, 0, nullptr, nullptr, 0);
  }
  if (m.data_opener <= 0 || PSF_MASTER_QUEUE < 0) return 0;
  if (m.rc == RC_CLOSE) {
    // The receive task goes on using its own buffer for the close (0 is returned), so the master
    // gets a copy. At least one byte is asked for, as a close may carry no data.
    auto* copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(std::max<int32_t>(m.count, 1)));
    std::memcpy(copy, m.buffer, static_cast<size_t>(m.count));
    int16_t info[17];
    std::memcpy(info, m.info, sizeof info);
    info[2] = -1;  // the receive task answers the close
    send_ctrl(PSF_MASTER_QUEUE, 0, RC_CLOSE, m.data_opener, info, copy, m.count);
    return 0;
  }
  // Answers 0 for a message that is not for publish and subscribe, which the caller goes on
  // handling, and -1 for one dealt with here.
  if (m.rc != RC_DATA || m.count < 4 || be_get_i16(m.buffer, 0) != 44) return 0;
  int16_t code = be_get_i16(m.buffer, 2);
  if (code < 1010 || code > 1014) return 0;
  if (!CORE_FAMILY_MEMBER(m.info)) {
    ++GSTATS.refused_messages;
    LB_LOGMSG(1, "Publish/subscribe message refused: sender outside the server");
    UT_REPLYX(nullptr, 0, nullptr, &m.info[2], 48);
    return -1;
  }
  // A publication varies in length and needs at least its header; the other codes have the fixed
  // size, which the tasks read without checking again.
  if ((code != 1010 && m.count < PSF_MSG_LEN) || (code == 1010 && m.count < PSF_HEADER)) {
    UT_REPLYX(nullptr, 0, nullptr, &m.info[2], FEINVALOP);
    return -1;
  }
  // 1010 carries data to a subscriber, 1011 registers a publisher and 1012 a subscriber with the
  // master, 1013 and 1014 tell a publisher that a subscriber came or went.
  int16_t queue = code == 1010 ? PSF_SUBSCRIBE_QUEUE : (code <= 1012 ? PSF_MASTER_QUEUE : PSF_PUBLISH_QUEUE);
  int16_t info[17];
  std::memcpy(info, m.info, sizeof info);
  // Answering before the task has run keeps two processes from waiting for each other: while a
  // publisher's task waits for its 1011, the master writes 1013 notices to that same process, and
  // these are answered here without that task.
  if (code != 1011) {
    UT_REPLYX(nullptr, 0, nullptr, &m.info[2]);
    info[2] = -1;
  } else {
    m.info[2] = -1;  // the master answers after the registration
  }
  send_ctrl(queue, code, RC_DATA, m.data_opener, info, m.buffer, m.count);
  // The buffer now belongs to the task, which frees it; the receive task must not use it again.
  m.passed_on = true;
  return -1;
}

// ---- the master (the broker, in the main process) ----

namespace {

struct NOTICE {
  int16_t code;
  std::string name;
  int32_t topic;
};

// One opener of the main process, keyed by its opener number. The two topic lists let a close find
// the topics concerned; notices wait here for this participant in its part as publisher.
struct PARTICIPANT {
  std::string name;
  int16_t file = -1;
  std::vector<int32_t> publishes, subscribes;
  std::deque<NOTICE> notices;
};

// Publisher and subscribers are opener numbers. There is one publisher at a time, the latest to
// register; subscribers stay listed while there is none (-1), so the next one learns of them.
struct MASTER_TOPIC {
  int32_t publisher = -1;
  std::vector<int32_t> subscribers;
};

std::map<int32_t, PARTICIPANT> g_participants;
std::map<int32_t, MASTER_TOPIC> g_master_topics;

void add_once(std::vector<int32_t>& v, int32_t x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// The name is looked up once, when the opener is first seen, and kept, because notices about the
// opener's end need it after it has gone. An opener that cannot be looked up gets an empty name.
PARTICIPANT& participant(int32_t d) {
  auto it = g_participants.find(d);
  if (it != g_participants.end()) return it->second;
  PARTICIPANT& p = g_participants[d];
  char name[64];
  int16_t len = 0;
  if (LB_OTABLE_OPENER_INFO2(d, name, 40, &len)) p.name = std::string(name, static_cast<size_t>(len)) + ".#KAVO";
  return p;
}

// Sends the queued notices of one participant; a notice that cannot go now
// stays queued for the next time.
void master_send(PARTICIPANT& p) {
  // A notice leaves the queue after its write succeeded, so a failure keeps it in front and the
  // order of arrivals and departures holds. The next attempt comes with the next call for this
  // participant; no timer drives it.
  while (!p.notices.empty()) {
    const NOTICE& n = p.notices.front();
    char m[PSF_MSG_LEN];
    build_notice(m, n.code, n.topic, n.name);
    if (p.file < 0 && TDS_FILE_OPEN(p.name.data(), static_cast<int16_t>(p.name.size()), &p.file) != 0) {
      if (p.file >= 0) TDS_FILE_CLOSE(&p.file);
      p.file = -1;
      ++g_stats.notifications_held;
      return;
    }
    if (timed_write(p.file, m, PSF_MSG_LEN) != 0) {
      TDS_FILE_CLOSE(&p.file);
      ++g_stats.notifications_held;
      return;
    }
    ++g_stats.notifications_sent;
    p.notices.pop_front();
  }
}

void master_step(PSF_CTRL* c) {
  if (c->rc == RC_CLOSE) {
    auto it = g_participants.find(c->data_opener);
    if (it == g_participants.end()) return;
    // Taken out of the table before the topics are walked, so that an opener that subscribed to
    // its own topic is not found as publisher and sent a notice of its own end.
    PARTICIPANT gone = std::move(it->second);
    g_participants.erase(it);
    for (int32_t t : gone.subscribes) {
      MASTER_TOPIC& topic = g_master_topics[t];
      auto& s = topic.subscribers;
      s.erase(std::remove(s.begin(), s.end(), c->data_opener), s.end());
      auto pub = g_participants.find(topic.publisher);
      if (pub != g_participants.end()) {
        pub->second.notices.push_back(NOTICE{1014, gone.name, t});
        master_send(pub->second);
      }
    }
    // Cleared just where this opener is still the publisher: if opener 12 registered topic 5 after
    // opener 7, the close of 7 leaves 12 in place.
    for (int32_t t : gone.publishes)
      if (g_master_topics[t].publisher == c->data_opener) g_master_topics[t].publisher = -1;
    if (gone.file >= 0) TDS_FILE_CLOSE(&gone.file);
    return;
  }
  if (c->rc != RC_DATA) return;
  int32_t t = be_get_i32(c->msg, 8);
  if (c->code == 1011) {
    PARTICIPANT& p = participant(c->data_opener);
    add_once(p.publishes, t);
    MASTER_TOPIC& topic = g_master_topics[t];
    topic.publisher = c->data_opener;
    // Subscribers that came before the publisher are announced now. With 7 and 9 subscribed to
    // topic 5, a registration by 12 queues two 1013 notices for 12. Registering again repeats
    // them, which the publish task ignores by name.
    for (int32_t s : topic.subscribers) {
      auto sp = g_participants.find(s);
      if (sp != g_participants.end()) p.notices.push_back(NOTICE{1013, sp->second.name, t});
    }
    master_send(p);
    // The answer follows the attempt to send the notices, and is given even when they are held, so
    // the publisher's first publication does not hang on them.
    int16_t tag = c->info[2];
    LB_OTABLE_REPLY(nullptr, 0, nullptr, &tag, 0);
  } else if (c->code == 1012) {
    PARTICIPANT& p = participant(c->data_opener);
    add_once(p.subscribes, t);
    MASTER_TOPIC& topic = g_master_topics[t];
    add_once(topic.subscribers, c->data_opener);
    auto pub = g_participants.find(topic.publisher);
    // Without a publisher nothing is sent; the entry just made is found when one registers.
    if (pub != g_participants.end()) {
      pub->second.notices.push_back(NOTICE{1013, p.name, t});
      master_send(pub->second);
    }
  } else {
    unexpected();
  }
}

}  // namespace

void TASK_PSF_MASTER() {
  TDS_TASK_SETNAME_HERE();
  PSF_MASTER_QUEUE = TDS_CURRENT_TCB()->own_queue;
  serve_ctrls(master_step);
}

// ---- the publish task ----

namespace {

// Jobs name a subscriber by its index, which is not given out again, so a job for one that has
// been dropped finds nothing and is skipped. A local subscriber is this process itself and is
// served through the queue.
struct SUBSCRIBER {
  int32_t index;
  std::string name;
  bool local;
};

// The topic owns both blocks. The one in sending is kept after the sends are done, so that a later
// subscriber gets the latest value at once.
struct PUB_TOPIC {
  bool registered = false;
  std::vector<SUBSCRIBER> subscribers;
  char* newest = nullptr;   // a publication not yet taken
  char* sending = nullptr;  // the publication being sent
};

std::map<int32_t, PUB_TOPIC> g_pub_topics;
// Shared by all topics: a process that subscribed to several is sent to through one open.
std::map<std::string, int16_t> g_destinations;  // by name: the open file, -1 closed
std::deque<std::pair<int32_t, int32_t>> g_jobs;
int32_t g_next_index = 1;
int16_t g_pub_main_file = -1;

void drop_destination(const std::string& name) {
  auto it = g_destinations.find(name);
  if (it == g_destinations.end()) return;
  if (it->second >= 0) TDS_FILE_CLOSE(&it->second);
  g_destinations.erase(it);
}

void drop_subscriber(PUB_TOPIC& t, int32_t index) {
  auto& s = t.subscribers;
  s.erase(std::remove_if(s.begin(), s.end(), [&](const SUBSCRIBER& x) { return x.index == index; }), s.end());
}

// Works off the jobs (topic, subscriber index). A job carries no data, it sends whatever is newest
// when its turn comes.
void run_jobs() {
  while (!g_jobs.empty()) {
    auto [topic_no, index] = g_jobs.front();
    g_jobs.pop_front();
    auto ti = g_pub_topics.find(topic_no);
    if (ti == g_pub_topics.end()) continue;
    PUB_TOPIC& t = ti->second;
    auto si = std::find_if(t.subscribers.begin(), t.subscribers.end(),
                           [&](const SUBSCRIBER& x) { return x.index == index; });
    if (si == t.subscribers.end()) continue;
    // The first job after a publication moves it to sending and frees the one before; the jobs for
    // the other subscribers find newest empty and send the same block.
    if (t.newest != nullptr) {
      if (t.sending != nullptr) LB_XMEM_PUT(t.sending);
      t.sending = t.newest;
      t.newest = nullptr;
    }
    if (t.sending == nullptr) continue;
    // The length at 4 covers header and data: 20 bytes of data give PSF_HEADER + 20.
    int32_t total = be_get_i16(t.sending, 4);
    // A copy, because drop_subscriber below removes the element while its name and index are still
    // in use.
    SUBSCRIBER s = *si;
    if (s.local) {
      // The subscribe task frees what it is given, while the original must stay for the other
      // subscribers.
      auto* copy = static_cast<char*>(LB_XMEM_GET_TRANSIENT(total));
      std::memcpy(copy, t.sending, static_cast<size_t>(total));
      send_ctrl(PSF_SUBSCRIBE_QUEUE, 1010, RC_DATA, 0, nullptr, copy, total);
      ++g_stats.sent;
      continue;
    }
    auto di = g_destinations.find(s.name);
    if (di == g_destinations.end()) di = g_destinations.emplace(s.name, int16_t{-1}).first;
    if (di->second < 0 && TDS_FILE_OPEN(s.name.data(), static_cast<int16_t>(s.name.size()), &di->second) != 0) {
      // The subscriber's process cannot be opened: it has gone.
      ++g_stats.send_failures;
      drop_destination(s.name);
      drop_subscriber(g_pub_topics[topic_no], index);
      continue;
    }
    // The send waits; the topic entry may change meanwhile, so the
    // publication is looked up again afterwards.
    char* pub = t.sending;
    // Out of the topic during the wait, so that the block being written cannot be freed through
    // it. Afterwards it goes back, unless another has taken its place.
    t.sending = nullptr;
    int16_t err = timed_write(di->second, pub, total);
    PUB_TOPIC& after = g_pub_topics[topic_no];
    if (after.sending == nullptr) after.sending = pub;
    else LB_XMEM_PUT(pub);
    if (err != 0) {
      // Kept: the next publication tries again on a new open.
      ++g_stats.send_failures;
      auto d = g_destinations.find(s.name);
      if (d != g_destinations.end() && d->second >= 0) TDS_FILE_CLOSE(&d->second);
    } else {
      ++g_stats.sent;
    }
  }
}

void publish_step(PSF_CTRL* c) {
  int32_t t = be_get_i32(c->msg, 8);
  PUB_TOPIC& topic = g_pub_topics[t];
  switch (c->code) {
    case 1010: {
      // A publication still in newest was not taken by a job, for instance because the topic has
      // no subscribers yet; the new one replaces it.
      if (topic.newest != nullptr) LB_XMEM_PUT(topic.newest);
      topic.newest = c->msg;
      c->msg = nullptr;
      ++g_stats.published;
      // A child adopted by its creator's pair registers its topics again
      // with the new primary's master, which knows none of them.
      static int32_t registered_at = 0;
      if (PLAT_PROC_ADOPTIONS() != registered_at) {
        registered_at = PLAT_PROC_ADOPTIONS();
        // Each topic registers again at its own next publication, on a new open, since the old one
        // leads to the former primary.
        for (auto& [number, each] : g_pub_topics) each.registered = false;
        if (g_pub_main_file >= 0) TDS_FILE_CLOSE(&g_pub_main_file);
        g_pub_main_file = -1;
      }
      // Registration comes with the first publication of a topic and waits for the master's
      // answer. Subscribers it announces arrive as 1013 blocks behind this one and are then sent
      // the publication kept in newest.
      if (!topic.registered) {
        char m[PSF_MSG_LEN];
        build_72(m, 1011, t);
        MAIN_KAVO_WRITEREAD(&g_pub_main_file, m, PSF_MSG_LEN, 0);
        g_pub_topics[t].registered = true;
      }
      for (const SUBSCRIBER& s : g_pub_topics[t].subscribers) g_jobs.emplace_back(t, s.index);
      run_jobs();
      break;
    }
    case 1013: {
      std::string name = notice_name(c->msg);
      // The master may announce the same subscriber again, after a repeated registration or
      // subscription; a second entry would send it each publication twice.
      for (const SUBSCRIBER& s : topic.subscribers)
        if (s.name == name) return;
      SUBSCRIBER s{g_next_index++, name, name == own_link()};
      topic.subscribers.push_back(s);
      // The newcomer gets the current value now rather than at the next publication; if nothing
      // has been published, the job ends without a send.
      g_jobs.emplace_back(t, s.index);
      run_jobs();
      break;
    }
    case 1014: {
      std::string name = notice_name(c->msg);
      // Closes the open to that process for all topics; if another topic still lists the name, its
      // next send opens it again.
      drop_destination(name);
      auto& v = topic.subscribers;
      v.erase(std::remove_if(v.begin(), v.end(), [&](const SUBSCRIBER& x) { return x.name == name; }), v.end());
      break;
    }
    default: unexpected();
  }
}

}  // namespace

void TASK_PSF_PUBLISH() {
  TDS_TASK_SETNAME_HERE();
  PSF_PUBLISH_QUEUE = TDS_CURRENT_TCB()->own_queue;
  serve_ctrls(publish_step);
}

// Copies the data and returns without waiting for any send, so the caller may reuse its buffer at
// once. Data beyond PSF_MAX_DATA is cut off, a negative length counts as none, and before the
// publish task has started the call does nothing.
void PSF_PUBLISH(int32_t topic, const char* data, int16_t length) {
  if (PSF_PUBLISH_QUEUE < 0) return;
  int32_t n = std::clamp<int32_t>(length, 0, PSF_MAX_DATA);
  auto* m = static_cast<char*>(LB_XMEM_GET_TRANSIENT(PSF_MAX_DATA + 16));
  std::memset(m, 0, PSF_HEADER);
  be_put_i16(m, 0, 44);
  be_put_i16(m, 2, 1010);
  be_put_i16(m, 4, static_cast<int16_t>(n + PSF_HEADER));
  be_put_i32(m, 8, topic);
  be_put_i16(m, 12, static_cast<int16_t>(n));
  if (n > 0) std::memcpy(m + PSF_HEADER, data, static_cast<size_t>(n));
  send_ctrl(PSF_PUBLISH_QUEUE, 1010, RC_DATA, 0, nullptr, m, n + PSF_HEADER);
}

// ---- the subscribe task ----

namespace {

// The value block is allocated at the first value and stays at its address, because PSF_SUBSCRIBE
// hands that address to callers, who read later values through it.
struct SUB_TOPIC {
  std::vector<int16_t> waiting;  // reply tags of the requests of this process's tasks
  bool subscribed = false;
  int16_t length = 0;
  char* value = nullptr;  // a fixed block of the largest size, updated in place
};

std::map<int32_t, SUB_TOPIC> g_sub_topics;
int16_t g_sub_main_file = -1;

// Passes the address of the value, not its bytes, which works because the asking task is in the
// same process.
void answer(int16_t tag, const SUB_TOPIC& t) {
  char r[PSF_MSG_LEN] = {};
  const char* v = t.value;
  std::memcpy(r + VALUE_ADDRESS_AT, &v, sizeof v);
  be_put_i16(r, VALUE_LENGTH_AT, t.length);
  TDS_ITASK_REPLY(r, PSF_MSG_LEN, nullptr, tag);
}

void subscribe_request(const char* m, int16_t tag) {
  int32_t t = be_get_i32(m, 8);
  SUB_TOPIC& topic = g_sub_topics[t];
  // A known value is answered at once. Otherwise the tag waits, and the first request alone
  // subscribes at the master: three tasks asking for topic 5 cause one 1012, and the first value
  // answers all three.
  if (topic.value != nullptr) {
    answer(tag, topic);
    return;
  }
  topic.waiting.push_back(tag);
  if (topic.subscribed) return;
  topic.subscribed = true;
  char s[PSF_MSG_LEN];
  build_72(s, 1012, t);
  MAIN_KAVO_WRITEREAD(&g_sub_main_file, s, PSF_MSG_LEN, 0);
}

void subscribe_value(const PSF_CTRL* c) {
  const char* m = c->msg;
  int16_t n = be_get_i16(m, 12);
  // The data length must fit both the value block and the bytes that arrived; a publication that
  // fails this is dropped and the old value stays.
  if (n < 0 || n > PSF_MAX_DATA || c->length < PSF_HEADER + n) return;
  ++g_stats.received;
  SUB_TOPIC& topic = g_sub_topics[be_get_i32(m, 8)];
  if (topic.value == nullptr) topic.value = static_cast<char*>(LB_XMEM_GET_FIXED(PSF_MAX_DATA));
  std::memcpy(topic.value, m + PSF_HEADER, static_cast<size_t>(n));
  topic.length = n;
  // The tags are taken out of the topic before the answers, so each request is answered once;
  // later requests find the value set and do not wait.
  std::vector<int16_t> waiting = std::move(topic.waiting);
  topic.waiting.clear();
  for (int16_t tag : waiting) answer(tag, topic);
}

// After an adoption: the open to the old primary names an opener the new
// one does not know; every subscription goes on a new open.
void resubscribe() {
  if (g_sub_main_file >= 0) TDS_FILE_CLOSE(&g_sub_main_file);
  g_sub_main_file = -1;
  for (auto& [number, topic] : g_sub_topics) {
    if (!topic.subscribed) continue;
    char s[PSF_MSG_LEN];
    build_72(s, 1012, number);
    MAIN_KAVO_WRITEREAD(&g_sub_main_file, s, PSF_MSG_LEN, 0);
  }
}

}  // namespace

void TASK_PSF_SUBSCRIBE() {
  TDS_TASK_SETNAME_HERE();
  PSF_SUBSCRIBE_QUEUE = TDS_CURRENT_TCB()->own_queue;
  for (;;) {
    // Read for update, because a request may have to stay unanswered until a value arrives; its
    // tag is kept for that.
    TDS_ITASK_READUPDATE_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    char* b = nullptr;
    int32_t n = 0;
    TDS_AWAITIOX(&q, &b, &n);
    int16_t tag = -1;
    TDS_INFO_ITASK_LASTMSG(&tag);
    // Two sorts of message share the queue: a write-read from PSF_SUBSCRIBE, whose buffer must not
    // be freed here, and a control block by pointer, which this task owns.
    if (TDS_CURRENT_TCB()->current.kind == 2) {
      // A request of a task of this process (its buffer stays the caller's).
      if (b == nullptr || n < PSF_MSG_LEN || be_get_i16(b, 2) != 1012) unexpected();
      subscribe_request(b, tag);
      continue;
    }
    // A control block is answered empty at once; its contents are reached by pointer and stay
    // valid until free_ctrl.
    TDS_ITASK_REPLY(nullptr, 0, nullptr, tag);
    auto* c = reinterpret_cast<PSF_CTRL*>(b);
    if (c == nullptr) continue;
    if (c->code == CODE_RESUBSCRIBE) {
      resubscribe();
      free_ctrl(c);
      continue;
    }
    if (c->code != 1010) unexpected();
    subscribe_value(c);
    free_ctrl(c);
  }
}

// Waits until the topic has a first value, without a time limit of its own. The reply comes back
// in the request's buffer. Later values appear at the same address without another call, but the
// length is that of the moment of the answer. Either result may be left out with nullptr.
void PSF_SUBSCRIBE(int32_t topic, const char** value, int16_t* length) {
  char m[PSF_MSG_LEN];
  build_72(m, 1012, topic);
  int32_t n = 0;
  TDS_ITASK_WRITEREAD(PSF_SUBSCRIBE_QUEUE, m, PSF_MSG_LEN, PSF_MSG_LEN, &n);
  const char* v = nullptr;
  std::memcpy(&v, m + VALUE_ADDRESS_AT, sizeof v);
  if (value != nullptr) *value = v;
  if (length != nullptr) *length = be_get_i16(m, VALUE_LENGTH_AT);
}
