#include "shell/bridge.h"

#include <fmt/format.h>

#include <memory>

#include "shell/gobject_ptr.h"

namespace vellumark {
namespace {

constexpr const char* kHandlerName = "vellumark";

// The bridge object. WebKit rejects a reply's error with an Error object; the page expects the
// plain message text, so the native side always answers with {"ok": value} or {"err": text}.
constexpr const char* kBridgeScript = R"JS((() => {
  const channel = window.webkit.messageHandlers.vellumark;
  const listeners = new Map();
  let nextListener = 1;
  const listen = (event, handler) => {
    const id = nextListener++;
    listeners.set(id, { event: String(event), handler });
    return Promise.resolve(id);
  };
  const unlisten = (id) => {
    listeners.delete(id);
    return Promise.resolve(null);
  };
  const invoke = (cmd, args) => {
    const name = String(cmd);
    const payload = args === undefined || args === null ? {} : args;
    if (name === "plugin:event|listen") return listen(payload.event, payload.handler);
    if (name === "plugin:event|unlisten") return unlisten(payload.eventId ?? payload.id);
    let sent;
    try {
      sent = channel.postMessage({ cmd: name, args: payload });
    } catch (error) {
      return Promise.reject(error && typeof error.message === "string" ? error.message : String(error));
    }
    return sent.then(
      (text) => {
        const answer = JSON.parse(text);
        if ("err" in answer) throw answer.err;
        return answer.ok;
      },
      (error) => {
        throw error && typeof error.message === "string" ? error.message : String(error);
      },
    );
  };
  const emit = (event, payload) => {
    for (const entry of [...listeners.values()]) {
      if (entry.event !== event) continue;
      try {
        entry.handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, "__VELLUMARK__", {
    value: Object.freeze({ invoke, listen, unlisten, emit }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

// One request's answer. Answers at most once; dropping an unanswered one answers with a failure,
// so the page's promise always settles.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    if (!reply_) {
      g_object_unref(context_);
      return;
    }
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    // The last owner may be a worker's leftover; WebKit objects are touched on the main thread.
    post_to_main_thread([reply, context] {
      answer_now(reply, context, fail("the request was dropped"));
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void answer(Result<Reply> outcome) {
    if (!reply_) return;
    answer_now(reply_, context_, std::move(outcome));
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }

 private:
  // The reply text was written on the worker; here it is only wrapped, never parsed or dumped.
  static void answer_now(WebKitScriptMessageReply* reply, JSCContext* context,
                         Result<Reply> outcome) {
    std::string_view key = outcome ? R"({"ok":)" : R"({"err":)";
    std::string error_text = outcome ? std::string() : dump_compact(Json(outcome.error()));
    const std::string& body = outcome ? outcome->text() : error_text;
    std::string text;
    text.reserve(key.size() + body.size() + 1);
    text.append(key).append(body).push_back('}');
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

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
        try {
          (*static_cast<Fn*>(data))();
        } catch (const std::exception& e) {
          g_warning("main-thread task failed: %s", e.what());
        } catch (...) {
          g_warning("main-thread task failed");
        }
        return G_SOURCE_REMOVE;
      },
      new Fn(std::move(fn)), [](gpointer data) { delete static_cast<Fn*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

Bridge::Bridge(WebKitUserContentManager* manager, Dispatcher& dispatcher)
    : manager_(manager), dispatcher_(dispatcher) {
  handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::vellumark",
                                 G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                         nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_, kHandlerName);
}

bool Bridge::showing_app_page() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && std::string_view(uri).starts_with(kAppPrefix);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  try {
    GCharPtr text(jsc_value_to_json(value, 0));
    Json message = text ? Json::parse(text.get(), nullptr, false) : Json();
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
      pending->answer(fail("invalid bridge message"));
      return TRUE;
    }
    CommandRequest request;
    request.name = message["cmd"].get<std::string>();
    request.payload = message.contains("args") ? message["args"] : Json::object();
    // Only the application's own pages may reach the core.
    if (!self->showing_app_page()) {
      pending->answer(fail(fmt::format("Command {} not allowed by ACL", request.name)));
      return TRUE;
    }
    self->dispatcher_.handle_request(std::move(request), [pending](Result<Reply> outcome) {
      pending->answer(std::move(outcome));
    });
  } catch (const std::exception& e) {
    pending->answer(fail(fmt::format("bridge failure: {}", e.what())));
  } catch (...) {
    pending->answer(fail("bridge failure"));
  }
  return TRUE;
}

void Bridge::emit(std::string_view event, const Json& payload) {
  if (!view_) return;
  std::string script = fmt::format("window.__VELLUMARK__ && window.__VELLUMARK__.emit({}, {});",
                                   dump_compact(Json(std::string(event))), dump_compact(payload));
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace vellumark
