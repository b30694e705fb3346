/*
 * Exercises the dispatcher, which routes a named request from the page to a command body and hands
 * the result back through a poster that stands in for the main thread. ReplyBox supplies that
 * poster: each posted function runs under its mutex and then wakes any waiter, so a test can block
 * until a reply vector reaches a given size. The tests cover exact name lookup, access-list
 * refusals, the serial order of call commands, task commands running beside a busy call, the last
 * job run at destruction, thrown exceptions turned into failures, and the one log line per refused
 * command with page values blanked.
 */
#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app_context.h"
#include "base/failure_checks.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "json/json.h"
#include "json/json_messages.h"
#include "json/records_json.h"

namespace vellumark {
namespace {

// Collects replies that the dispatcher hands to "the main thread" and lets a test wait for them.
class ReplyBox {
 public:
  // The posted function runs at once on the posting thread while mutex_ is held, and waiters are
  // notified afterwards. wait_for reads the reply vector under the same mutex, so the push and the
  // size check cannot race.
  MainThreadPoster poster() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(mutex_);
      fn();
      changed_.notify_all();
    };
  }
  // out is captured by reference, so the vector must outlive every reply the dispatcher may still
  // deliver.
  ReplyFn reply_into(std::vector<Result<Reply>>& out) {
    return [this, &out](Result<Reply> r) {
      // Replies from the dispatcher arrive under the poster's lock; direct ones do not.
      out.push_back(std::move(r));
    };
  }
  // Fails the test instead of hanging if fewer than n replies arrive within ten seconds. The
  // predicate runs under mutex_, the lock the poster holds while appending.
  void wait_for(const std::vector<Result<Reply>>& out, std::size_t n) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return out.size() >= n; }));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Sends one request and blocks until its reply has been posted. The vector lives only for this
// call, so it must wait before returning a copy of the front element.
Result<Reply> one_reply(Dispatcher& dispatcher, ReplyBox& box, CommandRequest request) {
  std::vector<Result<Reply>> replies;
  dispatcher.handle_request(std::move(request), box.reply_into(replies));
  box.wait_for(replies, 1);
  return replies.front();
}

TEST(Dispatcher, AnswersGetAppInfoWithTheProgramsConstants) {
  AppContext app;
  ReplyBox box;
  Dispatcher dispatcher(app, command_table(), box.poster());
  // An empty object serves as the arguments of a command that takes none.
  Result<Reply> reply = one_reply(dispatcher, box, {"get_app_info", Json::object()});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  // The whole text is compared, so the key order of the reply is fixed as name, version, platform.
  EXPECT_EQ(reply->text(), R"({"name":"Веллумарк","version":"0.2.10","platform":"linux"})");
}

// Commands that wait on the user run as tasks, so an open dialog never holds back the serial
// worker; the rest run there in arrival order.
TEST(CommandTable, DialogsRunAsTasksAndFileCommandsAsCalls) {
  // Entries are looked up by name, so the check does not depend on where they sit in the table or
  // what else it holds.
  const std::pair<std::string_view, CommandMode> expected[] = {
      {"pick_import_file", CommandMode::task},     {"pick_backup_target", CommandMode::task},
      {"pick_restore_file", CommandMode::task},    {"pick_clients_folder", CommandMode::task},
      {"take_dropped_files", CommandMode::call},   {"list_client_folder", CommandMode::call},
      {"create_client_folder", CommandMode::call},
  };
  const std::vector<CommandEntry> table = command_table();
  for (const auto& [name, mode] : expected) {
    auto entry = std::find_if(table.begin(), table.end(),
                              [&](const CommandEntry& s) { return s.name == name; });
    ASSERT_NE(entry, table.end()) << name;
    EXPECT_EQ(entry->mode, mode) << name;
  }
}

TEST(Dispatcher, RejectsNamesThatAreNotExactlyACommand) {
  AppContext app;
  ReplyBox box;
  Dispatcher dispatcher(app, command_table(), box.poster());
  // Lookup is exact: a dropped letter, a changed case, a trailing space, the empty name and a bare
  // "plugin" all get the not-found text, not the access-list refusal.
  for (std::string name : {"get_app_inf", "Get_app_info", "get_app_info ", "", "plugin"}) {
    Result<Reply> reply = one_reply(dispatcher, box, {name, Json::object()});
    ASSERT_FALSE(reply.has_value()) << name;
    EXPECT_EQ(reply.error().text, "Command " + name + " not found");
  }
}

