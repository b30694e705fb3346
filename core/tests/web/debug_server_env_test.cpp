/*
 * Checks which inspector variable values survive start-up. A value is kept only under automation
 * and only when it names a loopback host with a numeric port.
 */
#include "web/debug_server_env.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(InspectorEnv, KeptOnlyForAutomationOnThisMachine) {
  struct Case {
    bool automation;
    std::string_view value;
    bool kept;
  };
  // A missing, empty or non-digit port rejects an otherwise loopback value.
  const Case cases[] = {
      {true, "127.0.0.1:4444", true},   {true, "127.5.6.7:1", true},
      {true, "localhost:9222", true},   {true, "[::1]:9222", true},
      {false, "127.0.0.1:4444", false},  // an ordinary start never opens the port
      {true, "0.0.0.0:4444", false},    {true, "192.168.1.5:4444", false},
      {true, "127.0.0.1", false},       {true, "127.0.0.1:", false},
      {true, "127.0.0.1:44a", false},   {true, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keep_inspector_variable(c.automation, c.value), c.kept) << c.value;
  }
}

}  // namespace
}  // namespace vellumark
