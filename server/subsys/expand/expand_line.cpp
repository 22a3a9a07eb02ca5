// The simulated lines' configuration and statistics records.
#include "subsys/expand/expand_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"

namespace {

// A line's speed from its rates: 64-byte packets both ways at the higher
// rate, rounded up to a thousand bits a second, at least 9,600.
uint32_t speed_of(const EXPAND_NET_LINE& l) {
  const uint32_t peak = std::max(l.sent_rate, l.received_rate);
  return std::max<uint32_t>(9600, (peak * 64u * 8u * 2u + 999u) / 1000u * 1000u);
}

// A text field of n bytes: the text, then blanks.
void put_text(char* r, size_t at, size_t n, const std::string& text) {
  std::memset(r + at, ' ', n);
  std::memcpy(r + at, text.data(), std::min(text.size(), n));
}

// The line's name without its '$' ("LKA21").
std::string bare(const EXPAND_NET_LINE& l) { return l.name.size() > 1 ? l.name.substr(1) : l.name; }

// The head that the UIP and ATM structures share (0 to 55): the associated
// device and subdevice, the delay, frame size, reconnects, retry probe,
// speed, inactivity, probe and reconnect timers (centiseconds), transmit
// window and the line handler's device type.
void put_link_head(const EXPAND_NET_LINE& l, const std::string& device, char* r) {
  put_text(r, 0, 8, device);
  put_text(r, 8, 8, "#" + bare(l));
  be_put_u32(r, 16, 10);
  be_put_i16(r, 20, 4096);
  be_put_i16(r, 22, 10);
  be_put_i16(r, 24, 5);
  be_put_u32(r, 28, speed_of(l));
  be_put_u32(r, 36, 6000);
  be_put_u32(r, 40, 1000);
  be_put_u32(r, 44, 3000);
  be_put_i16(r, 48, 7);
  be_put_i16(r, 50, 63);
  be_put_i16(r, 52, 0);
  be_put_i16(r, 56, 0);  // down after the retries
}

// The quality settings at at: threshold (percent), no abort below it, the
// low-quality time (centiseconds), the line's priority.
void put_quality(char* r, size_t at) {
  be_put_i16(r, at, 80);
  be_put_i16(r, at + 2, 0);
  be_put_u32(r, at + 4, 6000);
  be_put_i16(r, at + 8, 1);
}

std::string speedk_of(const EXPAND_NET_LINE& l) { return std::to_string(speed_of(l) / 1000); }

// A 64-bit count: rate x seconds from reset to until.
uint64_t total(uint32_t rate, int64_t reset, int64_t until) {
  if (until <= reset) return 0;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(rate) * static_cast<uint64_t>(until - reset) / 1000000u);
}

void put_count(char* r, size_t at, uint64_t v) { be_put_u32(r, at, static_cast<uint32_t>(v)); }

// The line quality (percent) of a line now: a good line 97 to 100 (a step
// every five seconds of the clock), a failing one under the threshold of
// 80, a line that is down or connecting 0.
int16_t quality_of(const EXPAND_NET_LINE& l, int64_t now) {
  if (!l.up || l.stopped || l.connecting) return 0;
  const int64_t step = (now / 5'000'000) % 4;
  return static_cast<int16_t>(l.failing ? 55 + 5 * step : 97 + step);
}

}  // namespace

