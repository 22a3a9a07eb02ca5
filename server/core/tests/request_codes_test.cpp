// The request codes 0 to 383 against their handlers: with every binding the
// server's processes make, each code the dispatch table serves has exactly
// one handler, bound where the table says it runs and in the form the table
// gives; a code the table does not serve has none.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "collect/req_register.h"
#include "core/core_cnf.h"
#include "core/core_collect.h"
#include "core/core_general.h"
#include "wire/wire_dispatch.h"

namespace {

// Served codes whose handlers a later change brings; until then they are
// answered with error 70 "KAVO feature disabled". Building one takes it off
// this list.
const std::set<int> kNotBuiltYet = {};

int16_t form_b(CONTEXT_CONTROL*, const char*, char*, int16_t*, int16_t*) { return 1; }

class RequestCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(-1, COLLECT_REGISTER_HANDLERS());
    CORE_HANDLERS_GENERAL_BIND();
    CNF_REGISTER_HANDLERS();
  }
};

TEST_F(RequestCodes, EveryServedCodeHasOneHandlerWhereAndInTheFormTheTableGives) {
  for (int code = 0; code < 384; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code, code);
    const bool direct = WIRE_DIRECT_HANDLER_OF(static_cast<int16_t>(code)) != nullptr;
    const GS_ENTRY* g = GS_LOOKUP(code);
    const bool general = g != nullptr && g->handler != nullptr;
    const bool built = kNotBuiltYet.count(code) == 0;
    switch (e->run) {
      case DISPATCH_NOT_SERVED:
        EXPECT_FALSE(direct);
        EXPECT_EQ(g, nullptr);
        EXPECT_EQ(e->gs_form, GS_FORM_NONE);
        EXPECT_EQ(kNotBuiltYet.count(code), 0u) << "a code that is not served is never built";
        break;
      case DISPATCH_DIRECT:
        EXPECT_EQ(direct, built);
        EXPECT_EQ(g, nullptr) << "a direct code has no general-server entry";
        EXPECT_EQ(e->gs_form, GS_FORM_NONE);
        EXPECT_GT(e->block_length, 0);
        break;
      case DISPATCH_QUEUED:
        EXPECT_FALSE(direct) << "a queued code has no direct handler";
        ASSERT_NE(g, nullptr) << "a queued code has a general-server entry";
        EXPECT_NE(e->gs_form, GS_FORM_NONE);
        EXPECT_EQ(g->form, e->gs_form);
        EXPECT_EQ(g->logon, e->logon == DISPATCH_LOGON_CHECK ? -1 : 0);
        ASSERT_NE(e->handler, nullptr);
        EXPECT_STREQ(g->name, e->handler);
        EXPECT_EQ(general, built);
        EXPECT_GT(e->block_length, 0);
        EXPECT_GE(e->resend_length, 200);
        EXPECT_EQ(e->gs_form == GS_FORM_E, e->ddf_entity != 0);
        break;
      default:
        ADD_FAILURE() << "run " << int(e->run);
    }
  }
}

TEST_F(RequestCodes, EachCodeIsBoundOnceAndOnlyWhereItRuns) {
  std::set<int> seen;
  int16_t n = 0;
  const COLLECT_DIRECT_ENTRY* d = COLLECT_DIRECT_TABLE(&n);
  for (int16_t i = 0; i < n; ++i) {
    EXPECT_TRUE(seen.insert(d[i].code).second) << "code " << d[i].code << " bound twice";
    EXPECT_EQ(DISPATCH_LOOKUP(d[i].code)->run, DISPATCH_DIRECT) << d[i].code;
  }
  const COLLECT_QUEUED_ENTRY* q = COLLECT_QUEUED_TABLE(&n);
  for (int16_t i = 0; i < n; ++i) {
    EXPECT_TRUE(seen.insert(q[i].code).second) << "code " << q[i].code << " bound twice";
    EXPECT_EQ(DISPATCH_LOOKUP(q[i].code)->run, DISPATCH_QUEUED) << q[i].code;
  }
}

TEST_F(RequestCodes, ABindingInAnotherFormOrForAnotherRunIsRefused) {
  EXPECT_EQ(0, GS_REGISTER_B(240, form_b));       // 240 takes form D
  EXPECT_EQ(0, GS_REGISTER_B(227, form_b));       // the spooler's job status takes form C
  EXPECT_EQ(0, GS_REGISTER_B(201, form_b));       // direct: no general-server entry
  EXPECT_EQ(0, GS_REGISTER_B(319, form_b));       // not served
  EXPECT_EQ(0, WIRE_SET_DIRECT_HANDLER(240, WIRE_DIRECT_HANDLER_OF(201)));  // queued
  EXPECT_EQ(0, WIRE_SET_DIRECT_HANDLER(384, WIRE_DIRECT_HANDLER_OF(201)));  // beyond the table
}

TEST_F(RequestCodes, TheGeneralServersOwnCodesLieBeyondTheDispatcher) {
  for (int code = 384; code <= GS_CODE_LAST; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(DISPATCH_LOOKUP(code), nullptr);
    const DISPATCH_ENTRY* e = DISPATCH_GS_LOOKUP(code);
    const GS_ENTRY* g = GS_LOOKUP(code);
    const bool own = code == 400 || code == 402 || code == 404 || code == 406;
    EXPECT_EQ(e != nullptr, own);
    EXPECT_EQ(g != nullptr && g->handler != nullptr, own);
    if (own) {
      EXPECT_EQ(e->run, DISPATCH_NOT_SERVED);
      EXPECT_EQ(g->form, e->gs_form);
      EXPECT_STREQ(g->name, e->handler);
    }
  }
}

}  // namespace