TEST(Dispatcher, RefusesPluginCommandsOutsideTheAccessList) {
  AppContext app;
  ReplyBox box;
  Dispatcher dispatcher(app, command_table(), box.poster());
  // Names in the plugin:…|… form get the access-list refusal instead of not found, for each of
  // these three.
  for (std::string name : {"plugin:window|set_title", "plugin:dialog|open", "plugin:event|emit"}) {
    Result<Reply> reply = one_reply(dispatcher, box, {name, Json::object()});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().text, "Command " + name + " not allowed by ACL");
  }
}

// The lines of the program's log a run of `work` wrote (its standard error stream).
std::vector<std::string> log_lines_of(const std::function<void()>& work) {
  ::testing::internal::CaptureStderr();
  work();
  const std::string log = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  // Splits on newlines. A last line without a newline is still kept. A trailing newline adds no
  // empty line, because start then equals log.size() and the loop ends.
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find('\n', start);
    lines.push_back(log.substr(start, end - start));
    start = end == std::string::npos ? log.size() : end + 1;
  }
  return lines;
}

// Whoever has to find out why a command was refused finds one line for it: the command, what
// failed on what and why, and what the page was told; never a value the page sent (a card holds
// passports), though the page's own text may name it.
TEST(Dispatcher, WritesOneLogLinePerRefusedCommandWithItsTrailAndNoValueThePageSent) {
  AppContext app;
  ReplyBox box;
  // A Failure carries two texts: the first is what the page reads, the second is the detail the
  // log shows. within() puts "backup: " in front of the detail, as the first expected line shows.
  CommandBody full_disk = [](AppContext&, const CommandArgs&) -> Result<Reply> {
    return fail(Failure("на диске не осталось места — освободите место и повторите",
                        "write /data/x.part: No space left on device (os error 28)")
                    .within("backup"));
  };
  CommandBody reads_stage = [](AppContext&, const CommandArgs& args) -> Result<Reply> {
    // read_input fails on an unknown stage or a wrongly typed client_id. Its error text keeps the
    // offending value, which the log line later replaces with an ellipsis.
    auto input = read_input<ChangeStageInput>(args);
    if (!input) return fail(input.error());
    return Json(nullptr);
  };
  CommandBody answers = [](AppContext&, const CommandArgs&) -> Result<Reply> {
    return Json(nullptr);
  };
  Dispatcher dispatcher(app,
                        {{"full_disk", CommandMode::call, full_disk},
                         {"reads_stage", CommandMode::task, reads_stage},
                         {"answers", CommandMode::call, answers}},
                        box.poster());
  // The stage holds text the log must never show, while the page still sees it in its error.
  const Json passport = {{"input", {{"client_id", "c"}, {"stage", "паспорт 4518 123456"}}}};
  // Here the bad value is an integer where a string is expected, a second kind of type error to
  // blank.
  const Json number = {{"input", {{"client_id", 4518123456}, {"stage", "new"}}}};
  std::vector<Result<Reply>> replies;
  const std::vector<std::string> lines = log_lines_of([&] {
    for (const CommandRequest& request :
         std::vector<CommandRequest>{{"full_disk", Json::object()},
                                     {"reads_stage", passport},
                                     {"answers", Json::object()},
                                     {"reads_stage", number},
                                     {"no_such_command", Json::object()}}) {
      // answers succeeds and writes no line, so five requests give four log lines.
      replies.push_back(one_reply(dispatcher, box, request));
    }
  });
  ASSERT_EQ(replies.size(), 5u);
  // The page is told as before, its own values included.
  EXPECT_NE(replies[1].error().text.find("паспорт 4518 123456"), std::string::npos);
  // Each line holds the prefix, the command, "refused:", the detail, then "— the page reads:" and
  // the page's text. Any value the page sent appears as … in both parts.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "vellumark: full_disk refused: backup: write /data/x.part: No space left on "
                "device (os error 28) — the page reads: на диске не осталось места — освободите "
                "место и повторите",
                "vellumark: reads_stage refused: argument `input`: unknown variant `…`, expected "
                "one of `new`, `documents`, `pack_ready`, `submitted`, `approved`, `deal` — the "
                "page reads: invalid args `input` for command `reads_stage`: unknown variant `…`, "
                "expected one of `new`, `documents`, `pack_ready`, `submitted`, `approved`, "
                "`deal`",
                "vellumark: reads_stage refused: argument `input`: invalid type: integer `…`, "
                "expected a string — the page reads: invalid args `input` for command "
                "`reads_stage`: invalid type: integer `…`, expected a string",
                "vellumark: no_such_command refused: Command no_such_command not found — the page "
                "reads: Command no_such_command not found",
            }));
}

