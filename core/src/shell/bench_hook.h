#pragma once
// Test builds only: how the window benchmarks time a window without a WebDriver session. The page
// records its own moments with a script the benchmark hands over and posts them here; each post
// becomes one JSON line of a report file, together with what the process itself measures (its
// CPU time and memory, and those of the web processes it started). A post marked "done" ends the
// program after a quiet while, with one more line measured then.
//
// Environment: VELLUMARK_BENCH_SCRIPT (the page script, run at document start in the page's own
// world), VELLUMARK_BENCH_REPORT (the report file, appended to). Without both nothing happens.
// VELLUMARK_BENCH_REPLIES names a folder where every reply the page receives is kept as
// "<command>.json", the exact text; the benchmarks' floor window answers from such a folder.
//
// A report line: {"page": <what the page posted>, "at_ms": <wall-clock ms>, "process": {...},
// "children": {...}} where both measurements hold "cpu_ms", "rss_kb" and "peak_rss_kb"; the last
// line has "idle": true instead of "page".
//
// Threads: the GTK main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/bridge.h"

namespace vellumark {

// `handle`, which also keeps each reply's text in the folder VELLUMARK_BENCH_REPLIES names; just
// `handle` when the variable is not set.
RequestHandler recording_replies(RequestHandler handle);

class BenchHook {
 public:
  // The hook for the views of `manager` when the environment asks for one, else nullptr.
  // `quit` ends the program's main loop.
  static std::unique_ptr<BenchHook> from_environment(WebKitUserContentManager* manager,
                                                     std::function<void()> quit);
  ~BenchHook();
  BenchHook(const BenchHook&) = delete;
  BenchHook& operator=(const BenchHook&) = delete;

 private:
  BenchHook(WebKitUserContentManager* manager, std::string report, std::function<void()> quit);
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self);
  // Records one post of the page; once it is marked "done", ends the program after its settle.
  void take(WebKitJavascriptResult* result);
  void write_line(const std::string& head);

  WebKitUserContentManager* manager_;
  std::string report_;
  std::function<void()> quit_;
  gulong handler_id_ = 0;
  guint quit_source_ = 0;
};

}  // namespace vellumark
