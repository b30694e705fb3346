// What the bridge hands to the main thread runs there, whichever thread hands it over: a picker's
// answer can drop the last reference of a reply on the task pool, and WebKit's objects must be
// touched on the main thread only. No display is needed for the main loop.

#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <thread>

namespace vellumark {
namespace {

TEST(PostToMainThread, WorkHandedOverByAWorkerRunsOnTheMainLoopsThread) {
  std::thread::id ran_on;
  std::thread([&ran_on] {
    post_to_main_thread([&ran_on] { ran_on = std::this_thread::get_id(); });
  }).join();
  EXPECT_EQ(ran_on, std::thread::id()) << "the work ran on the worker";

  // Queued on the main loop before the worker ended: one turn runs it.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace vellumark
