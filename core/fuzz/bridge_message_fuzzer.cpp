// Fuzz target: one message of the page, read as the bridge reads it and handed to the real
// dispatcher and command table over a fresh data folder. Whatever the page sends, the program
// must neither end nor freeze: every request is answered exactly once, in time, and an answer is
// one JSON value the page can read, with none of the marks a trail keeps for the log.
//
// Each input gets its own data folder, seeded with a small database (one client with a stage
// change behind it) and a clients folder (with a client's folder of a few thousand scans when
// the message names it), so that commands reach their real work instead of stopping at an empty
// folder. Dialogs, printers and the desktop are fakes; recognition finds no
// program. The input's folders lie at a new place each time and a token comes only from a
// dialog or a drop, so a message names them by placeholders (see with_placeholders).

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/fake_page_printing.h"
#include "app/fake_pickers.h"
#include "app/folder_grants.h"
#include "base/text.h"
#include "commands/command_runner.h"
#include "commands/command_table.h"
#include "desktop/fake_opener.h"
#include "desktop/fake_printers.h"
#include "dispatch/bridge_message.h"
#include "dispatch/dispatcher.h"
#include "dispatch/file_tokens.h"
#include "documents/client_folders.h"
#include "files/file_ops.h"
#include "fuzz_commands.h"
#include "storage/database_checks.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::TestApp;

// How long one request may take before it counts as frozen. No command runs an outside program
// here (dialogs, printers and the desktop are fakes, and no recognition program is found), so
// most answer in milliseconds; the listing of the seeded client's 3,000 scans takes about 3 s
// with the sanitizers and went past 5 s on a machine busy with builds and the kill test. Half a
// minute leaves room for such a machine and still catches a request that waits on something or
// loops over what piles up across requests (as file tokens once did). Below libFuzzer's own
// -timeout (run-fuzzers), so a freeze is reported with the command's name.
constexpr auto kAnswerLimit = std::chrono::seconds(30);

// The client's folder of the seeded clients folder, and how many scans it holds.
constexpr std::string_view kSeedClientFolder = "Петрова А.С.";
constexpr int kSeedScans = 3000;

[[noreturn]] void stop(const std::string& why) {
  fprintf(stderr, "bridge_message_fuzzer: %s\n", why.c_str());
  abort();
}

// The services that stand in for the outside world, made afresh for every input: dialogs close
// without a choice, printers are a list in memory, a print of the page ends as printed, the
// desktop opens whatever passed the checks, no folder is chosen for the export, and no
// recognition program is found.
struct OutsideWorld {
  FakePickers pickers;
  FakePrinters printers;
  FakePagePrinting page_printing;
  FakeOpener opener;
  FolderGrants folder_grants;
  OutsideWorld() { printers.printers = {{"Офис", true}, {"PDF", false}}; }

  void serve(AppContext& app) {
    app.pickers = &pickers;
    app.printers = &printers;
    app.page_printing = &page_printing;
    app.folder_grants = &folder_grants;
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
    if (!reply) stop("the seed database could not be made: " + reply.error().trail);
  }
  TestApp seed_;
};

fs::path clients_folder(const TestApp& t) { return t.temp.path() / "clients"; }

// Fills the clients folder with one client's folder of kSeedScans files, as a broker's scans
// pile up: pictures and PDFs of mixed case among a few files no listing takes.
void seed_clients_folder(const TestApp& t) {
  const fs::path client = clients_folder(t) / kSeedClientFolder;
  if (!create_private_folders(client)) stop("cannot make the seed client's folder");
  constexpr std::string_view kinds[] = {"pdf", "jpg", "PNG", "tiff", "txt"};
  for (int i = 0; i < kSeedScans; ++i) {
    const std::string name = "скан " + std::to_string(i) + "." + std::string(kinds[i % 5]);
    FILE* file = fopen((client / name).c_str(), "w");
    if (file == nullptr || fclose(file) != 0) stop("cannot make a seed scan");
  }
}

// A fresh data folder for one input: the seed database, and settings naming a clients folder.
void prepare_folder(const TestApp& t, const SeedDatabase& seed) {
  fs::path clients = clients_folder(t);
  if (!create_private_folders(t.data()) || !create_private_folders(clients)) {
    stop("cannot make the data folder");
  }
  if (auto copied = copy_file_private(seed.file(), t.database()); !copied)
    stop(copied.error().trail);
  if (auto saved = save_settings(t.data(), {{std::string(setting_key::clients_folder), clients}});
      !saved) {
    stop(saved.error().trail);
  }
}

