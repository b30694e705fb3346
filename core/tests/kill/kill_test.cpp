// The kill test: runs the driver (kill_driver.cpp) on one real data folder again and again and
// ends it with SIGKILL at random moments: at a random time, or just after it announced a step of
// a chosen kind, so that kills land inside backups, restores, settings writes, imports, forms and
// installer downloads too; every tenth trial waits for a scanned statement's page images to
// appear and kills the driver while poppler and Tesseract work on them. After each kill it checks
// what a broker would find at the next start:
//   - every file under a final name is whole: the database passes `PRAGMA integrity_check`,
//     every backup and safety copy is a sound database holding what it was taken of,
//     settings.json reads as settings, every imported document's copy holds the file's bytes,
//     every form is a whole PDF and every installer the bytes that were signed;
//   - the database and the settings hold every write answered before the kill, and nothing else
//     but, at most, the one step that was under way;
//   - after the program's next opening of its storage, no temporary file is left, in the data
//     folder, its backups, its document and form folders, its scratch folder (page images
//     included) or the updates folder, and the document store holds no copy that no record
//     names (the record of an import that never finished goes with its copy);
//   - no recogniser (Tesseract, pdftoppm) the driver started outlived it: the test takes in the
//     driver's orphans (a child subreaper) and finds each one killed with the driver;
//   - no page image lies outside the data folder: every trial begins with a link in place of the
//     scratch folder, to a folder beside the data folder, which must stay empty.
// The data folder carries over from trial to trial, like a broker's folder across crashes.
//
// Usage: kill_test [--trials N] [--seed S]. Ends with 0 when every trial held, 1 otherwise
// (the data folder is then kept for a look); prints one line per fault and a summary.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "base/process.h"
#include "files/scratch_folder.h"
#include "json/json.h"
#include "kill/kill_steps.h"
#include "net/test_signer.h"
#include "net/tls_test_server.h"
#include "ocr/ocr_tools.h"
#include "ocr/scan_fixtures.h"
#include "storage/database.h"
#include "storage/database_checks.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

extern char** environ;

namespace vellumark::kill_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One client as the checks compare it.
struct Row {
  std::string stage;
  std::int64_t revision = -1;  // the profile's "rev"; -1 for the empty profile of a new client
  std::size_t padding = 0;     // the length of the profile's notes
  bool operator==(const Row&) const = default;
};

// One imported document as the checks compare it.
struct Doc {
  std::string client;
  std::string file;  // the copy's name in the client's folder
  std::string hash;  // the SHA-256 of the imported bytes
  bool operator==(const Doc&) const = default;
};

// What a database holds, as far as the driver's steps can change it.
struct Content {
  std::map<std::string, Row> clients;
  std::int64_t audit_events = 0;         // one per stage change, written with it
  std::map<std::string, Doc> documents;  // by document id
  bool operator==(const Content&) const = default;
};

using Settings = SettingsMap;

// Everything the acknowledged steps have made: the live database, the settings, the content of
// every copy under its final name, the forms written and the installers downloaded.
struct World {
  Content live;
  Settings settings;
  std::map<fs::path, Content> copies;
  std::set<fs::path> forms;
  std::map<fs::path, std::string> installers;  // the SHA-256 of the bytes each one must hold
};

// The folders beside the data folder: the local-data folder and its updates.
fs::path state_of(const fs::path& data) { return data.parent_path() / "state"; }
fs::path updates_of(const fs::path& data) { return state_of(data) / "updates"; }

fs::path form_path(const fs::path& data, const std::string& client) {
  return data / "outputs" / client / ("blank-" + std::string(kFormBank) + ".pdf");
}

fs::path document_path(const fs::path& data, const Doc& doc) {
  return data / "documents" / doc.client / doc.file;
}

// The scratch folder, where recognition keeps its page images.
fs::path scratch_of(const fs::path& data) { return data / "scratch"; }

// True when a page image lies in a recognition's folder in the scratch folder.
bool page_images_in(const fs::path& scratch) {
  std::error_code error;
  for (const auto& run : fs::directory_iterator(scratch, error)) {
    for (const auto& file : fs::directory_iterator(run.path(), error)) {
      if (file.path().extension() == ".png") return true;
    }
  }
  return false;
}

