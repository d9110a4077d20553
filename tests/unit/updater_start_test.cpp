// Building the application with the update thread switched off.
#include <gtest/gtest.h>

#include "support/app_harness.h"

using testing_support::AppHarness;
using testing_support::ScopedEnv;

TEST(UpdaterStart, NoUpdateWithAnEmptyValueStartsNoThread) {
  AppHarness harness;
  ScopedEnv no_update("QUILLORA_NO_UPDATE", "");
  AppState& app = harness.create();
  // The thread's ends were dropped at once: requests go nowhere, nothing arrives.
  EXPECT_FALSE(app.update_requests.send(UpdateCheckRequest{}));
  TryRecv<UpdateMessage> got = app.update_messages.try_recv();
  EXPECT_FALSE(got.value);
  EXPECT_TRUE(got.disconnected);
}
