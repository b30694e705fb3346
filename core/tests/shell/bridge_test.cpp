// The bridge's objects of WebKit and JavaScriptCore end on the main thread, whichever thread lets
// them go. No display is needed: a JavaScript context lives without a window.

#include "shell/bridge.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <thread>

namespace vellumark {
namespace {

TEST(MainThreadRelease, AJavaScriptContextLetGoOnAWorkerEndsOnTheMainThread) {
  JSCContext* context = jsc_context_new();
  std::thread::id ended_on;
  g_object_weak_ref(
      G_OBJECT(context),
      [](gpointer data, GObject*) {
        *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
      },
      &ended_on);

  // A picker's answer can drop the last reference on the task pool.
  std::thread([context] { unref_on_main_thread(context); }).join();
  EXPECT_EQ(ended_on, std::thread::id()) << "the context ended on the worker";

  // The release was queued on the main loop before the worker ended: one turn runs it.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ended_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace vellumark