// Applies one step as the program should; `data` is the data folder and `statement` the SHA-256
// of the scanned statement. Fails only for a restore from a copy that no answered step made.
Result<void> apply(World& world, const Step& step, const fs::path& data,
                   const std::string& statement) {
  switch (step.kind) {
    case StepKind::create:
      world.live.clients[step.client] = {step.stage, -1, 0};
      return {};
    case StepKind::upsert:
      world.live.clients[step.client] = {step.stage, step.revision, step.padding};
      return {};
    case StepKind::stage:
      world.live.clients[step.client].stage = step.stage;
      ++world.live.audit_events;
      return {};
    case StepKind::setting:
      world.settings[step.key] = step.value;
      return {};
    case StepKind::backup:
      world.copies[step.path] = world.live;
      return {};
    case StepKind::restore: {
      auto source = world.copies.find(step.path);
      if (source == world.copies.end()) return fail("restored from an unknown copy " + step.path);
      Content restored = source->second;
      world.copies[data / safety_copy_name(step.at)] = world.live;
      world.live = std::move(restored);
      return {};
    }
    case StepKind::import:
      world.live.documents[document_id(step.at)] = {
          step.client, document_file(step),
          test_support::sha256_hex(import_bytes(step.at, step.padding))};
      return {};
    case StepKind::scan:
      world.live.documents[document_id(step.at)] = {step.client, document_file(step), statement};
      return {};
    case StepKind::form:
      world.forms.insert(form_path(data, step.client));
      return {};
    case StepKind::download:
      world.installers[updates_of(data) /
                       ("vellumark-" + installer_version(step.at) + "-setup.run")] =
          test_support::sha256_hex(installer_bytes(step.at, step.padding));
      return {};
  }
  return {};
}

// The driver's output, as far as it came before the kill.
struct Transcript {
  std::vector<Step> done;                      // acknowledged, in order
  std::optional<Step> under_way;               // announced and not acknowledged
  std::optional<std::string> fault;            // the driver's own failure
  bool ended_by_itself = false;                // it exited before the kill
  unsigned programs_ended = 0;                 // programs of the driver killed with it
  std::vector<std::string> programs_outlived;  // names of those that ran on after it
};

// A process whose parent is this test: a program the killed driver left, taken in.
struct Orphan {
  pid_t pid = 0;
  std::string name;
};

// The processes whose parent is this one, from /proc.
std::vector<Orphan> own_orphans() {
  std::vector<Orphan> found;
  const pid_t self = ::getpid();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) {
      continue;
    }
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    if (!(rest >> state >> parent) || parent != self) continue;
    found.push_back({std::stoi(pid), line.substr(open + 1, close - open - 1)});
  }
  return found;
}

// The name a process of the driver bears until it starts a program: the driver's file name, as
// the kernel keeps it (its first 15 bytes).
std::string driver_process_name() {
  return fs::path(KILL_DRIVER_PATH).filename().string().substr(0, 15);
}

// Collects the programs the killed driver left: one killed with it (SIGKILL, sent by the kernel
// as the driver ended, before it could be collected), or one that ended by itself, is fine; one
// still running gets SIGTERM now and counts as having outlived it when that ends it. A fork that
// had not started its program yet still bears the driver's name: it never starts one (the kernel
// kills it as its parent ends, or it finds its parent gone and ends by itself as one that never
// started), so it is waited for, not signalled, and counts as no program; only another end of it is
// a fault.
void collect_orphans(Transcript& transcript) {
  for (const Orphan& orphan : own_orphans()) {
    const bool unstarted = orphan.name == driver_process_name();
    if (!unstarted) ::kill(orphan.pid, SIGTERM);
    int status = 0;
    if (::waitpid(orphan.pid, &status, 0) != orphan.pid) continue;
    const bool killed_with_driver = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (unstarted) {
      const bool stopped_itself = WIFEXITED(status) && WEXITSTATUS(status) == kChildNeverStarted;
      if (!killed_with_driver && !stopped_itself) {
        transcript.programs_outlived.push_back(orphan.name);
      }
    } else if (killed_with_driver) {
      ++transcript.programs_ended;
    } else if (!WIFEXITED(status)) {
      // An exit of its own is a program that was already ending as the driver was killed: one
      // still running then had the kernel's SIGKILL pending and could not have exited, and one
      // that ran on ends by the SIGTERM above. Found not yet a zombie, it was still inside its
      // exit when /proc was read.
      transcript.programs_outlived.push_back(orphan.name);
    }
  }
}

