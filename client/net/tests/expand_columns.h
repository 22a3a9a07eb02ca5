// The Expand summary decoders held field by field against a block, as the
// status decoders are (status_columns.h): shared by the tests on made blocks
// and on the real family's blocks.
#pragma once

#include <vector>

#include "client/net/kavo_expand_replies.h"
#include "client/net/tests/status_columns.h"

namespace expandcheck {

using namespace statuscheck;

// Builds the tables that pair wire layout fields of replies 340, 341, 346 and 348 with the members
// their decoders fill. The family test passes a table to expect_field_by_field together with a raw
// block, its decoded record and the layout. A field added to a layout and its decoder needs its
// entry here too. KX_FRAME gives the action and item entries that the four tables share, taking
// the layout as an argument because it names the fields in qualified form.
#define KX_FRAME(R, L) KT_CHAR(R, L::ACTION, Action), KT_NUM(R, L::ITEM, Item)

inline const std::vector<COLUMN<TKavoExpandNode>>& columns_340() {
  using R = TKavoExpandNode;
  using namespace L340;
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<COLUMN<R>> c = {KX_FRAME(R, L340),
                                           KT_NUM(R, SYSTEM_NUMBER, SystemNumber),
                                           KT_TXT(R, SYSTEM_NAME, SystemName),
                                           KT_CHAR(R, SYSTEM_TYPE_CODE, SystemTypeCode),
                                           KT_TXT(R, SYSTEM_TYPE, SystemType),
                                           KT_FLAG(R, TYPE_READ, TypeRead)};
  return c;
}

inline const std::vector<COLUMN<TKavoExpandPathSummary>>& columns_341() {
  using R = TKavoExpandPathSummary;
  using namespace L341;
  // LOCAL_SYSTEM, LINES and LINES_DOWN also occur in L346; the using directive inside each
  // function keeps the layouts from clashing. The state is listed twice, as code and as text, so
  // each is checked by itself.
  static const std::vector<COLUMN<R>> c = {
      KX_FRAME(R, L341),          KT_TXT(R, PATH_NAME, PathName), KT_NUM(R, NEXT_SYSTEM, NextSystem),
      KT_NUM(R, LOCAL_SYSTEM, LocalSystem), KT_CHAR(R, STATE_CODE, StateCode), KT_TXT(R, STATE, State),
      KT_NUM(R, LINES, Lines),    KT_NUM(R, LINES_DOWN, LinesDown), KT_NUM(R, LINES_CONNECTING, LinesConnecting)};
  return c;
}

inline const std::vector<COLUMN<TKavoExpandOverview>>& columns_346() {
  using R = TKavoExpandOverview;
  using namespace L346;
  static const std::vector<COLUMN<R>> c = {
      KX_FRAME(R, L346),
      KT_FLAG(R, PASS_OK, PassOk),           KT_FLAG(R, ZEXP_RUNNING, ZexpRunning),
      KT_FLAG(R, NCP_RUNNING, NcpRunning),   KT_NUM(R, LOCAL_SYSTEM, LocalSystem),
      KT_TXT(R, LOCAL_NAME, LocalName),      KT_NUM(R, PATHS, Paths),
      KT_NUM(R, PATHS_DOWN, PathsDown),      KT_NUM(R, PATHS_DEGRADED, PathsDegraded),
      KT_NUM(R, LINES, Lines),               KT_NUM(R, LINES_DOWN, LinesDown),
      KT_NUM(R, LINES_DEGRADED, LinesDegraded), KT_TXT(R, NETWORK_NAME, NetworkName),
      KT_TXT(R, ERROR_TEXT, ErrorText)};
  return c;
}

inline const std::vector<COLUMN<TKavoExpandLineSummary>>& columns_348() {
  using R = TKavoExpandLineSummary;
  using namespace L348;
  // PATH_NAME here is the path a line belongs to, such as $PEX3 for $LEX31; rows are told apart by
  // LINE_NAME.
  static const std::vector<COLUMN<R>> c = {KX_FRAME(R, L348), KT_TXT(R, LINE_NAME, LineName),
                                           KT_TXT(R, PATH_NAME, PathName), KT_CHAR(R, STATE_CODE, StateCode),
                                           KT_TXT(R, STATE, State)};
  return c;
}

}  // namespace expandcheck
