#include "shell/bridge.h"

#include <fmt/format.h>

#include <memory>

#include "dispatch/bridge_message.h"
#include "dispatch/dispatcher.h"
#include "json/json.h"
#include "shell/callback_guard.h"
#include "shell/gobject_ptr.h"
#include "shell/page_scripts.h"

namespace vellumark {
namespace {

constexpr const char* kHandlerName = "vellumark";
// The message handler lives in a script world of its own, and the only script of that world is
// put into the top frame. Frames inside the page (printed forms are built from card data) run in
// the page's world and have no way to the core; the window's address alone cannot tell them apart
// from the application's own page, since they are shown inside it. The scripts are
// bridge_channel.js (the bridge's world) and bridge_object.js (the page's world).
constexpr const char* kBridgeWorld = "vellumark-bridge";

// One request's answer. Answers at most once; dropping an unanswered one answers with a failure,
// so the page's promise always settles.
//
// The answer goes back as the reply's text (WebKit's error message of the reply), which the
// channel script in the page takes as the answer: this side then makes no JavaScript value at
// all. A value made here would live in a JavaScript context of this process: WebKit's shared one,
// which it lets go after ten idle seconds and replaces (an answer later than that, a dialog the
// broker keeps open, made its value in a context WebKit had given up, and JavaScriptCore crashed
// the program when WebKit let go of the next), or one of the bridge's own, whose second virtual
// machine beside WebKit's corrupted the allocator's heap under large messages. The message's own
// value is read only while WebKit's signal runs, in the context WebKit gave it.
class PendingReply {
 public:
  explicit PendingReply(WebKitScriptMessageReply* reply)
      : reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    if (!reply_) return;
    WebKitScriptMessageReply* reply = reply_;
    // The last owner may be a worker: a picker's answer passes through the task pool, whose copy
    // of it can outlive the main thread's. WebKit's objects are touched on the main thread only.
    post_to_main_thread([reply] {
      answer_now(reply, failure_envelope("the request was dropped"));
      webkit_script_message_reply_unref(reply);
    });
  }

  void answer(const std::string& text) {
    if (!reply_) return;
    answer_now(reply_, text);
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }

 private:
  // WebKit copies the text; the caller's copy goes with the caller.
  static void answer_now(WebKitScriptMessageReply* reply, const std::string& text) {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
  }

  WebKitScriptMessageReply* reply_;
};

// How the log names a message that names no command it could be read as.
constexpr std::string_view kNoCommand = "a bridge message";

// Answers `pending` with `failure`, and logs the refusal of `command`.
void refuse(PendingReply& pending, std::string_view command, const Failure& failure) {
  log_refusal(command, failure);
  pending.answer(failure_envelope(failure));
}

}  // namespace

void post_to_main_thread(std::function<void()> fn) {
  using Fn = std::function<void()>;
  // Always queued on the loop, never run here: g_main_context_invoke would run it on the calling
  // thread whenever that thread can acquire the default context, which a worker can once the
  // window's loop has ended (the queues drain on shutdown) and WebKit must not be touched there.
  // What is posted after the loop ended is never run; the process is ending then.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        guarded("a main-thread task", [data] { (*static_cast<Fn*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      new Fn(std::move(fn)), [](gpointer data) { delete static_cast<Fn*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

RequestHandler dispatch_to(Dispatcher& dispatcher) {
  return [&dispatcher](CommandRequest request, AnswerFn answer) {
    dispatcher.handle_request(
        std::move(request), [answer = std::move(answer)](Result<Reply> outcome) {
          answer(outcome ? std::move(*outcome).take_envelope() : failure_envelope(outcome.error()));
        });
  };
}

Bridge::Bridge(WebKitUserContentManager* manager, RequestHandler handle)
    : manager_(manager), handle_(std::move(handle)) {
  handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::vellumark",
                                 G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                         kBridgeWorld);
  WebKitUserScript* channel = webkit_user_script_new_for_world(
      kBridgeChannelScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, channel);
  webkit_user_script_unref(channel);
  WebKitUserScript* bridge =
      webkit_user_script_new(kBridgeObjectScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, bridge);
  webkit_user_script_unref(bridge);
  // The folder picker the web view lacks, over the bridge object put in just before it.
  WebKitUserScript* picker =
      webkit_user_script_new(kDirectoryPickerScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, picker);
  webkit_user_script_unref(picker);
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kHandlerName,
                                                                         kBridgeWorld);
}

bool Bridge::showing_app_page() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && std::string_view(uri).starts_with(kAppPrefix);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  // A failure is the request's answer; should even that answer fail, the reply left unanswered
  // answers on its own once it is dropped, so the page's promise still settles.
  return guarded("a bridge message", TRUE, [&] {
    auto pending = std::make_shared<PendingReply>(reply);
    try {
      if (!jsc_value_is_string(value)) {
        refuse(*pending, kNoCommand, "invalid bridge message: the message is not a text");
        return TRUE;
      }
      GCharPtr text(jsc_value_to_string(value));
      Result<CommandRequest> request = read_bridge_message(text ? text.get() : "");
      text.reset();
      if (!request) {
        refuse(*pending, kNoCommand, request.error());
        return TRUE;
      }
      // Only the application's own pages may reach the core.
      if (!self->showing_app_page()) {
        refuse(*pending, request->name,
               fmt::format("Command {} not allowed by ACL", request->name));
        return TRUE;
      }
      self->handle_(std::move(*request), [pending](std::string text) { pending->answer(text); });
    } catch (const std::exception& e) {
      pending->answer(failure_envelope(fmt::format("bridge failure: {}", e.what())));
    } catch (...) {
      pending->answer(failure_envelope("bridge failure"));
    }
    return TRUE;
  });
}

void Bridge::emit(std::string_view event, const Json& payload) {
  if (!view_) return;
  std::string script = fmt::format("window.{0} && window.{0}.emit({1}, {2});", kBridgeName,
                                   dump_compact(Json(std::string(event))), dump_compact(payload));
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace vellumark