TEST(WithoutValues, BlanksWhatThePageSentAndKeepsTheNamesOfFieldsAndKinds) {
  // Shown by these cases: a quoted string, or a backquoted number or boolean, becomes …. A
  // backquoted field name after "missing field" and a plain count such as "length 3" stay as they
  // are. A string cut off before its closing quote is blanked to the end.
  const std::pair<const char*, const char*> cases[] = {
      {R"(invalid type: string "Иванов \"И\"", expected a map)",
       R"(invalid type: string "…", expected a map)"},
      {"invalid type: floating point `1.5`, expected a string",
       "invalid type: floating point `…`, expected a string"},
      {"invalid type: boolean `true`, expected a string",
       "invalid type: boolean `…`, expected a string"},
      {"missing field `client_id`", "missing field `client_id`"},
      {"invalid length 3, expected 2 elements", "invalid length 3, expected 2 elements"},
      {R"(invalid type: string "cut short)", R"(invalid type: string "…)"},
  };
  for (const auto& [message, blanked] : cases) EXPECT_EQ(without_values(message), blanked);
}

TEST(Dispatcher, RunsCallCommandsOneAtATimeInArrivalOrder) {
  AppContext app;
  ReplyBox box;
  std::mutex order_mutex;
  std::vector<int> started;
  int running = 0, most_running = 0;
  // Each run records when it starts and counts how many bodies are inside at once. The 5 ms sleep
  // widens the window in which a second body would overlap if calls ran in parallel.
  CommandBody slow = [&](AppContext&, const CommandArgs& args) -> Result<Reply> {
    // Every request in this test carries n, so the lookup result is dereferenced without a check.
    int n = (*args.value("n"))->get<int>();
    {
      std::lock_guard lock(order_mutex);
      started.push_back(n);
      most_running = std::max(most_running, ++running);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard lock(order_mutex);
    --running;
    return Json(n);
  };
  Dispatcher dispatcher(app, {{"slow", CommandMode::call, slow}}, box.poster());
  std::vector<Result<Reply>> replies;
  for (int i = 0; i < 20; ++i) {
    // All 20 requests are dispatched before any reply is awaited, so they queue up behind one
    // another.
    ASSERT_TRUE(dispatcher.dispatch({"slow", Json{{"n", i}}}, box.reply_into(replies)));
  }
  box.wait_for(replies, 20);
  for (int i = 0; i < 20; ++i) {
    // started[i] == i shows that arrival order is kept, and most_running == 1 below shows that no
    // two bodies overlapped.
    EXPECT_EQ(started[i], i);
    EXPECT_EQ(replies[i].value().text(), std::to_string(i));
  }
  EXPECT_EQ(most_running, 1);
}

TEST(Dispatcher, RunsItsLastJobOnceAfterEveryCallReceived) {
  AppContext app;
  ReplyBox box;
  std::vector<std::string> ran;  // touched only on the serial worker
  CommandBody record = [&](AppContext&, const CommandArgs& args) -> Result<Reply> {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ran.push_back((*args.value("n"))->dump());
    return Json(nullptr);
  };
  std::vector<Result<Reply>> replies;
  {
    // The last job receives the same AppContext the dispatcher was built with, as its first check
    // confirms.
    Dispatcher dispatcher(app, {{"record", CommandMode::call, record}}, box.poster(), 1,
                          [&](AppContext& given) {
                            EXPECT_EQ(&given, &app);
                            ran.push_back("last");
                          });
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(dispatcher.dispatch({"record", Json{{"n", i}}}, box.reply_into(replies)));
    }
    // While the dispatcher is alive the last job has not run, even though calls may still be
    // queued.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "last"), 0);
  }
  // Destroying the dispatcher at the end of the block runs all five queued calls in order, then
  // the last job exactly once. All five replies have also arrived by then.
  EXPECT_EQ(ran, (std::vector<std::string>{"0", "1", "2", "3", "4", "last"}));
  EXPECT_EQ(replies.size(), 5u);
}

