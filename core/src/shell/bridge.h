#pragma once
// The page's way to the core: a user script defines the bridge object, window[kBridgeName], at
// document start, whose invoke(cmd, args) writes the request as JSON text and hands it, through a
// DOM event, to the bridge's own script world of the top frame, which posts it to a script message
// handler with reply. Only that world holds the handler, so frames inside the page cannot reach
// the core. The handler reads the text in member order, hands the request to the dispatcher and
// answers exactly once. listen/unlisten stay inside the page; the shell sends its events through
// emit(): the drags of files over the window, "drag-enter" {paths, position}, "drag-over"
// {position}, "drag-leave" {} and "drag-drop" {paths, position}, where position is {x, y} in the
// page's pixels. The page listens for them by these names (app/src/lib/bridge/fileDrags.ts); the
// `shared_facts` test holds its names to those the window emits (main_window.cpp).
//
// Threads: everything here runs on the GTK main thread; replies from the command worker arrive
// through the dispatcher's poster, which queues them on the GTK main loop.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "dispatch/command_request.h"
#include "dispatch/dispatcher.h"
#include "json/json_fwd.h"
#include "shell/gobject_ptr.h"

namespace vellumark {

// The address prefix of the application's own pages.
inline constexpr std::string_view kAppScheme = "vellumark";
inline constexpr std::string_view kAppOrigin = "vellumark://app";
inline constexpr std::string_view kAppPrefix = "vellumark://app/";

// The name of the bridge object on the page's `window`. The page scripts that define and use it
// (page_scripts/bridge_object.js, directory_picker.js) write it out, and the page names it as
// BRIDGE_NAME in app/src/lib/bridge/bridge.ts; the `shared_facts` test
// (core/tools/check_shared_facts.cmake) holds each of them to this constant.
inline constexpr std::string_view kBridgeName = "__VELLUMARK__";

// Answers one request with the whole text the page receives: {"ok":value} or {"err":text}.
using AnswerFn = std::function<void(std::string text)>;
// Takes one request of the page; answers it exactly once, on the main thread.
using RequestHandler = std::function<void(CommandRequest request, AnswerFn answer)>;

// The program's request handler: every request goes to `dispatcher`, which outlives the handler.
RequestHandler dispatch_to(Dispatcher& dispatcher);

class Bridge {
 public:
  // Installs the script and the handler in `manager`.
  Bridge(WebKitUserContentManager* manager, RequestHandler handle);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The view whose top-level address decides whether messages are accepted (only the app's own
  // pages may send); set once it exists.
  void attach(WebKitWebView* view) { view_ = view; }

  // Delivers a shell event to the page's listeners of `event`.
  void emit(std::string_view event, const Json& payload);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  bool showing_app_page() const;

  WebKitUserContentManager* manager_;
  RequestHandler handle_;
  WebKitWebView* view_ = nullptr;
  gulong handler_id_ = 0;
};

// Runs `fn` on the GTK main thread, at the loop's next turn (also when called there).
void post_to_main_thread(std::function<void()> fn);

}  // namespace vellumark
