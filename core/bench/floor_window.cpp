// The floor of the window benchmarks: a bare GTK window with a WebKit view that looks and loads
// exactly like the program's (the same window, web context, scheme, carried interface, response
// headers, bridge scripts and benchmark hook) but answers the page's commands from replies
// recorded before, with no database and no command behind them. What the program costs above
// this window is the core's own cost.
//
//   floor_window <replies folder> <web storage folder>
//
// The replies folder holds "<command>.json" files, each the exact text the program sent for
// that command (the program keeps them when VELLUMARK_BENCH_REPLIES names a folder); a command
// without a file is answered with a failure. The page's moments are recorded through the same
// VELLUMARK_BENCH_SCRIPT and VELLUMARK_BENCH_REPORT as the program's.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/build_config.h"
#include "dispatch/command.h"
#include "shell/app_view.h"
#include "shell/bench_hook.h"
#include "shell/bridge.h"
#include "shell/gobject_ptr.h"

namespace vellumark {
namespace {

// The text of `file` read whole, in one allocation; nullopt when it cannot be read.
std::optional<std::string> read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return text;
}

// Answers each request with its command's recorded reply, read when the page asks, as the
// program reads its answer when asked.
RequestHandler recorded_replies(std::filesystem::path folder) {
  return [folder = std::move(folder)](CommandRequest request, AnswerFn answer) {
    std::optional<std::string> text = read_whole(folder / (request.name + ".json"));
    if (!text) {
      std::cerr << "floor_window: no recorded reply for " << request.name << "\n";
      return answer(failure_envelope("no recorded reply for " + request.name));
    }
    answer(std::move(*text));
  };
}

struct Floor {
  Floor(std::filesystem::path replies, std::filesystem::path storage)
      : replies(std::move(replies)), storage(std::move(storage)) {}

  std::filesystem::path replies;
  std::filesystem::path storage;
  // The floor's page asks no server of the benchmarks: it keeps the build's origin.
  CarriedPages pages{kServerOrigin};
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content_manager;
  std::unique_ptr<BenchHook> bench_hook;
  std::unique_ptr<Bridge> bridge;
};

void on_activate(GtkApplication* application, gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  floor->context.reset(new_app_web_context(floor->storage));
  floor->pages.serve_in(floor->context.get());
  floor->content_manager.reset(webkit_user_content_manager_new());
  floor->bench_hook = BenchHook::from_environment(floor->content_manager.get(), [application] {
    g_application_quit(G_APPLICATION(application));
  });
  floor->bridge =
      std::make_unique<Bridge>(floor->content_manager.get(), recorded_replies(floor->replies));

  GtkWindow* window = new_app_window(application);
  WebKitWebView* view = new_app_view(floor->context.get(), floor->content_manager.get(), false);
  floor->bridge->attach(view);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_widget_destroy(GTK_WIDGET(window));
                   }),
                   window);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Floor*>(data)->bridge->attach(nullptr);
                   }),
                   floor);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, app_start_address().c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
}

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  using namespace vellumark;
  if (argc != 3) {
    std::cerr << "usage: floor_window <replies folder> <web storage folder>\n";
    return 2;
  }
  Floor floor(argv[1], argv[2]);
  GObjectPtr<GtkApplication> application(
      gtk_application_new("ru.vellumark.floor", G_APPLICATION_NON_UNIQUE));
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), &floor);
  char program[] = "floor_window";
  char* args[] = {program, nullptr};
  const int status = g_application_run(G_APPLICATION(application.get()), 1, args);
  floor.bench_hook.reset();
  floor.bridge.reset();
  return status;
}
