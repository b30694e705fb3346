// The kill test's driver: writes to a real data folder through the program's dispatcher and
// command table, step after step, until it is killed: clients, stages, settings, backups and
// restores, document imports (now and then a scanned statement that the machine's poppler and
// Tesseract recognise, which takes seconds), PDF forms and installer downloads from a loopback
// HTTPS server of its own (signed with the test build's key, which the program carries). Each step
// is announced on the standard output before its commands are sent ("will ...") and confirmed once
// they are answered
// ("did ..."); see kill_steps.h. A command that fails ends the driver with "fault ..." and code 3,
// since every step it takes should succeed.
//
// Usage: kill_driver <data folder> <folder of user-chosen backups> <first clock second>
//                    <prefix of new client ids> <random seed> <folder of the test certificates>
//                    <the scanned statement>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/fake_pickers.h"
#include "base/fake_clock.h"
#include "commands/command_runner.h"
#include "kill/kill_steps.h"
#include "net/test_signer.h"
#include "net/tls_test_server.h"
#include "storage/setting_keys.h"
#include "storage/storage_fixture.h"
#include "updater/fake_update_services.h"

namespace vellumark::kill_test {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 6> kStages = {"new",       "documents", "pack_ready",
                                                     "submitted", "approved",  "deal"};

// The settings keys set_setting takes: every key of the program's list but those only a dialog
// sets, so that a key added to the list is written here too.
const std::vector<std::string_view>& written_setting_keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> taken;
    for (std::string_view key : setting_key::all) {
      if (!setting_key::set_by_dialog_only(key)) taken.push_back(key);
    }
    return taken;
  }();
  return keys;
}

// Enough clients that upserts and stage changes spread over many pages of the database.
constexpr std::size_t kMostClients = 60;
// The largest profile notes: some profiles then spill onto overflow pages, and the write-ahead
// log grows quickly enough to be folded back while the test runs.
constexpr std::size_t kMostPadding = 24'000;
// The largest imported file and installer.
constexpr std::size_t kMostFileBytes = 3'000'000;
// The most rows of a form: a few pages.
constexpr std::size_t kMostFormRows = 120;

// Writes one whole line to the standard output at once, so a kill never leaves half of it
// unread without the test noticing (a line without its end is ignored).
void say(std::string_view word, const std::string& text) {
  std::string line = std::string(word) + " " + text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) std::exit(4);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

[[noreturn]] void fault(const std::string& what) {
  say("fault", what);
  std::exit(3);
}

class Driver {
 public:
  Driver(fs::path data, fs::path user, std::int64_t first_second, std::string prefix,
         std::uint64_t seed, const fs::path& certs, fs::path statement)
      : data_(std::move(data)),
        user_(std::move(user)),
        statement_(std::move(statement)),
        clock_(first_second),
        prefix_(std::move(prefix)),
        random_(seed),
        server_(certs, [this](const std::string& line) { return answer(line); }) {
    app_.app_data_dir = data_;
    app_.local_data_dir = data_.parent_path() / "state";
    app_.clock = &clock_;
    app_.pickers = &pickers_;
    app_.http.ca_bundle = certs / "ca.pem";
    app_.installer_starter = &starter_;
    // Recognition programs are found only for scans: an import of a picture is its copy and its
    // rows.
    app_.env = [this](std::string_view name) -> std::optional<std::string> {
      if (!scanning_ || name != "PATH") return std::nullopt;
      const char* path = std::getenv("PATH");
      return std::string(path ? path : "/usr/bin:/bin");
    };
    if (!signer_) fault("the test build's signing key cannot be read");
  }

  [[noreturn]] void run() {
    refresh_clients();
    for (;;) {
      clock_.advance(std::chrono::seconds(1));
      Step step = next_step();
      say("will", step_text(step));
      perform(step);
      say("did", step_text(step));
    }
  }

 private:
  Json call(const std::string& name, Json payload) {
    Result<Json> reply = runner_.call(name, std::move(payload));
    if (!reply) fault(name + ": " + reply.error().trail);
    return *reply;
  }

