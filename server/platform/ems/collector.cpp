// The collector $0 as a file of every process: opens of "$0" (or
// "\NODE.$0" of this node) give a file whose writes and write-reads are
// events for the node's event log. Each one is checked and appended, decoded,
// by EMS_COLLECTOR_SEND at once (one append under a lock, so the lines of
// processes logging together never mix); the operation completes with
// its error (590 for a buffer that is not an event) and a reply of 0 bytes.
#include <string>

#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/node/node.h"

namespace {

int16_t col_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  if (op->kind != PLAT_OP_WRITE && op->kind != PLAT_OP_WRITEREAD) return FEINVALOP;
  int16_t e = EMS_COLLECTOR_SEND(op->buffer, op->write_count);
  PLAT_IO_COMPLETE(f, op, op->kind == PLAT_OP_WRITE && e == FEOK ? op->write_count : 0, e);
  return FEOK;
}

void col_close(PLAT_FILE*) {}

const PLAT_FILE_OPS COLLECTOR_OPS = {"collector", col_start, nullptr, col_close};

int16_t col_open(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  std::string n = a.name;
  if (!n.empty() && n[0] == '\\') {
    size_t dot = n.find('.');
    if (dot == std::string::npos || n.substr(0, dot) != NODE_CURRENT().node_name) return -1;
    n = n.substr(dot + 1);
  }
  if (n != "$0") return -1;
  auto* f = new PLAT_FILE;
  f->ops = &COLLECTOR_OPS;
  f->name = "$0";
  f->type_info[0] = PLAT_DEV_PROCESS;
  *out = f;
  return FEOK;
}

// Registered when the program starts, before any open.
struct REGISTER {
  REGISTER() { PLAT_IO_ADD_OPENER(col_open); }
} g_register;

}  // namespace