// The message with its placeholders replaced: "@DATA@" and "@CLIENTS@" by the input's folders,
// "@IMPORT_TOKEN@", "@BACKUP_TOKEN@" and "@RESTORE_TOKEN@" by one-time tokens, as a dialog or a
// drop would issue them, for a small scan, a file to back up into and a copy of the seed
// database, and "@EXPORT_FOLDER@" by the id of a folder granted for the export, as the folder
// dialog grants one. Each is made once per input, and only when the message names it.
std::string with_placeholders(std::string_view text, const TestApp& t, const SeedDatabase& seed) {
  const fs::path scratch = t.temp.path();
  const Clock& clock = *t.app.clock;
  struct Place {
    std::string_view placeholder;
    std::function<std::string()> make;
    std::optional<std::string> made = std::nullopt;
  };
  Place places[] = {
      {"@DATA@", [&] { return t.data().string(); }},
      {"@CLIENTS@",
       [&] {
         seed_clients_folder(t);
         return clients_folder(t).string();
       }},
      {"@IMPORT_TOKEN@",
       [&] {
         fs::path scan = scratch / "скан.png";
         test_support::write_file(scan, "\x89PNG\r\n\x1a\n not a real image");
         return issue_token(TokenKind::import_file, scan, clock);
       }},
      {"@BACKUP_TOKEN@",
       [&] { return issue_token(TokenKind::backup, scratch / "выбор" / "копия.db", clock); }},
      {"@EXPORT_FOLDER@",
       [&] {
         fs::path folder = scratch / "выгрузка";
         if (!create_private_folders(folder)) stop("cannot make the export folder");
         return t.app.folder_grants->grant(folder);
       }},
      {"@RESTORE_TOKEN@",
       [&] {
         fs::path copy = scratch / "копия-старая.db";
         if (auto copied = copy_file_private(seed.file(), copy); !copied)
           stop(copied.error().trail);
         return issue_token(TokenKind::restore, copy, clock);
       }},
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Place* found = nullptr;
    for (Place& place : places) {
      if (text.substr(i).starts_with(place.placeholder)) found = &place;
    }
    if (found == nullptr) {
      out += text[i++];
      continue;
    }
    if (!found->made) found->made = found->make();
    out += *found->made;
    i += found->placeholder.size();
  }
  return out;
}

// With VELLUMARK_FUZZ_SHOW set, every answer is written to the standard error stream, to see
// what an input reaches when it is replayed by hand.
const bool kShowAnswers = getenv("VELLUMARK_FUZZ_SHOW") != nullptr;

// Whether `text` holds one of the marks a trail puts around a private name (base/log_names.h),
// as a byte or as a JSON escape.
bool holds_name_mark(std::string_view text) {
  const std::string lower = ascii_lower(text);
  return text.find_first_of("\x0E\x0F") != std::string_view::npos ||
         lower.find("\\u000e") != std::string::npos || lower.find("\\u000f") != std::string::npos;
}

// What every answer must be: a reply that is one JSON value, or a rejection with a message; and
// neither carries the marks of the log's private names unless the page sent them itself.
void check_answer(const std::string& command, const Result<Reply>& answer, bool page_sent_marks) {
  const std::string text = answer ? std::string(answer->text()) : answer.error().text;
  if (kShowAnswers) {
    fprintf(stderr, "%s -> %s %s\n", command.c_str(), answer ? "reply" : "refused", text.c_str());
  }
  if (!page_sent_marks && holds_name_mark(text)) {
    stop(command + " told the page a mark meant for the log: " + text);
  }
  if (answer) {
    if (!nlohmann::json::accept(answer->text())) {
      stop(command + " replied with text that is no JSON value: " + std::string(answer->text()));
    }
  } else if (answer.error().text.empty()) {
    stop(command + " was refused without a message");
  }
}

// Runs one message over a folder of its own, removed again before this returns. Returns false
// when the message is of no interest (a command left out of the fuzzing).
bool run_message(std::string_view input, const SeedDatabase& seed) {
  // One clock for all inputs, a quarter of an hour further for each: the tokens an input was
  // given and did not use have expired by the next one, and go when it is given its own.
  static FakeClock clock;
  clock.advance(std::chrono::seconds(1000));
  TestApp t;
  t.app.clock = &clock;
  OutsideWorld world;
  world.serve(t.app);
  // The bridge hands over the page's text as a C string: it ends at the first NUL byte.
  std::string text = with_placeholders(input.substr(0, input.find('\0')), t, seed);
  Result<CommandRequest> request = read_bridge_message(text);
  if (!request) {
    if (request.error().text.empty()) stop("a refused message has no reason");
    return true;
  }
  if (!fuzzed_command(request->name)) return false;

  prepare_folder(t, seed);

  std::atomic<int> answers = 0;
  auto first = std::make_shared<std::promise<void>>();
  std::future<void> answered = first->get_future();
  const std::string name = request->name;
  const bool page_sent_marks = holds_name_mark(text);
  {
    Dispatcher dispatcher(
        t.app, command_table(), [](std::function<void()> fn) { fn(); }, 2);
    dispatcher.handle_request(std::move(*request),
                              [&answers, first, name, page_sent_marks](Result<Reply> answer) {
                                check_answer(name, answer, page_sent_marks);
                                if (answers.fetch_add(1) == 0) first->set_value();
                              });
    if (answered.wait_for(kAnswerLimit) != std::future_status::ready) {
      stop(name + " was not answered within " + std::to_string(kAnswerLimit.count()) + " s");
    }
  }  // the dispatcher's queues drain here: a second answer would come before this point
  if (answers != 1) stop(name + " was answered " + std::to_string(answers) + " times");
  if (auto sound = check_database_file(t.database()); !sound) {
    stop(name + " left the database unsound: " + sound.error().trail);
  }
  return true;
}

// The names in the temporary folder, where every input's folder is made and removed again.
std::set<std::string> temporary_entries() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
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
  static const std::set<std::string> before = temporary_entries();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!run_message(input, seed)) return -1;  // not kept in the corpus
  // Whatever a command writes stays inside the input's folders, which are gone now.
  if (std::set<std::string> after = temporary_entries(); after != before) {
    for (const std::string& name : after) {
      if (!before.contains(name)) stop("a command wrote outside its folders: " + name);
    }
  }
  return 0;
}
