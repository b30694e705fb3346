/*
 * Records a window benchmark's page posts as JSON lines in a report file, each with the wall-clock
 * time and the CPU and memory use of this process and of every process descended from it. It can
 * also keep each reply text the page receives. from_environment puts the page script into the
 * content manager and builds the hook only when both variables are set. Each post goes through
 * on_message to take, which writes one line. The first post marked done arms a single timeout that
 * writes the idle line and then calls quit.
 */
#include "shell/bench_hook.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "shell/callback_guard.h"
#include "shell/gobject_ptr.h"

namespace vellumark {
namespace {

// Must match the signal detail "script-message-received::vellumarkBench" that the constructor
// connects to.
constexpr const char* kBenchHandlerName = "vellumarkBench";
// Used when a done post carries no numeric settle_ms: {"done":true} idles 3000 ms, while
// {"done":true,"settle_ms":500} idles 500 ms.
constexpr int kDefaultSettleMs = 3000;

// What one process, or a group of them, has used so far.
struct Usage {
  double cpu_ms = 0;     // user and system time
  long rss_kb = 0;       // resident memory now
  long peak_rss_kb = 0;  // the highest resident memory so far (summed over a group)
};

// The number after `key` in a /proc status file (kB); 0 when absent.
long status_kb(const std::string& path, std::string_view key) {
  std::ifstream status(path);
  std::string line;
  while (std::getline(status, line)) {
    // The key includes its colon; atol skips the blanks after it and stops at " kB", so "VmRSS:
    // 1234 kB" gives 1234.
    if (line.starts_with(key)) return std::atol(line.c_str() + key.size());
  }
  return 0;
}

Usage own_usage() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  Usage own;
  // Seconds become ms and microseconds are divided down: 2 s user, 1 s system, 500000 µs and
  // 250000 µs give 3000 + 750 = 3750 ms.
  own.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  own.rss_kb = status_kb("/proc/self/status", "VmRSS:");
  own.peak_rss_kb = status_kb("/proc/self/status", "VmHWM:");
  return own;
}

// One line of /proc/<pid>/stat split after the command name, which may hold blanks.
std::vector<std::string> stat_fields(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  // The last ')' ends the command name even if the name holds ')' or blanks; the fields start two
  // characters later, past ") ". Index 1 is the parent pid, 11 and 12 are user and system ticks,
  // and 21 is resident pages.
  std::size_t at = text.rfind(')');
  if (at == std::string::npos) return fields;
  std::string field;
  for (char c : text.substr(at + 2)) {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(field);
  return fields;
}

// The processes this one started, and theirs in turn: the web view's processes.
Usage children_usage() {
  std::multimap<std::string, std::string> children;  // parent pid -> child pid
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      std::string pid = entry->d_name;
      // Skips non-numeric entries of /proc such as "self".
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::vector<std::string> fields = stat_fields(pid);
      // Keyed by parent pid, so one parent's children form one equal_range.
      if (fields.size() > 1) children.emplace(fields[1], pid);
    }
    ::closedir(proc);
  }
  // With 100 ticks per second, one tick is 10 ms.
  const double tick_ms = 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  // Resident size is counted in pages; a 4096-byte page is 4 kB.
  const long page_kb = ::sysconf(_SC_PAGESIZE) / 1024;
  Usage sum;
  // Depth-first walk from this process. Every child is pushed so its own children are counted too,
  // even when its stat could not be read.
  std::vector<std::string> pending{std::to_string(::getpid())};
  while (!pending.empty()) {
    std::string parent = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      const std::string& pid = it->second;
      std::vector<std::string> fields = stat_fields(pid);
      if (fields.size() > 21) {
        sum.cpu_ms += (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * tick_ms;
        sum.rss_kb += std::atol(fields[21].c_str()) * page_kb;
        // A sum of each process's own peak, which may exceed the group's resident memory at any
        // single moment.
        sum.peak_rss_kb += status_kb("/proc/" + pid + "/status", "VmHWM:");
      }
      pending.push_back(pid);
    }
  }
  return sum;
}

std::string usage_json(const Usage& usage) {
  // The doubled braces are fmt's escapes for literal braces around the object.
  return fmt::format(R"({{"cpu_ms":{:.1f},"rss_kb":{},"peak_rss_kb":{}}})", usage.cpu_ms,
                     usage.rss_kb, usage.peak_rss_kb);
}

