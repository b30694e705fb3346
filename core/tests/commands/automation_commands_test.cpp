// The window tests' own command, run through a real dispatcher as the page sends it.

#include "commands/automation_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "app/app_context.h"
#include "app/fake_exit_request.h"
#include "base/failure_checks.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "dispatch/dispatcher.h"
#include "json/json.h"

namespace vellumark {
namespace {

// Builds a dispatcher over automation_command_table alone, with a runner that calls each
// handed-over function at once. The promise lets run block until the single reply is set.
Result<Json> run(AppContext& app, Json payload) {
  Dispatcher dispatcher(app, automation_command_table(), [](std::function<void()> fn) { fn(); });
  std::promise<Result<Json>> answer;
  dispatcher.handle_request(
      {"automation_request_exit", std::move(payload)}, [&answer](Result<Reply> r) {
        // transform keeps an error as it is and turns a successful Reply into its Json value.
        answer.set_value(r.transform([](const Reply& t) { return t.value(); }));
      });
  return answer.get_future().get();
}

TEST(AutomationRequestExit, AsksTheProgramToEndWithTheCodeAndRepliesNull) {
  FakeExitRequest ending;
  AppContext app;
  app.exit_request = &ending;
  // Both ends of the allowed range, 0 and 255, are tried along with a value in between.
  for (int code : {0, 42, 255}) {
    auto reply = run(app, {{"code", code}});
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_TRUE(reply->is_null());
  }
  // The fake keeps one code for each request, in the order the requests came, so three calls give
  // exactly these three.
  EXPECT_EQ(ending.codes(), (std::vector<int>{0, 42, 255}));
}

TEST(AutomationRequestExit, RefusesWhatIsNoExitCodeAndEndsNothing) {
  FakeExitRequest ending;
  AppContext app;
  app.exit_request = &ending;
  // The cases cover a missing key, a string, a fraction, and the two integers just outside 0..255.
  // Each message is the shared "invalid args" prefix followed by the reason.
  const std::pair<Json, std::string> cases[] = {
      {Json::object(),
       "invalid args `code` for command `automation_request_exit`: command "
       "automation_request_exit missing required key code"},
      {{{"code", "3"}},
       "invalid args `code` for command `automation_request_exit`: invalid type: string \"3\", "
       "expected an exit code"},
      {{{"code", 1.5}},
       "invalid args `code` for command `automation_request_exit`: invalid type: floating point "
       "`1.5`, expected an exit code"},
      {{{"code", 256}},
       "invalid args `code` for command `automation_request_exit`: an exit code lies between 0 "
       "and 255"},
      {{{"code", -1}},
       "invalid args `code` for command `automation_request_exit`: an exit code lies between 0 "
       "and 255"},
  };
  for (const auto& [payload, message] : cases) {
    auto reply = run(app, payload);
    ASSERT_FALSE(reply.has_value()) << payload.dump();
    EXPECT_EQ(reply.error().text, message) << payload.dump();
  }
  // No refused request reached the exit request.
  EXPECT_TRUE(ending.codes().empty());
}

TEST(AutomationRequestExit, FailsWithoutAWayToEndAndIsNoCommandOfTheProgramsOwnTable) {
  // This context has no exit_request set, so the command fails with its own text instead of ending
  // anything.
  AppContext app;
  auto reply = run(app, {{"code", 1}});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text, "the program cannot end itself here");

  // command_table is the program's own table. This command lives only in the automation table, so
  // the page of an ordinary run cannot end the program with it.
  const std::vector<CommandEntry> table = command_table();
  EXPECT_TRUE(std::none_of(table.begin(), table.end(), [](const CommandEntry& entry) {
    return entry.name == "automation_request_exit";
  }));
}

}  // namespace
}  // namespace vellumark