// Reads the lines of the driver's output that are complete.
void read_lines(std::string& buffer, Transcript& transcript, std::vector<std::string>& faults) {
  std::size_t end;
  while ((end = buffer.find('\n')) != std::string::npos) {
    std::string line = buffer.substr(0, end);
    buffer.erase(0, end + 1);
    std::string_view word = std::string_view(line).substr(0, line.find(' '));
    std::string_view rest =
        line.size() > word.size() ? std::string_view(line).substr(word.size() + 1) : "";
    if (word == "fault") {
      transcript.fault = std::string(rest);
      continue;
    }
    std::optional<Step> step = parse_step(rest);
    if (!step || (word != "will" && word != "did")) {
      faults.push_back("the driver wrote an unknown line: " + line);
      continue;
    }
    if (word == "will") {
      transcript.under_way = step;
    } else if (transcript.under_way && step_text(*transcript.under_way) == step_text(*step)) {
      transcript.done.push_back(*step);
      transcript.under_way.reset();
    } else {
      faults.push_back("the driver confirmed a step it did not announce: " + line);
    }
  }
}

// Reads what a database file holds. Opens it without any schema steps.
Result<Content> read_content(const fs::path& path) {
  auto db = Connection::open(path);
  if (!db) return fail(db.error());
  Content content;
  auto rows = db->prepare("SELECT id, stage, profile_json FROM clients");
  if (!rows) return fail(rows.error());
  for (;;) {
    auto more = rows->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    Row row;
    row.stage = rows->column_text(1).value_or("?");
    Json profile = Json::parse(rows->column_text(2).value_or(""), nullptr, false);
    if (profile.is_object() && profile.contains("rev")) {
      row.revision = profile["rev"].get<std::int64_t>();
      row.padding = profile["notes"].get<std::string>().size();
    } else if (!profile.is_object() || !profile.empty()) {
      row.revision = -2;  // a profile no step wrote
    }
    content.clients[rows->column_text(0).value_or("?")] = row;
  }
  auto audits = db->query_int("SELECT count(*) FROM audit_events");
  if (!audits) return fail(audits.error());
  content.audit_events = *audits;
  auto documents = db->prepare("SELECT id, client_id, file_path, file_hash FROM documents");
  if (!documents) return fail(documents.error());
  for (;;) {
    auto more = documents->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    content.documents[documents->column_text(0).value_or("?")] = {
        documents->column_text(1).value_or("?"),
        fs::path(documents->column_text(2).value_or("?")).filename().string(),
        documents->column_text(3).value_or("?")};
  }
  return content;
}

// What differs between two contents, briefly.
std::string difference(const Content& found, const Content& expected) {
  for (const auto& [id, row] : expected.clients) {
    auto there = found.clients.find(id);
    if (there == found.clients.end()) return "client " + id + " is missing";
    if (!(there->second == row)) {
      return "client " + id + " holds stage " + there->second.stage + " revision " +
             std::to_string(there->second.revision) + " instead of " + row.stage + " " +
             std::to_string(row.revision);
    }
  }
  for (const auto& [id, row] : found.clients) {
    if (!expected.clients.contains(id)) return "client " + id + " should not be there";
  }
  for (const auto& [id, doc] : expected.documents) {
    auto there = found.documents.find(id);
    if (there == found.documents.end()) return "document " + id + " is missing";
    if (!(there->second == doc)) return "document " + id + " differs";
  }
  for (const auto& [id, doc] : found.documents) {
    if (!expected.documents.contains(id)) return "document " + id + " should not be there";
  }
  return std::to_string(found.audit_events) + " audit events instead of " +
         std::to_string(expected.audit_events);
}

// The settings file as the program would read it; nullopt when it is not a settings file.
std::optional<Settings> read_settings_file(const fs::path& path) {
  if (!fs::exists(path)) return Settings{};
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return read_settings_text(text);
}

// The names a data folder may hold between runs of the program.
bool final_data_name(const std::string& name) {
  static const std::regex allowed(
      R"(vellumark\.db|vellumark\.db-wal|vellumark\.db-shm|settings\.json|backups|documents|outputs|scratch|scratch-link|vellumark-pre-restore-\d+(-\d+)?\.db)");
  return std::regex_match(name, allowed);
}
bool final_backup_name(const std::string& name) {
  static const std::regex allowed(R"(vellumark-\d+\.db)");
  return std::regex_match(name, allowed);
}
bool final_document_name(const std::string& name) {
  static const std::regex allowed(R"(k\d+\.(png|pdf|preview\.png))");
  return std::regex_match(name, allowed);
}
// Nothing in the scratch folder outlives the next opening.
bool final_scratch_name(const std::string&) { return false; }
bool final_form_name(const std::string& name) {
  return name == "blank-" + std::string(kFormBank) + ".pdf";
}
bool final_installer_name(const std::string& name) {
  static const std::regex allowed(R"(vellumark-9\.\d+-setup\.run)");
  return std::regex_match(name, allowed);
}