void EXPAND_LINE_CONFIG(const EXPAND_NET_LINE& l, const EXPAND_NET_PATH* p, int32_t local_node, int16_t map, char* r) {
  const uint32_t speed = speed_of(l);
  const std::string speedk = speedk_of(l);
  const int32_t remote = p ? p->remote_number : 0;
  if (map == 7) {  // CSM
    be_put_i16(r, 0, 1);  // primary and secondary address
    be_put_i16(r, 2, 3);
    be_put_i16(r, 4, -1);        // loaded automatically
    be_put_u32(r, 8, 10);        // delay
    be_put_u32(r, 12, 3000);     // DSR timeout
    be_put_i16(r, 16, 2048);     // frame size
    be_put_u32(r, 18, 1000);     // idle timeout
    be_put_i16(r, 22, 0);        // electrical interface
    uint8_t program[24];
    const char kProgram[] = "$SYSTEM.SYSTEM.EXPAND";
    if (FILENAME_TO_OLDFILENAME_(kProgram, static_cast<int16_t>(sizeof kProgram - 1), program) == 0)
      std::memcpy(r + 24, program, 24);
    be_put_i16(r, 48, 1);        // protocol
    be_put_i16(r, 50, 4);        // read buffers
    be_put_i16(r, 52, 10);       // layer 2 retries
    be_put_u32(r, 54, speed);
    be_put_u32(r, 60, 6000);     // test interval
    be_put_i16(r, 64, 2);        // threshold
    be_put_u32(r, 66, 300);      // layer 2 timeout
    be_put_i16(r, 72, 63);       // a line handler's device
    be_put_i16(r, 74, 0);
    be_put_i16(r, 76, 0);        // no flag fill
    be_put_i16(r, 112, 0);       // clock mode DCE
    be_put_u32(r, 114, speed);   // clock speed
    put_text(r, 118, 34, "$ZZWAN");  // the WAN manager runs the line's layer 2
    be_put_i16(r, 152, 4096);    // line buffer
    be_put_i16(r, 154, 8);       // rsize
    be_put_i16(r, 156, -1);      // started at load
    be_put_i16(r, 158, 3);       // download retries, timer, DR timeout
    be_put_u32(r, 160, 1000);
    be_put_u32(r, 164, 500);
    be_put_i16(r, 168, 7);       // transmit window
    be_put_i16(r, 170, 1);       // time factor
    put_text(r, 172, 10, speedk);
    put_quality(r, 182);
    be_put_i16(r, 194, 1);       // response version, line time factor
    be_put_i16(r, 196, 1);
  } else if (map == 8) {  // NAM
    put_text(r, 0, 8, "$ZNAM");  // the associated device and its subdevice
    put_text(r, 8, 8, "#" + bare(l));
    be_put_u32(r, 16, 10);       // delay
    be_put_i16(r, 20, 4096);     // frame size
    be_put_i16(r, 22, 10);       // reconnects
    be_put_i16(r, 24, 5);        // retry probe
    be_put_i16(r, 26, 7);        // receive window
    be_put_u32(r, 28, speed);
    be_put_u32(r, 32, 300);      // timers: the timeout, bind, inactivity, probe and reconnect
    be_put_u32(r, 36, 1000);
    be_put_u32(r, 40, 6000);
    be_put_u32(r, 44, 1000);
    be_put_u32(r, 48, 3000);
    be_put_i16(r, 52, 7);        // transmit window
    be_put_i16(r, 54, 63);       // a line handler's device
    be_put_i16(r, 56, 0);
    be_put_i16(r, 58, 0);        // active and passive connects
    be_put_i16(r, 60, 0);        // the state after the retries
    put_text(r, 62, 34, "$ZNAM");  // the access method's process
    be_put_i16(r, 96, 4096);     // line buffer
    be_put_i16(r, 98, 8);        // rsize
    be_put_i16(r, 100, -1);      // started at load
    be_put_i16(r, 102, 1);       // time factor
    put_text(r, 104, 10, speedk);
    be_put_i16(r, 114, 1);       // priority
    be_put_i16(r, 118, 1);       // response version, line time factor
    be_put_i16(r, 120, 1);
  } else if (map == 28) {  // UIP: Expand over IP through the node's TCP/IP process
    put_link_head(l, "$ZTC0", r);
    put_text(r, 58, 34, "$ZTC0");
    be_put_i16(r, 94, 8);        // rsize
    be_put_i16(r, 96, -1);       // enabled after load
    // The addresses: this node and the path's node in 10.10.0.0/24, the
    // port from the line's logical device at both ends; IPv4 (IPv6 as the
    // IPv4-mapped form).
    const uint32_t source = 0x0A0A0000u | static_cast<uint32_t>(local_node & 0xFF);
    const uint32_t destination = 0x0A0A0000u | static_cast<uint32_t>(remote & 0xFF);
    const int16_t port = static_cast<int16_t>(2000 + l.ldev % 30000);
    put_text(r, 98, 256, "");
    be_put_u32(r, 354, destination);
    be_put_i16(r, 358, port);
    put_text(r, 360, 256, "");
    be_put_u32(r, 616, source);
    be_put_i16(r, 620, port);
    be_put_i16(r, 622, 1);       // time factor
    put_text(r, 624, 10, speedk);
    put_quality(r, 634);
    be_put_i16(r, 646, 1);       // response version, line time factor
    be_put_i16(r, 648, 1);
    be_put_i16(r, 650, 0);       // IPv4
    auto mapped = [&](size_t at, uint32_t v4) {
      std::memset(r + at, 0, 16);
      be_put_u16(r, at + 10, 0xFFFF);
      be_put_u32(r, at + 12, v4);
    };
    mapped(652, source);
    mapped(668, destination);
  } else if (map == 34) {  // ATM: a permanent virtual circuit of the node's ATM subsystem
    put_link_head(l, "$ZZATM", r);
    put_text(r, 58, 34, "$ZZATM");
    be_put_i16(r, 94, 8);        // rsize
    be_put_i16(r, 96, -1);       // started at load
    be_put_u32(r, 98, 0x00010000u | static_cast<uint16_t>(l.ldev));   // connection end point
    be_put_u32(r, 102, 0x00020000u | static_cast<uint16_t>(l.ldev));  // listen end point
    be_put_i16(r, 106, 0);       // PVC
    be_put_i16(r, 108, 0);       // VPI, VCI, selector
    be_put_i16(r, 110, static_cast<int16_t>(32 + l.ldev % 1000));
    be_put_i16(r, 112, 0);
    char address[23];
    std::snprintf(address, sizeof address, "3984%018d", static_cast<int>(remote));
    put_text(r, 114, 22, address);
    put_text(r, 136, 34, "PVC-" + bare(l));
    be_put_i16(r, 170, 1);       // time factor
    put_text(r, 172, 10, speedk);
    put_quality(r, 182);
    put_text(r, 194, 12, "ATM0");  // the logical interface
  }
}