TEST(Dispatcher, TaskCommandsDoNotWaitForABusyCallCommand) {
  AppContext app;
  ReplyBox box;
  std::mutex gate_mutex;
  std::condition_variable gate;
  bool open = false;
  // Holds the serial worker until the test opens the gate, so the task command has to finish while
  // this call is still running.
  CommandBody blocked = [&](AppContext&, const CommandArgs&) -> Result<Reply> {
    std::unique_lock lock(gate_mutex);
    gate.wait(lock, [&] { return open; });
    return Json("call");
  };
  CommandBody quick = [](AppContext&, const CommandArgs&) -> Result<Reply> { return Json("task"); };
  Dispatcher dispatcher(
      app, {{"blocked", CommandMode::call, blocked}, {"quick", CommandMode::task, quick}},
      box.poster());
  std::vector<Result<Reply>> replies;
  dispatcher.dispatch({"blocked", Json::object()}, box.reply_into(replies));
  dispatcher.dispatch({"quick", Json::object()}, box.reply_into(replies));
  // The first reply to arrive is the task's, even though the call was dispatched first.
  box.wait_for(replies, 1);
  EXPECT_EQ(replies[0].value().text(), R"("task")");
  {
    // open is set under gate_mutex, so the waiting body cannot miss it between its predicate check
    // and its wait.
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate.notify_all();
  box.wait_for(replies, 2);
  EXPECT_EQ(replies[1].value().text(), R"("call")");
}

TEST(Dispatcher, ABodyThatThrowsStillAnswersOnce) {
  AppContext app;
  ReplyBox box;
  // The exception becomes a failure whose text is "internal error in", the command name, then
  // what().
  CommandBody broken = [](AppContext&, const CommandArgs&) -> Result<Reply> {
    throw std::runtime_error("boom");
  };
  Dispatcher dispatcher(app, {{"broken", CommandMode::call, broken}}, box.poster());
  Result<Reply> reply = one_reply(dispatcher, box, {"broken", Json::object()});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text, "internal error in broken: boom");
}

// A file-system error's words hold the paths it was given: the page reads them, the log names
// them as it names every path.
TEST(Dispatcher, AFileSystemErrorThrownIsLoggedWithoutItsPaths) {
  AppContext app;
  ReplyBox box;
  CommandBody lost = [](AppContext&, const CommandArgs&) -> Result<Reply> {
    // The reply keeps both paths in what() text. In the log line they become … in the detail and
    // […] in the quoted page text, so neither path reaches the log.
    throw std::filesystem::filesystem_error(
        "copy", "/home/anna/Загрузки/паспорт 4512 654321.jpg", "/home/anna/Петрова",
        std::make_error_code(std::errc::no_such_file_or_directory));
  };
  Dispatcher dispatcher(app, {{"lost", CommandMode::call, lost}}, box.poster());
  // reply is filled inside the lambda given to log_lines_of and read after that call returns.
  std::optional<Result<Reply>> reply;
  const std::vector<std::string> lines = log_lines_of([&] {
    reply = one_reply(dispatcher, box, {"lost", Json::object()});
  });
  ASSERT_TRUE(reply && !reply->has_value());
  EXPECT_NE(reply->error().text.find("[/home/anna/Загрузки/паспорт 4512 654321.jpg]"),
            std::string::npos)
      << reply->error();
  EXPECT_EQ(lines,
            std::vector<std::string>{
                "vellumark: lost refused: internal error in lost: No such file or directory "
                "… … — the page reads: internal error in lost: filesystem error: copy: No "
                "such file or directory […] […]"})
      << reply->error();
}

}  // namespace
}  // namespace vellumark