// The entries of `folder` that `is_final` does not accept, by full path.
std::vector<fs::path> strays_in(const fs::path& folder, bool (*is_final)(const std::string&)) {
  std::vector<fs::path> strays;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!is_final(entry.path().filename().string())) strays.push_back(entry.path());
  }
  return strays;
}

// The same in every folder directly inside `folder` (one per client).
std::vector<fs::path> strays_below(const fs::path& folder, bool (*is_final)(const std::string&)) {
  std::vector<fs::path> strays;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::vector<fs::path> found = strays_in(entry.path(), is_final);
    strays.insert(strays.end(), found.begin(), found.end());
  }
  return strays;
}

// Every temporary file the program's writers may leave in the folders of `data`.
std::vector<fs::path> all_strays(const fs::path& data) {
  std::vector<fs::path> strays = strays_in(data, final_data_name);
  for (const std::vector<fs::path>& more : {strays_in(data / "backups", final_backup_name),
                                            strays_below(data / "documents", final_document_name),
                                            strays_in(scratch_of(data), final_scratch_name),
                                            strays_below(data / "outputs", final_form_name),
                                            strays_in(updates_of(data), final_installer_name)}) {
    strays.insert(strays.end(), more.begin(), more.end());
  }
  return strays;
}

// The SHA-256 of a file's bytes; empty when it cannot be read.
std::string file_sha256(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return "";
  return test_support::sha256_hex(test_support::read_file(path));
}

// A whole PDF file: its header at the start and its end-of-file mark at the end.
bool whole_pdf(const fs::path& path) {
  std::string bytes = test_support::read_file(path);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  return bytes.starts_with("%PDF-") && bytes.ends_with("%%EOF");
}

struct Tally {
  unsigned trials = 0;
  std::map<std::string, unsigned> kills_during;  // by the kind of step under way ("idle")
  unsigned acknowledged = 0;                     // steps answered before the kills
  unsigned lost = 0;                             // answered writes missing after a kill
  unsigned leftovers_before_open = 0;            // temporary files found before the next open
  unsigned leftovers_after_open = 0;             // ... and after it (must stay 0)
  unsigned unnamed_copies = 0;        // document copies no record names after it (must stay 0)
  unsigned unfinished_imports = 0;    // documents still "pending" after it (must stay 0)
  unsigned kills_in_recognition = 0;  // kills while a scan's page images were being read
  unsigned programs_ended = 0;        // recognisers killed with the driver
  unsigned programs_outlived = 0;     // recognisers that ran on after it (must stay 0)
  unsigned pages_outside = 0;         // files behind the link at the scratch folder (must stay 0)
  unsigned user_parts = 0;  // ".part" files beside user-chosen targets (outside the data folder)
  unsigned copies_checked = 0;
  unsigned files_checked = 0;  // document copies, forms and installers
};

class KillTest {
 public:
  KillTest(fs::path root, std::uint64_t seed) : root_(std::move(root)), random_(seed) {
    fs::create_directories(data());
    fs::create_directories(outside());
    fs::create_directories(user());
    fs::create_directories(certs());
    test_support::make_test_certificates(certs());
    test_support::write_scanned_pdf(statement(), test_support::income_statement_pages());
    statement_sha256_ = file_sha256(statement());
  }

  fs::path data() const { return root_ / "data"; }
  // Where the link planted in place of the scratch folder points: beside the data folder.
  fs::path outside() const { return root_ / "outside"; }
  fs::path user() const { return root_ / "user"; }
  fs::path certs() const { return root_ / "certs"; }
  // The client's two-page income statement as a scan: pictures only, no text layer.
  fs::path statement() const { return root_ / "statement.pdf"; }
  const Tally& tally() const { return tally_; }
  const std::vector<std::string>& faults() const { return faults_; }

  // One run of the driver, its kill and the checks. False once a check failed.
  bool trial(unsigned number) {
    ++tally_.trials;
    plant_scratch_link();
    Transcript transcript = run_and_kill(number);
    tally_.programs_ended += transcript.programs_ended;
    for (const std::string& name : transcript.programs_outlived) {
      ++tally_.programs_outlived;
      failed(name + " ran on after the driver was killed");
    }
    if (transcript.fault) return failed("the driver failed: " + *transcript.fault);
    if (transcript.ended_by_itself) return failed("the driver ended before the kill");
    tally_.acknowledged += static_cast<unsigned>(transcript.done.size());
    ++tally_.kills_during[transcript.under_way ? std::string(kind_text(transcript.under_way->kind))
                                               : "idle"];

    World acknowledged = world_;
    for (const Step& step : transcript.done) {
      if (auto applied = apply(acknowledged, step, data(), statement_sha256_); !applied)
        return failed(applied.error().trail);
      next_second_ = step.at + 1;
    }
    World with_step = acknowledged;
    if (transcript.under_way) {
      if (auto applied = apply(with_step, *transcript.under_way, data(), statement_sha256_);
          !applied) {
        return failed(applied.error().trail);
      }
      next_second_ = transcript.under_way->at + 1;
    }
    return check(acknowledged, with_step, transcript);
  }