void EXPAND_LINE_STATS(const EXPAND_NET_LINE& l, int16_t map, int64_t now, int64_t until, char* r) {
  const int64_t reset = l.reset_time;
  const uint64_t sent = total(l.sent_rate, reset, until), received = total(l.received_rate, reset, until);
  const uint64_t seconds = until > reset ? static_cast<uint64_t>((until - reset) / 1'000'000) : 0;
  const bool up = l.up && !l.stopped && !l.connecting;
  if (map == 10 || map == 11) {  // CSM, NCSM: HDLC frames
    // Acknowledgements: a receive-ready about every fourth I-frame of the
    // other way and one for each poll (every ten seconds); few not-ready
    // and rejected frames; the link set up once (SABM, UA) since the reset.
    const uint64_t rr_sent = received / 4 + seconds / 10, rr_recv = sent / 4 + seconds / 10;
    const uint64_t rnr_sent = received / 20000, rnr_recv = sent / 20000;
    const uint64_t rej_sent = received / 5000, rej_recv = sent / 5000;
    const uint64_t srej_sent = received / 50000, srej_recv = sent / 50000;
    const uint64_t s_sent = rr_sent + rnr_sent + rej_sent + srej_sent, s_recv = rr_recv + rnr_recv + rej_recv + srej_recv;
    const uint64_t sabm_sent = reset != 0 ? 1 : 0, ua_recv = sabm_sent, sabm_recv = 0, ua_sent = 0;
    const uint64_t u_sent = sabm_sent + ua_sent, u_recv = sabm_recv + ua_recv;
    // Errors of the receiving side, rare and growing with what it received.
    const uint64_t fcs = received / 250000, addr = received / 2000000, len = received / 1000000,
                   aborted = received / 1500000, no_buffer = received / 3000000, overrun = received / 5000000;
    const uint64_t timeouts = sent / 400000 + rej_recv;
    put_count(r, 16, sent);
    put_count(r, 20, received);
    put_count(r, 24, s_sent);
    put_count(r, 28, s_recv);
    put_count(r, 32, u_sent);
    put_count(r, 36, u_recv);
    put_count(r, 40, fcs);        // BCC errors
    put_count(r, 44, no_buffer);  // allocation errors
    be_put_i16(r, 48, quality_of(l, now));
    put_count(r, 52, sent + received + s_sent + s_recv + u_sent + u_recv);  // frames
    put_count(r, 56, fcs + addr + len + aborted);                             // frames in error
    put_count(r, 60, sent);                  // layer 2: I-frames, those with the poll bit
    put_count(r, 64, sent / 8);
    put_count(r, 68, received);
    put_count(r, 72, received / 8);
    put_count(r, 76, rr_sent);
    put_count(r, 80, rnr_sent);
    put_count(r, 84, rej_sent);
    put_count(r, 88, rr_recv);
    put_count(r, 92, rnr_recv);
    put_count(r, 96, rej_recv);
    put_count(r, 100, sabm_sent);
    put_count(r, 104, sabm_recv);
    put_count(r, 108, 0);  // DISC
    put_count(r, 112, 0);
    put_count(r, 116, 0);  // CMDR
    put_count(r, 120, 0);
    put_count(r, 124, ua_sent);
    put_count(r, 128, ua_recv);
    put_count(r, 132, 0);  // DM
    put_count(r, 136, 0);
    put_count(r, 140, overrun);
    put_count(r, 144, 0);  // modem errors
    put_count(r, 148, srej_sent);
    put_count(r, 152, srej_recv);
    if (map == 10) {
      put_count(r, 156, fcs);  // the line adapter's own: FCS, timeouts, address, length, aborts, no buffers
      put_count(r, 160, timeouts);
      put_count(r, 164, addr);
      put_count(r, 168, len);
      put_count(r, 172, aborted);
      put_count(r, 176, no_buffer);
      // The modem signals: clear to send, carrier detect, data set ready.
      r[180] = r[181] = r[182] = up ? 1 : 0;
    } else {
      be_put_i16(r, 164, 0);
      put_count(r, 166, received / 100000);  // discarded
    }
  } else if (map == 36) {  // NAM: the access method's messages
    // Bind, active connect, passive connect, query, disconnect, unbind,
    // data: sent, responses, timeouts, errors and the last error each.
    const uint64_t bound = reset != 0 ? 1 : 0, queries = seconds / 10;
    const uint64_t msg[7] = {bound, bound, 0, queries, 0, 0, sent};
    const uint64_t resp[7] = {bound, bound, 0, queries, 0, 0, received};
    const uint64_t tout[7] = {0, 0, 0, queries / 1000, 0, 0, sent / 1000000};
    const uint64_t errs[7] = {0, 0, 0, 0, 0, 0, sent / 2000000};
    put_count(r, 24, 0);  // process look-up failures, inactivity timeouts
    put_count(r, 28, 0);
    for (size_t k = 0; k < 7; ++k) {
      put_count(r, 32 + 4 * k, msg[k]);
      put_count(r, 60 + 4 * k, resp[k]);
      put_count(r, 88 + 4 * k, tout[k]);
      put_count(r, 116 + 4 * k, errs[k]);
      put_count(r, 144 + 4 * k, 0);
    }
    // Notifications (the connection's) and the data the access method
    // delivered: received, answered, errors, the last error.
    const uint64_t notify[4] = {bound, bound, 0, 0}, data[4] = {received, received, 0, 0};
    for (size_t k = 0; k < 4; ++k) {
      put_count(r, 172 + 8 * k, notify[k]);
      put_count(r, 176 + 8 * k, data[k]);
    }
  } else if (map == 29 || map == 35) {  // UIP, ATM: connections, data frames and bytes, probes
    const uint64_t connected = reset != 0 ? 1 : 0, queries = seconds / 10;
    put_count(r, 24, connected);  // connect commands sent and received, responses sent and received
    put_count(r, 28, connected);
    put_count(r, 32, connected);
    put_count(r, 36, connected);
    put_count(r, 40, sent);
    put_count(r, 44, received);
    put_count(r, 48, sent * 64);  // 64 bytes a packet, as the path counts them
    put_count(r, 52, received * 64);
    put_count(r, 56, queries);  // a probe each way every ten seconds, each answered
    put_count(r, 60, queries);
    put_count(r, 64, queries);
    put_count(r, 68, queries);
    put_count(r, 72, 0);                    // memory low
    put_count(r, 76, received / 1000000);   // invalid frames
    put_count(r, 80, 0);                    // invalid addresses
    put_count(r, 92, sent / 500000);        // dropped
    // The transmit window still open (of 7): moves with the clock.
    put_count(r, 96, up ? static_cast<uint64_t>(7 - (now / 5'000'000) % 3) : 0);
    be_put_i16(r, 100, quality_of(l, now));
  }
}

