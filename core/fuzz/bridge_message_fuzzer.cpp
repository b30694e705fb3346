// Fuzz target: one message of the page, read as the bridge reads it and handed to the real
// dispatcher and command table over a fresh data folder. Whatever the page sends, the program
// must neither end nor freeze: every request is answered exactly once, in time, and an answer is
// one JSON value the page can read.
//
// Each input gets its own data folder, seeded with a small database (one client with a stage
// change behind it) and a clients folder, so that commands reach their real work instead of
// stopping at an empty folder. Dialogs, printers and the desktop are fakes; recognition finds no
// program. The input's folders lie at a new place each time, so a message names them by
// placeholders that are replaced before it is read: "@DATA@" for the data folder and
// "@CLIENTS@" for the clients folder.

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_commands.h"
#include "lib/bridge_message.h"
#include "lib/command_table.h"
#include "lib/dispatcher.h"
#include "lib/fake_pickers.h"
#include "lib/fake_printers.h"
#include "storage/file_ops.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"
#include "system/client_folders.h"
#include "system/fake_opener.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::TestApp;

// How long one request may take before it counts as frozen. Far above any command's real time
// on a fresh folder; libFuzzer's own -timeout catches slower drifts.
constexpr auto kAnswerLimit = std::chrono::seconds(60);

[[noreturn]] void stop(const std::string& why) {
  fprintf(stderr, "bridge_message_fuzzer: %s\n", why.c_str());
  abort();
}

// The services that stand in for the outside world, made afresh for every input: dialogs close
// without a choice, printers are a list in memory, the desktop opens whatever passed the checks,
// and no recognition program is found.
struct OutsideWorld {
  FakePickers pickers;
  FakePrinters printers;
  FakeOpener opener;
  OutsideWorld() { printers.printers = {{"Офис", true}, {"PDF", false}}; }

  void serve(AppContext& app) {
    app.pickers = &pickers;
    app.printers = &printers;
    app.opener = &opener;
    app.env = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    app.ocr.tesseract_locations.clear();
    app.ocr.system_tessdata_dirs.clear();
  }
};

// The database every input starts from, made once through the commands themselves.
class SeedDatabase {
 public:
  SeedDatabase() {
    CommandRunner runner(seed_.app);
    must(runner.call("create_client", {{"input", {{"id", "c1"}, {"stage", "new"}}}}));
    must(runner.call("upsert_client",
                     {{"input",
                       {{"id", "c1"},
                        {"stage", "new"},
                        {"profile", {{"name", "Иванов Иван"}, {"values", {{"phone", "+7"}}}}}}}}));
    must(runner.call("change_client_stage",
                     {{"input", {{"client_id", "c1"}, {"stage", "documents"}}}}));
  }
  fs::path file() const { return seed_.database(); }

 private:
  static void must(const Result<Json>& reply) {
    if (!reply) stop("the seed database could not be made: " + reply.error());
  }
  TestApp seed_;
};

fs::path clients_folder(const TestApp& t) { return t.temp.path() / "clients"; }

// A fresh data folder for one input: the seed database, and settings naming a clients folder.
void prepare_folder(const TestApp& t, const SeedDatabase& seed) {
  fs::path clients = clients_folder(t);
  if (!create_private_folders(t.data()) || !create_private_folders(clients)) {
    stop("cannot make the data folder");
  }
  if (auto copied = copy_file_private(seed.file(), t.database()); !copied) stop(copied.error());
  if (auto saved = save_settings(t.data(), {{std::string(kClientsFolderSetting), clients}});
      !saved) {
    stop(saved.error());
  }
}

// The message with its folder placeholders replaced by the input's folders.
std::string with_folders(std::string_view text, const TestApp& t) {
  const std::pair<std::string_view, std::string> places[] = {{"@DATA@", t.data().string()},
                                                             {"@CLIENTS@", clients_folder(t)}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [placeholder, folder] : places) {
      if (text.substr(i).starts_with(placeholder)) {
        out += folder;
        i += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// With VELLUMARK_FUZZ_SHOW set, every answer is written to the standard error stream, to see
// what an input reaches when it is replayed by hand.
const bool kShowAnswers = getenv("VELLUMARK_FUZZ_SHOW") != nullptr;

// What every answer must be: a reply that is one JSON value, or a rejection with a message.
void check_answer(const std::string& command, const Result<Reply>& answer) {
  if (kShowAnswers) {
    fprintf(stderr, "%s -> %s %s\n", command.c_str(), answer ? "reply" : "refused",
            answer ? answer->text().c_str() : answer.error().c_str());
  }
  if (answer) {
    if (!nlohmann::json::accept(answer->text())) {
      stop(command + " replied with text that is no JSON value: " + answer->text());
    }
  } else if (answer.error().empty()) {
    stop(command + " was refused without a message");
  }
}

}  // namespace
}  // namespace vellumark

using namespace vellumark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (auto unlisted = unlisted_commands(); !unlisted.empty()) {
    stop("commands missing from core/fuzz/fuzz_commands.cpp: " + unlisted);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SeedDatabase seed;

  TestApp t;
  // The bridge hands over the page's text as a C string: it ends at the first NUL byte.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text = with_folders(input.substr(0, input.find('\0')), t);
  Result<CommandRequest> request = read_bridge_message(text);
  if (!request) {
    if (request.error().empty()) stop("a refused message has no reason");
    return 0;
  }
  if (!fuzzed_command(request->name)) return -1;  // not kept in the corpus

  OutsideWorld world;
  world.serve(t.app);
  prepare_folder(t, seed);

  std::atomic<int> answers = 0;
  auto first = std::make_shared<std::promise<void>>();
  std::future<void> answered = first->get_future();
  const std::string name = request->name;
  {
    Dispatcher dispatcher(
        t.app, command_table(), [](std::function<void()> fn) { fn(); }, 2);
    dispatcher.handle_request(std::move(*request), [&answers, first, name](Result<Reply> answer) {
      check_answer(name, answer);
      if (answers.fetch_add(1) == 0) first->set_value();
    });
    if (answered.wait_for(kAnswerLimit) != std::future_status::ready) {
      stop(name + " was not answered within " + std::to_string(kAnswerLimit.count()) + " s");
    }
  }  // the dispatcher's queues drain here: a second answer would come before this point
  if (answers != 1) stop(name + " was answered " + std::to_string(answers) + " times");
  return 0;
}