 private:
  // A link in place of the scratch folder, to a folder outside the data folder: the program sets
  // it aside and makes a real folder, so nothing may ever land behind it. The link the program
  // set aside in the last trial goes first, as a broker may clear it.
  void plant_scratch_link() {
    const fs::path scratch = scratch_of(data());
    std::error_code error;
    fs::remove(data() / kSetAsideScratchLink, error);
    if (fs::is_symlink(scratch, error)) return;
    fs::remove_all(scratch, error);  // cleared by the last check's opening
    fs::create_directory_symlink(outside(), scratch);
  }

  bool failed(std::string what) {
    faults_.push_back("trial " + std::to_string(tally_.trials) + ": " + std::move(what));
    return false;
  }

  Transcript run_and_kill(unsigned number) {
    std::string first = std::to_string(next_second_);
    std::string prefix = "t" + std::to_string(number);
    std::string seed = std::to_string(random_());
    std::string data_arg = data().string(), user_arg = user().string();
    std::string certs_arg = certs().string(), statement_arg = statement().string();
    const char* argv[] = {KILL_DRIVER_PATH,  data_arg.c_str(),      user_arg.c_str(),
                          first.c_str(),     prefix.c_str(),        seed.c_str(),
                          certs_arg.c_str(), statement_arg.c_str(), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, KILL_DRIVER_PATH, &actions, nullptr,
                              const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + std::string(KILL_DRIVER_PATH));

    // Half of the kills come at a random moment of the run, the others just after the driver
    // announced a step of a chosen kind (the moments inside a write are short and rare). Every
    // tenth trial waits for a scan's page images and kills the driver while they are read.
    const StepKind aims[] = {StepKind::upsert, StepKind::stage,    StepKind::setting,
                             StepKind::backup, StepKind::restore,  StepKind::import,
                             StepKind::form,   StepKind::download, StepKind::scan};
    const bool in_recognition = number % 10 == 0;
    std::optional<std::string> aim;
    if (in_recognition) {
      aim = "will " + std::string(kind_text(StepKind::scan)) + " ";
    } else if (std::uniform_int_distribution<int>(0, 1)(random_) == 1) {
      StepKind kind =
          aims[std::uniform_int_distribution<std::size_t>(0, std::size(aims) - 1)(random_)];
      aim = "will " + std::string(kind_text(kind)) + " ";
    }
    Clock::time_point start = Clock::now();
    Clock::time_point kill_at =
        in_recognition ? start + kRecognitionPatience
        : aim          ? start + milliseconds(3000)
                       : start + milliseconds(std::uniform_int_distribution<int>(0, 400)(random_));

    Transcript transcript;
    std::string buffer;
    bool open = true;
    bool awaiting_pages = false;  // a scan was announced; its page images are looked for
    while (open && Clock::now() < kill_at) {
      auto left = std::chrono::duration_cast<milliseconds>(kill_at - Clock::now()).count();
      // While page images are awaited the folder is looked at every few milliseconds.
      if (awaiting_pages) left = std::min<long long>(left, 4);
      pollfd wait{out[0], POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0) + 1)) > 0) {
        std::size_t seen = buffer.size();
        open = read_some(out[0], buffer);
        if (aim &&
            buffer.find(*aim, seen > aim->size() ? seen - aim->size() : 0) != std::string::npos) {
          if (in_recognition) {
            awaiting_pages = true;
          } else {
            kill_at = std::min(kill_at, Clock::now() + std::chrono::microseconds(
                                                           std::uniform_int_distribution<int>(
                                                               0, 15'000)(random_)));
          }
          aim.reset();
        }
      }
      if (awaiting_pages && page_images_in(scratch_of(data()))) {
        kill_at = Clock::now() + milliseconds(std::uniform_int_distribution<int>(0, 300)(random_));
        awaiting_pages = false;
      }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    transcript.ended_by_itself = !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    collect_orphans(transcript);
    while (read_some(out[0], buffer)) {
    }
    ::close(out[0]);
    read_lines(buffer, transcript, faults_);
    return transcript;
  }

  // Appends what the pipe holds; false at its end.
  static bool read_some(int fd, std::string& buffer) {
    char chunk[4096];
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  bool check(const World& acknowledged, const World& with_step, const Transcript& transcript) {
    const fs::path database = data() / "vellumark.db";
    const std::optional<Step>& step = transcript.under_way;
    bool ok = true;

    // Temporary files a kill may leave before the next opening; counted, checked again after.
    tally_.leftovers_before_open += static_cast<unsigned>(all_strays(data()).size());
    if (step && step->kind == StepKind::scan && page_images_in(scratch_of(data()))) {
      ++tally_.kills_in_recognition;
    }

    // Nothing behind the link that stood in place of the scratch folder.
    std::error_code listing;
    for (const auto& entry : fs::recursive_directory_iterator(outside(), listing)) {
      ++tally_.pages_outside;
      ok = failed(entry.path().string() + " was written outside the data folder");
    }
    for (const auto& entry : fs::directory_iterator(outside(), listing)) fs::remove_all(entry);

    // The settings read, and hold the acknowledged values or those of the step under way.
    std::optional<Settings> settings = read_settings_file(data() / "settings.json");
    if (!settings) {
      ok = failed("settings.json does not read as settings");
    } else if (*settings != acknowledged.settings && *settings != with_step.settings) {
      ++tally_.lost;
      ok = failed("settings.json lost an answered value");
    }

    // Every copy under its final name is a sound database holding what it was taken of. A copy
    // the model lacks may only be the one the step under way was making.
    World next = acknowledged;
    for (const fs::path& folder : {data(), data() / "backups", user()}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        std::string name = path.filename().string();
        if (path == database || path.extension() != ".db") {
          if (folder == user() && path.extension() == ".part") {
            ++tally_.user_parts;
            fs::remove(path);  // as the next backup to that name would
          }
          continue;
        }
        ++tally_.copies_checked;
        if (auto sound = check_database_file(path); !sound) {
          ok = failed(name + " is no sound database: " + sound.error().text);
          continue;
        }
        Result<Content> content = read_content(path);
        auto expected = with_step.copies.find(path);
        if (!content || expected == with_step.copies.end()) {
          ok = failed(name +
                      (content ? " was never made by an answered step" : content.error().trail));
          continue;
        }
        if (!(*content == expected->second)) {
          ok = failed(name + " holds another state: " + difference(*content, expected->second));
          continue;
        }
        next.copies[path] = expected->second;  // made by the step under way, if not before
      }
    }

    for (const auto& [path, content] : acknowledged.copies) {
      if (!fs::exists(path)) ok = failed(path.filename().string() + " was answered but is gone");
    }

    // The live database: sound, and holding exactly the acknowledged writes, with or without
    // the step under way.
    if (auto sound = check_database_file(database); !sound) {
      ok = failed("the database is not sound: " + sound.error().text);
    }
    // The program's next opening of its storage, in a session of its own.
    {
      AppContext app;
      app.app_data_dir = data();
      app.local_data_dir = state_of(data());
      if (auto opened = open_storage(app); !opened) {
        ok = failed("the program's next opening fails: " + opened.error().text);
      }
    }
    Result<Content> live = read_content(database);
    if (!live) {
      ok = failed("the database cannot be read: " + live.error().text);
    } else if (*live == with_step.live && step) {
      next.live = with_step.live;
    } else if (!(*live == acknowledged.live)) {
      ++tally_.lost;
      ok = failed("the database lost answered writes: " + difference(*live, acknowledged.live) +
                  (step ? " (under way: " + step_text(*step) + ")" : ""));
    }
    if (settings && *settings == with_step.settings) next.settings = with_step.settings;
    if (live) ok = check_documents(*live) && ok;
    ok = check_forms(acknowledged, with_step, next) && ok;
    ok = check_installers(acknowledged, with_step, next) && ok;

    ok = check_named_copies(live ? &*live : nullptr, with_step) && ok;
    ok = check_no_unfinished_import(database) && ok;
    // After that opening no temporary file may remain.
    std::vector<fs::path> left = all_strays(data());
    tally_.leftovers_after_open += static_cast<unsigned>(left.size());
    for (const fs::path& path : left) {
      ok = failed(path.filename().string() + " is left after the next opening");
      fs::remove_all(path);
    }

    world_ = std::move(next);
    prune_copies();
    prune_files();
    return ok;
  }

  // Every document of the live database has its copy, holding the imported bytes.
  bool check_documents(const Content& live) {
    bool ok = true;
    for (const auto& [id, doc] : live.documents) {
      ++tally_.files_checked;
      if (file_sha256(document_path(data(), doc)) != doc.hash) {
        ok = failed("the copy of document " + id + " is missing or not whole");
      }
    }
    return ok;
  }

  // After the next opening every file in the document store is the copy of a document that the
  // live database or a kept copy of it records, or the picture that shows one: an import killed
  // before its answer leaves neither its copy nor its record.
  bool check_named_copies(const Content* live, const World& with_step) {
    std::set<fs::path> named;
    auto name_all = [&](const Content& content) {
      for (const auto& [id, doc] : content.documents) {
        named.insert(document_path(data(), doc));
        named.insert(data() / "documents" / doc.client / (id + ".preview.png"));
      }
    };
    if (live) name_all(*live);
    for (const auto& [path, content] : with_step.copies) name_all(content);
    bool ok = true;
    std::error_code error;
    for (const auto& client : fs::directory_iterator(data() / "documents", error)) {
      for (const auto& file : fs::directory_iterator(client.path(), error)) {
        if (named.contains(file.path()) || !final_document_name(file.path().filename())) continue;
        ++tally_.unnamed_copies;
        ok = failed(file.path().string() + " is a copy that no record names");
      }
    }
    return ok;
  }

  // After the next opening no document is "pending": an import killed before it recorded its
  // outcome was never answered, and its record goes with its copy.
  bool check_no_unfinished_import(const fs::path& database) {
    auto db = Connection::open(database);
    if (!db) return failed("the database cannot be opened: " + db.error().text);
    auto pending = db->query_int("SELECT count(*) FROM documents WHERE ocr_status = 'pending'");
    if (!pending) return failed("the documents cannot be read: " + pending.error().text);
    if (*pending == 0) return true;
    tally_.unfinished_imports += static_cast<unsigned>(*pending);
    return failed(std::to_string(*pending) + " unfinished import(s) left after the next opening");
  }

  // Every form is a whole PDF; every answered one is there.
  bool check_forms(const World& acknowledged, const World& with_step, World& next) {
    bool ok = true;
    std::error_code error;
    for (const auto& client : fs::directory_iterator(data() / "outputs", error)) {
      const fs::path form = form_path(data(), client.path().filename().string());
      if (!fs::exists(form)) continue;
      ++tally_.files_checked;
      if (!whole_pdf(form)) ok = failed(form.string() + " is not a whole PDF");
      if (!with_step.forms.contains(form)) {
        ok = failed(form.string() + " was never written by an answered step");
      }
      next.forms.insert(form);
    }
    for (const fs::path& form : acknowledged.forms) {
      if (!fs::exists(form)) ok = failed(form.string() + " was answered but is gone");
    }
    return ok;
  }

  // Every installer holds exactly the bytes that were signed; every answered one is there.
  bool check_installers(const World& acknowledged, const World& with_step, World& next) {
    bool ok = true;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(updates_of(data()), error)) {
      if (!final_installer_name(entry.path().filename().string())) continue;
      ++tally_.files_checked;
      auto expected = with_step.installers.find(entry.path());
      if (expected == with_step.installers.end()) {
        ok = failed(entry.path().string() + " was never downloaded by an answered step");
        continue;
      }
      if (file_sha256(entry.path()) != expected->second) {
        ok = failed(entry.path().string() + " does not hold the signed bytes");
      }
      next.installers[entry.path()] = expected->second;
    }
    for (const auto& [path, sha] : acknowledged.installers) {
      if (!fs::exists(path)) ok = failed(path.string() + " was answered but is gone");
    }
    return ok;
  }

  // Keeps the disk use of a long run small, as a broker would clear old files: the newest few
  // installers, and only the document copies that the live database or a kept copy still names.
  void prune_files() {
    constexpr std::size_t kKeptInstallers = 3;
    while (world_.installers.size() > kKeptInstallers) {
      // The version is "9.{at}" and the stamps have one length: name order is age.
      fs::remove(world_.installers.begin()->first);
      world_.installers.erase(world_.installers.begin());
    }
    std::set<fs::path> named;
    auto name_all = [&](const Content& content) {
      for (const auto& [id, doc] : content.documents) {
        named.insert(document_path(data(), doc));
        named.insert(data() / "documents" / doc.client / (id + ".preview.png"));
      }
    };
    name_all(world_.live);
    for (const auto& [path, content] : world_.copies) name_all(content);
    std::error_code error;
    for (const auto& client : fs::directory_iterator(data() / "documents", error)) {
      for (const auto& file : fs::directory_iterator(client.path(), error)) {
        if (!named.contains(file.path())) fs::remove(file.path());
      }
    }
    // The broker's scans that a killed import was reading.
    for (const auto& file : fs::directory_iterator(user(), error)) {
      if (file.path().extension() == ".png") fs::remove(file.path());
    }
  }

  // Keeps the newest few copies of each kind, as a broker would clear old ones, so that the
  // checks of a long run stay quick.
  void prune_copies() {
    constexpr std::size_t kKept = 6;
    std::map<fs::path, std::vector<fs::path>> by_folder;
    for (const auto& [path, content] : world_.copies) by_folder[path.parent_path()].push_back(path);
    for (auto& [folder, paths] : by_folder) {
      std::sort(paths.begin(), paths.end());  // the stamps have one length: name order is age
      for (std::size_t i = 0; i + kKept < paths.size(); ++i) {
        fs::remove(paths[i]);
        world_.copies.erase(paths[i]);
      }
    }
  }

  // How long a trial that kills during a recognition waits for a scan to show its page images.
  static constexpr milliseconds kRecognitionPatience{60'000};

  fs::path root_;
  std::mt19937_64 random_;
  std::string statement_sha256_;
  World world_;
  std::int64_t next_second_ = 1'700'000'000;
  Tally tally_;
  std::vector<std::string> faults_;
};

}  // namespace
}  // namespace vellumark::kill_test

