#include "shell/window_printing.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <vector>

#include "shell/bridge.h"
#include "shell/callback_guard.h"
#include "shell/gobject_ptr.h"
#include "shell/once_answer.h"

namespace vellumark {

// One print's answer, given at most once: by the print's end, a print that cannot start, or
// shut_down().
using PrintAnswer = OnceAnswer<Result<PrintOutcome>>;

struct WindowPrinting::State {
  Target target;
  std::mutex mutex;  // guards the two members below
  bool closed = false;
  std::vector<std::weak_ptr<PrintAnswer>> owed;  // answers of the prints asked for
  bool printing = false;                         // a print is under way (main thread only)
};

namespace {

// One print under way: lives with its print operation.
struct PrintJob {
  std::shared_ptr<PrintAnswer> answer;
  std::weak_ptr<WindowPrinting::State> state;
  std::optional<Failure> failure;  // why the print failed, as WebKit said it
  bool ended = false;

  void end(Result<PrintOutcome> outcome) {
    if (ended) return;
    ended = true;
    if (auto shared = state.lock()) shared->printing = false;
    answer->give(std::move(outcome));
  }
};

// What the broker reads for WebKit's failure of a print, by its kind; WebKit's words in the trail.
Failure print_failure(const GError* error) {
  std::string text = "служба печати не приняла задание — проверьте принтер и повторите";
  if (error && g_error_matches(error, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND)) {
    text = "принтер недоступен — выберите другой в окне печати";
  } else if (error &&
             g_error_matches(error, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_INVALID_PAGE_RANGE)) {
    text = "неверный диапазон страниц — исправьте его в окне печати";
  }
  return Failure(std::move(text),
                 fmt::format("print: {}", error && error->message ? error->message : "no reason"));
}

void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  guarded("the print's failure", [job, error] { job->failure = print_failure(error); });
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  guarded(
      "the print's end", [job] { job->end(fail("печать не удалась")); },
      [job] {
        if (job->failure) {
          job->end(fail(job->failure->prefixed("печать не удалась: ")));
        } else {
          job->end(PrintOutcome::printed);
        }
      });
  // The reference taken when the dialog printed; the job goes with the operation.
  g_object_unref(operation);
}

// Runs on the main loop: shows the print dialog over the page and starts the print.
void start_print(const std::shared_ptr<WindowPrinting::State>& shared,
                 const std::shared_ptr<PrintAnswer>& answer, const std::string& printer) {
  WindowPrinting::State& state = *shared;
  auto [window, view] = state.target ? state.target() : std::pair<GtkWindow*, WebKitWebView*>();
  if (view == nullptr) {
    answer->give(fail("окно программы закрыто — печатать нечего"));
    return;
  }
  if (state.printing) {
    answer->give(fail("печать уже идёт — завершите её в окне печати"));
    return;
  }
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  if (!printer.empty()) {
    // The dialog selects this printer as soon as the print server lists it.
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), printer.c_str());
    webkit_print_operation_set_print_settings(operation, settings.get());
  }
  auto* job = new PrintJob{answer, shared, std::nullopt};
  g_object_set_data_full(G_OBJECT(operation), "vellumark-print-job", job,
                         [](gpointer data) { delete static_cast<PrintJob*>(data); });
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(on_finished), job);
  state.printing = true;
  // Returns when the dialog closes; the print itself goes on afterwards, until "finished".
  const WebKitPrintOperationResponse response =
      webkit_print_operation_run_dialog(operation, window);
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    state.printing = false;
    job->end(PrintOutcome::cancelled);
    g_object_unref(operation);
  }
}

}  // namespace

WindowPrinting::WindowPrinting(Target target) : state_(std::make_shared<State>()) {
  state_->target = std::move(target);
}

WindowPrinting::~WindowPrinting() { shut_down(); }

void WindowPrinting::print_page(const std::string& printer, PrintedFn printed) {
  auto answer = std::make_shared<PrintAnswer>(std::move(printed));
  {
    std::lock_guard hold(state_->mutex);
    if (!state_->closed) {
      std::erase_if(state_->owed, [](const auto& owed) { return owed.expired(); });
      state_->owed.push_back(answer);
    }
  }
  std::weak_ptr<State> weak = state_;
  post_to_main_thread([weak, answer, printer] {
    auto state = weak.lock();
    if (!state) return;
    guarded(
        "the page's print", [&answer] { answer->give(fail("окно печати не открылось")); },
        [&] {
          {
            std::lock_guard hold(state->mutex);
            if (state->closed) return;
          }
          start_print(state, answer, printer);
        });
  });
  std::lock_guard hold(state_->mutex);
  if (state_->closed) answer->give(fail("окно программы закрыто — печатать нечего"));
}

void WindowPrinting::shut_down() {
  std::vector<std::weak_ptr<PrintAnswer>> owed;
  {
    std::lock_guard hold(state_->mutex);
    state_->closed = true;
    owed.swap(state_->owed);
  }
  for (const auto& weak : owed) {
    if (auto answer = weak.lock()) answer->give(fail("окно программы закрыто — печать прервана"));
  }
}

}  // namespace vellumark
