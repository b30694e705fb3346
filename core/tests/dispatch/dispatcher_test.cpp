#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_context.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "json/json.h"

namespace vellumark {
namespace {

// Collects replies that the dispatcher hands to "the main thread" and lets a test wait for them.
class ReplyBox {
 public:
  MainThreadPoster poster() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(mutex_);
      fn();
      changed_.notify_all();
    };
  }
  ReplyFn reply_into(std::vector<Result<Reply>>& out) {
    return [this, &out](Result<Reply> r) {
      // Replies from the dispatcher arrive under the poster's lock; direct ones do not.
      out.push_back(std::move(r));
    };
  }
  void wait_for(const std::vector<Result<Reply>>& out, std::size_t n) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return out.size() >= n; }));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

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
  Result<Reply> reply = one_reply(dispatcher, box, {"get_app_info", Json::object()});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->text(), R"({"name":"Веллумарк","version":"0.2.10","platform":"linux"})");
}

// Commands that wait on the user run as tasks, so an open dialog never holds back the serial
// worker; the rest run there in arrival order.
TEST(CommandTable, DialogsRunAsTasksAndFileCommandsAsCalls) {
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
  for (std::string name : {"get_app_inf", "Get_app_info", "get_app_info ", "", "plugin"}) {
    Result<Reply> reply = one_reply(dispatcher, box, {name, Json::object()});
    ASSERT_FALSE(reply.has_value()) << name;
    EXPECT_EQ(reply.error(), "Command " + name + " not found");
  }
}

TEST(Dispatcher, RefusesPluginCommandsOutsideTheAccessList) {
  AppContext app;
  ReplyBox box;
  Dispatcher dispatcher(app, command_table(), box.poster());
  for (std::string name : {"plugin:window|set_title", "plugin:dialog|open", "plugin:event|emit"}) {
    Result<Reply> reply = one_reply(dispatcher, box, {name, Json::object()});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), "Command " + name + " not allowed by ACL");
  }
}

TEST(Dispatcher, RunsCallCommandsOneAtATimeInArrivalOrder) {
  AppContext app;
  ReplyBox box;
  std::mutex order_mutex;
  std::vector<int> started;
  int running = 0, most_running = 0;
  CommandBody slow = [&](AppContext&, const CommandArgs& args) -> Result<Reply> {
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
    ASSERT_TRUE(dispatcher.dispatch({"slow", Json{{"n", i}}}, box.reply_into(replies)));
  }
  box.wait_for(replies, 20);
  for (int i = 0; i < 20; ++i) {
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
    Dispatcher dispatcher(app, {{"record", CommandMode::call, record}}, box.poster(), 1,
                          [&](AppContext& given) {
                            EXPECT_EQ(&given, &app);
                            ran.push_back("last");
                          });
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(dispatcher.dispatch({"record", Json{{"n", i}}}, box.reply_into(replies)));
    }
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "last"), 0);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"0", "1", "2", "3", "4", "last"}));
  EXPECT_EQ(replies.size(), 5u);
}

TEST(Dispatcher, TaskCommandsDoNotWaitForABusyCallCommand) {
  AppContext app;
  ReplyBox box;
  std::mutex gate_mutex;
  std::condition_variable gate;
  bool open = false;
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
  box.wait_for(replies, 1);
  EXPECT_EQ(replies[0].value().text(), R"("task")");
  {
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
  CommandBody broken = [](AppContext&, const CommandArgs&) -> Result<Reply> {
    throw std::runtime_error("boom");
  };
  Dispatcher dispatcher(app, {{"broken", CommandMode::call, broken}}, box.poster());
  Result<Reply> reply = one_reply(dispatcher, box, {"broken", Json::object()});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "internal error in broken: boom");
}

}  // namespace
}  // namespace vellumark