  // The clients the database holds now, as the page would load them.
  void refresh_clients() {
    clients_.clear();
    for (const Json& client : call("list_clients", Json::object())) {
      clients_.push_back(client.at("id").get<std::string>());
    }
  }

  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }
  std::string any_stage() { return std::string(kStages[below(kStages.size())]); }
  std::string any_client() { return clients_[below(clients_.size())]; }
  // Mostly a scan's size; one in eight is large, so that kills land inside long copies too.
  std::size_t file_size() { return below(8) == 0 ? below(kMostFileBytes) : below(100'000); }

  // The server's answer to "GET /{at}-{size}.run": that download step's installer.
  std::optional<std::string> answer(const std::string& line) {
    std::int64_t at = 0;
    std::size_t size = 0;
    if (std::sscanf(line.c_str(), "GET /%ld-%zu.run", &at, &size) != 2) {
      return test_support::http_response(404, "Not Found", "");
    }
    return test_support::http_response(200, "OK", installer_bytes(at, size));
  }
  std::string new_client() { return prefix_ + "-" + std::to_string(++made_); }

  // The copies a restore may take: every backup under its final name.
  std::vector<fs::path> backups() const {
    std::vector<fs::path> found;
    for (const fs::path& folder : {data_ / "backups", user_}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".db") found.push_back(entry.path());
      }
    }
    return found;
  }

  Step next_step() {
    Step step;
    step.at = clock_.now_unix_seconds();
    std::size_t roll = below(100);
    bool room = clients_.size() < kMostClients;
    if (clients_.empty() || (roll < 6 && room)) {
      step.kind = StepKind::create;
      step.client = new_client();
      step.stage = any_stage();
    } else if (roll < 30) {
      step.kind = StepKind::upsert;
      step.client = roll < 9 && room ? new_client() : any_client();
      step.stage = any_stage();
      step.revision = step.at;
      step.padding = below(4) == 0 ? below(kMostPadding) : below(200);
    } else if (roll < 44) {
      step.kind = StepKind::stage;
      step.client = any_client();
      step.stage = any_stage();
    } else if (roll < 54) {
      step.kind = StepKind::setting;
      step.key = written_setting_keys()[below(written_setting_keys().size())];
      step.value = "https://127.0.0.1/" + std::to_string(step.at);
    } else if (roll < 65) {
      step.kind = StepKind::backup;
      step.path = roll < 61 ? data_ / "backups" / ("vellumark-" + std::to_string(step.at) + ".db")
                            : user_ / ("копия-" + std::to_string(step.at) + ".db");
    } else if (roll < 73) {
      std::vector<fs::path> copies = backups();
      if (copies.empty()) return next_step();
      step.kind = StepKind::restore;
      step.path = copies[below(copies.size())];
    } else if (roll < 82) {
      step.kind = StepKind::import;
      step.client = any_client();
      step.padding = 1 + file_size();
    } else if (roll < 84) {
      step.kind = StepKind::scan;
      step.client = any_client();
    } else if (roll < 92) {
      step.kind = StepKind::form;
      step.client = any_client();
      step.padding = 1 + below(kMostFormRows);
    } else {
      step.kind = StepKind::download;
      step.padding = 1 + file_size();
    }
    return step;
  }

  // A one-time token for `path`, issued as the user's choice in `picker`'s dialog (the import
  // picker answers with the file's name and token).
  std::string picked(const std::string& picker, const fs::path& path) {
    pickers_.answer = PickedPath(path);
    Json reply = call(picker, Json::object());
    return reply.is_object() ? reply.at("token").get<std::string>() : reply.get<std::string>();
  }

  void perform(const Step& step) {
    scanning_ = step.kind == StepKind::scan;
    app_.ocr.tesseract_locations =
        scanning_ ? OcrSettings().tesseract_locations : std::vector<fs::path>();
    switch (step.kind) {
      case StepKind::create:
        call("create_client", {{"input", {{"id", step.client}, {"stage", step.stage}}}});
        clients_.push_back(step.client);
        return;
      case StepKind::upsert: {
        Json input = {{"id", step.client},
                      {"stage", step.stage},
                      {"profile", Json::parse(profile_text(step))}};
        call("upsert_client", {{"input", std::move(input)}});
        if (std::find(clients_.begin(), clients_.end(), step.client) == clients_.end()) {
          clients_.push_back(step.client);
        }
        return;
      }
      case StepKind::stage:
        call("change_client_stage",
             {{"input", {{"client_id", step.client}, {"stage", step.stage}}}});
        return;
      case StepKind::setting:
        call("set_setting", {{"key", step.key}, {"value", step.value}});
        return;
      case StepKind::backup: {
        Json target = nullptr;
        if (fs::path(step.path).parent_path() == user_) {
          target = picked("pick_backup_target", step.path);
        }
        Json written = call("backup_database", {{"targetToken", std::move(target)}});
        if (written != step.path) fault("backup written to " + dump_compact(written));
        return;
      }
      case StepKind::restore:
        call("restore_database",
             {{"input", {{"source_token", picked("pick_restore_file", step.path)}}}});
        refresh_clients();
        return;
      case StepKind::import:
      case StepKind::scan: {
        // The broker's file, written before the step is announced as the user's own.
        const fs::path scan = user_ / ("скан-" + document_file(step));
        if (step.kind == StepKind::scan) {
          fs::copy_file(statement_, scan, fs::copy_options::overwrite_existing);
        } else {
          test_support::write_file(scan, import_bytes(step.at, step.padding));
        }
        Json input = {{"client_id", step.client},
                      {"source_token", picked("pick_import_file", scan)},
                      {"document_id", document_id(step.at)}};
        call("import_and_ocr", {{"input", std::move(input)}});
        fs::remove(scan);
        return;
      }
      case StepKind::form: {
        Json rows = Json::array();
        for (std::size_t row = 0; row < step.padding; ++row) {
          rows.push_back({{"label", "Строка " + std::to_string(row)},
                          {"value", "Значение " + std::to_string(step.at)}});
        }
        Json input = {{"client_id", step.client},
                      {"bank_id", kFormBank},
                      {"bank_name", "Банк"},
                      {"form_note", std::to_string(step.at)},
                      {"sections", Json::array({{{"title", "Раздел"}, {"rows", rows}}})}};
        call("generate_client_pdf", {{"input", std::move(input)}});
        return;
      }
      case StepKind::download: {
        const std::string bytes = installer_bytes(step.at, step.padding);
        Json manifest = {{"version", installer_version(step.at)},
                         {"url", server_.origin() + "/" + std::to_string(step.at) + "-" +
                                     std::to_string(step.padding) + ".run"},
                         {"sha256", test_support::sha256_hex(bytes)},
                         {"signature", signer_->sign(bytes)}};
        call("download_update", {{"manifest", std::move(manifest)}});
        return;
      }
    }
  }

  fs::path data_;
  fs::path user_;
  fs::path statement_;     // the scanned statement a scan step imports
  bool scanning_ = false;  // a scan step is under way: recognition finds its programs
  FakeClock clock_;
  FakePickers pickers_;
  UpdateJournal journal_;
  FakeInstallerStarter starter_{journal_};  // an installer that is downloaded is never run
  std::optional<test_support::TestSigner> signer_ = test_support::TestSigner::of_test_build();
  AppContext app_;
  test_support::CommandRunner runner_{app_};
  std::string prefix_;
  std::mt19937_64 random_;
  test_support::TlsTestServer server_;
  std::vector<std::string> clients_;  // the ids the database holds
  unsigned made_ = 0;                 // new ids made so far
};

}  // namespace
}  // namespace vellumark::kill_test

int main(int argc, char** argv) {
  using namespace vellumark::kill_test;
  if (argc != 8) {
    fprintf(stderr,
            "usage: %s <data> <user folder> <first second> <id prefix> <seed> <certs> "
            "<statement>\n",
            argv[0]);
    return 2;
  }
  std::int64_t first_second = std::strtoll(argv[3], nullptr, 10);
  std::uint64_t seed = std::strtoull(argv[5], nullptr, 10);
  Driver driver(argv[1], argv[2], first_second, argv[4], seed, argv[6], argv[7]);
  driver.run();
}
