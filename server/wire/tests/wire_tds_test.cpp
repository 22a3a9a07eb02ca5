// The connection task's route on the task runtime: replies by pointer on
// the own queue, queued requests on the process-control queue.
#include "testing/proc_fixture.h"

#include <gtest/gtest.h>

#include <string>

TEST(WireOnRuntime, RepliesAndQueuedRequestsTravelByQueue) {
  TestProcNode node;
  std::string out;
  ASSERT_EQ(node.run(KAVO_WIRETDS_PATH, &out), 0) << out;
  // Direct code without handler, bare header for msg_nbr 45, then the bare
  // header written straight to the queue.
  EXPECT_NE(out.find("reply0_client_id 777\nreply0_code 000201\nreply0_error KAVO feature disabled\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("reply1_client_id 777\nreply1_code 000200\n"
                     "reply1_error The server did not recognize the request (msgnbr)\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("reply2_client_id 778\nreply2_code 000200\n"
                     "reply2_error Element within a message has an invalid length\n"),
            std::string::npos) << out;
  // 217: type 4, key = the code; 231: key = code, client id and user id,
  // with the logon block.
  EXPECT_NE(out.find("queued0_type 4\nqueued0_code 217\nqueued0_reply_task_ok yes\nqueued0_client_id 777\n"
                     "queued0_key_length 2\nqueued0_data_length 201\nqueued0_logon_user           \n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("queued1_type 4\nqueued1_code 231\nqueued1_reply_task_ok yes\nqueued1_client_id 777\n"
                     "queued1_key_length 12\nqueued1_data_length 201\nqueued1_logon_user 0000300012\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("pctrl_done yes\n"), std::string::npos) << out;
}