void EXPAND_LINE_STATUS(const EXPAND_NET_LINE& l, const EXPAND_NET_PATH* p, int32_t local_node, int16_t manager_ldev,
                        int64_t now, char* r) {
  const std::string kind = l.kind ? l.kind->name : "";
  // The handler's type by kind, one the provider takes as it stands (its
  // address, track id and last event kept). A line that is up or
  // connecting: its detail state CONNECTED (7) or, while not ready,
  // CONNECTING (5); a failing one keeps type 1 and DOWN WAIT.
  const int16_t type = kind == "CSM" ? 6 : kind == "NCSM" ? 7 : kind == "NAM" ? 8 : kind == "UIP" ? 9 : 10;
  if (be_get_i16(r, 62) == 2) {
    be_put_i16(r, 62, type);
    be_put_i16(r, 64, be_get_i16(r, 94) == 0 ? 7 : 5);
  }
  if (kind == "CSM") {
    // The manager connects the line; it runs through the node's WAN
    // concentrator at 10.10.0.(100 + the node's number), whose track id
    // names the node.
    be_put_i16(r, 10, manager_ldev);
    be_put_u32(r, 70, 0x0A0A0000u | static_cast<uint32_t>((100 + local_node) & 0xFF));
    char track[8];
    std::snprintf(track, sizeof track, "V%05d", static_cast<int>(local_node % 100 * 1000 + 1));
    std::memcpy(r + 74, track, 6);
  } else if (kind == "UIP") {
    be_put_u32(r, 70, 0x0A0A0000u | static_cast<uint32_t>(local_node & 0xFF));  // its own end (INFO's source)
  }
  be_put_i16(r, 90, 1);  // the configured priority: no other line took over
  if (!l.up || l.stopped || l.connecting || !p || !p->started) return;
  if (l.failing) {
    be_put_i16(r, 80, 33);  // "NET: LINE QUALITY n%"
    be_put_i16(r, 82, quality_of(l, now));
  } else {
    be_put_i16(r, 80, 46);  // "CONNECTED TO SYS n"
    be_put_i16(r, 82, static_cast<int16_t>(p->remote_number));
  }
}