// Names that are safe as file names; the recorded commands are the page's plain ones.
bool recordable(std::string_view name) {
  // Only lowercase letters, digits and underscores, so a name holds no '/' or '.' and the file
  // stays inside the folder.
  return !name.empty() &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

}  // namespace

RequestHandler recording_replies(RequestHandler handle) {
  const char* folder = std::getenv("VELLUMARK_BENCH_REPLIES");
  // An unset or empty variable leaves the handler unchanged.
  if (!folder || !*folder) return handle;
  std::filesystem::create_directories(folder);
  return [handle = std::move(handle), folder = std::filesystem::path(folder)](
             CommandRequest request, AnswerFn answer) {
    // Such requests are still handled, just not written down.
    if (!recordable(request.name)) return handle(std::move(request), std::move(answer));
    std::filesystem::path file = folder / (request.name + ".json");
    handle(std::move(request), [file, answer = std::move(answer)](std::string text) {
      // Written before the page is answered. Truncating keeps only each command's latest reply.
      std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
      answer(std::move(text));
    });
  };
}

std::unique_ptr<BenchHook> BenchHook::from_environment(WebKitUserContentManager* manager,
                                                       std::function<void()> quit) {
  const char* script_path = std::getenv("VELLUMARK_BENCH_SCRIPT");
  const char* report = std::getenv("VELLUMARK_BENCH_REPORT");
  if (!script_path || !report) return nullptr;
  gchar* script = nullptr;
  if (!g_file_get_contents(script_path, &script, nullptr, nullptr)) {
    g_printerr("the benchmark's page script %s cannot be read\n", script_path);
    return nullptr;
  }
  // No world name is given, so the script runs in the page's own world, top frame only.
  WebKitUserScript* user_script =
      webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  g_free(script);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  return std::unique_ptr<BenchHook>(new BenchHook(manager, report, std::move(quit)));
}

BenchHook::BenchHook(WebKitUserContentManager* manager, std::string report,
                     std::function<void()> quit)
    : manager_(manager), report_(std::move(report)), quit_(std::move(quit)) {
  // Connected before the handler is registered, so no post can arrive unheard.
  handler_id_ = g_signal_connect(manager_, "script-message-received::vellumarkBench",
                                 G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler(manager_, kBenchHandlerName);
}

BenchHook::~BenchHook() {
  // A pending timeout would otherwise later call into a destroyed hook.
  if (quit_source_) g_source_remove(quit_source_);
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_, kBenchHandlerName);
}

void BenchHook::write_line(const std::string& head) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // The file is reopened for each line in append mode and closed at the end of the statement.
  std::ofstream(report_, std::ios::app)
      << fmt::format(R"({{{},"at_ms":{},"process":{},"children":{}}})"
                     "\n",
                     head, now.count(), usage_json(own_usage()), usage_json(children_usage()));
}

void BenchHook::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer data) {
  auto* self = static_cast<BenchHook*>(data);
  guarded("the benchmark's page message", [self, result] { self->take(result); });
}

void BenchHook::take(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  GCharPtr text(jsc_value_to_json(value, 0));
  // Non-convertible values are recorded as null.
  write_line(fmt::format(R"("page":{})", text ? text.get() : "null"));
  // Every post is recorded, but only an object can end the program, and only the first done post
  // arms the timeout.
  if (!jsc_value_is_object(value) || quit_source_) return;
  GObjectPtr<JSCValue> done(jsc_value_object_get_property(value, "done"));
  if (!jsc_value_to_boolean(done.get())) return;
  GObjectPtr<JSCValue> settle(jsc_value_object_get_property(value, "settle_ms"));
  const int settle_ms =
      jsc_value_is_number(settle.get()) ? jsc_value_to_int32(settle.get()) : kDefaultSettleMs;
  // The program idles a while, then its memory is measured once more and it ends; the end comes
  // also when that last line cannot be written.
  quit_source_ = g_timeout_add(
      static_cast<guint>(settle_ms),
      [](gpointer data) -> gboolean {
        auto* hook = static_cast<BenchHook*>(data);
        // Zeroed first, since the source ends by returning G_SOURCE_REMOVE, so the destructor,
        // perhaps reached through quit_, must not remove it again.
        hook->quit_source_ = 0;
        guarded("the benchmark's last line", [hook] { hook->write_line(R"("idle":true)"); });
        // A separate guarded call, so a failed last write still reaches quit.
        guarded("the benchmark's end", [hook] { hook->quit_(); });
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace vellumark