int main(int argc, char** argv) {
  using namespace vellumark::kill_test;
  // The programs the driver starts are taken in here when it is killed, so that the test can see
  // whether any ran on.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    fprintf(stderr, "the kill test cannot take in the driver's programs\n");
    return 2;
  }
  unsigned trials = 100;
  std::uint64_t seed = std::random_device()();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--trials") {
      trials = static_cast<unsigned>(std::stoul(argv[i + 1]));
    } else if (option == "--seed") {
      seed = std::stoull(argv[i + 1]);
    } else {
      fprintf(stderr, "usage: %s [--trials N] [--seed S]\n", argv[0]);
      return 2;
    }
  }
  // The scans are read by the machine's own programs, as the driver finds them.
  vellumark::OcrEnvironment programs;
  const char* path = std::getenv("PATH");
  programs.path_variable = path ? path : "/usr/bin:/bin";
  programs.tesseract_locations = vellumark::OcrSettings().tesseract_locations;
  if (!vellumark::find_tesseract(programs) || !vellumark::find_pdf_tool("pdftoppm", programs)) {
    fprintf(stderr, "the kill test needs Tesseract and poppler's pdftoppm\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "vellumark-kill-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 2;
  fs::path root = pattern;
  printf("kill test: %u trials, seed %llu, folder %s\n", trials,
         static_cast<unsigned long long>(seed), root.c_str());
  fflush(stdout);

  KillTest test(root, seed);
  auto started = std::chrono::steady_clock::now();
  for (unsigned i = 1; i <= trials; ++i) test.trial(i);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  for (const std::string& fault : test.faults()) printf("FAULT %s\n", fault.c_str());
  const Tally& t = test.tally();
  printf("%u trials in %.1f s; %u answered steps; %u copies and %u files checked\n", t.trials,
         seconds, t.acknowledged, t.copies_checked, t.files_checked);
  printf("kills during:");
  for (const auto& [kind, count] : t.kills_during) printf(" %s %u", kind.c_str(), count);
  printf(
      "\nanswered writes lost: %u; temporary files before the next opening: %u, after it: %u; "
      "copies no record names after it: %u; unfinished imports after it: %u; partial copies "
      "beside user-chosen targets: %u\n",
      t.lost, t.leftovers_before_open, t.leftovers_after_open, t.unnamed_copies,
      t.unfinished_imports, t.user_parts);
  printf("kills while a scan's page images were read: %u\n", t.kills_in_recognition);
  printf(
      "recognisers killed with the driver: %u; recognisers that ran on after it: %u; files written "
      "behind the link at the scratch folder: %u\n",
      t.programs_ended, t.programs_outlived, t.pages_outside);
  // Every tenth trial aims there: a run of ten or more that never hit it has not tested it.
  const bool recognition_missed = trials >= 10 && t.kills_in_recognition == 0;
  if (recognition_missed) printf("FAULT no kill landed while a scan was being recognised\n");
  // Such kills land while Tesseract reads the pages: a run that never found one to check has not
  // tested that the recognisers end with the program.
  const bool recognisers_unchecked = trials >= 10 && t.programs_ended == 0;
  if (recognisers_unchecked) printf("FAULT no kill left a recogniser to check\n");
  if (!test.faults().empty() || recognition_missed || recognisers_unchecked) {
    printf("the data folder is kept: %s\n", root.c_str());
    return 1;
  }
  fs::remove_all(root);
  return 0;
}
