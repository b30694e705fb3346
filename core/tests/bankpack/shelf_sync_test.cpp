/*
 * These tests run sync_from_shelf end to end. A loopback HTTPS shelf serves a signed index plus
 * signed packs and original forms, and the sync writes them into a cache folder that
 * scan_bank_packs later reads back. Each test arranges the shelf with the fixture's serve_*
 * helpers and calls run() with the versions the page already knows. It then checks the returned
 * SyncedPack list, the request paths in order, the files on disk and the diagnostic lines gathered
 * through the report callback. Failures either end the whole run with an error (index, bank id,
 * pack fetch or write) or are reported and skipped (originals, packs that are not the entry's own
 * or not newer).
 */
#include "bankpack/shelf_sync.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "bankpack/cache_scan.h"
#include "bankpack/shelf_fixture.h"
#include "base/failure_checks.h"

namespace vellumark {

// For comparing replies in the tests below.
bool operator==(const SyncedPack& a, const SyncedPack& b) {
  // Only bank_id, version and edition are compared, so expected replies can be written as
  // three-field braces.
  return a.bank_id == b.bank_id && a.version == b.version && a.edition == b.edition;
}
// Lets gtest print a SyncedPack in failure messages; a missing edition is shown as "(null)".
void PrintTo(const SyncedPack& p, std::ostream* os) {
  *os << p.bank_id << " " << p.version << " " << p.edition.value_or("(null)");
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::envelope_text;
using test_support::http_response;
using test_support::index_text;
using test_support::original_payload;
using test_support::pack_payload;
using test_support::put_cached_pack;
using test_support::read_file;
using test_support::shelf_entry;
using test_support::TestShelf;
using test_support::TestSigner;
using test_support::write_file;

// Every file below `folder`, as relative paths.
std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> found;
  // A missing folder gives an empty set, so tests can assert that nothing was created at all.
  if (!fs::exists(folder)) return found;
  // The recursive walk lists folders as well as files, which is why expected sets name "tkb" and
  // "tkb/original" beside the files in them.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    found.insert(fs::relative(entry.path(), folder).string());
  }
  return found;
}

// A shelf on loopback signed by a fresh key, and a pack cache in a temporary folder.
class ShelfSync : public ::testing::Test {
 protected:
  fs::path root() const { return temp_.path() / "bankpacks"; }

  // Serves a pack file "packs/{bank}.signed.json" and gives its envelope text.
  std::string serve_pack(const std::string& bank, const std::string& version,
                         const std::optional<std::string>& edition = std::nullopt) {
    // Gives back the exact envelope text served, so tests can compare it byte for byte with what
    // lands in the cache.
    const std::string text = envelope_text(signer_, pack_payload(bank, version, edition));
    shelf_.put("packs/" + bank + ".signed.json", text);
    return text;
  }
  // Serves an original form "orig/{bank}.signed.json".
  void serve_original(const std::string& bank, const std::string& name, const std::string& bytes) {
    shelf_.put("orig/" + bank + ".signed.json",
               envelope_text(signer_, original_payload(name, bytes)));
  }
  void serve_index(const Json& entries) {
    shelf_.put("index.signed.json", index_text(signer_, entries));
  }
  // Builds an index entry with the fixed shelf paths; the original's path is present only when
  // `original` is set.
  static Json entry(const std::string& bank, const std::string& version, bool original = false) {
    return shelf_entry(
        bank, version, "packs/" + bank + ".signed.json",
        original ? std::optional<std::string>("orig/" + bank + ".signed.json") : std::nullopt);
  }

  // Builds the request from the fixture's current state on every call, so a test may change
  // key_hex_ or the shelf between runs.
  Result<std::vector<SyncedPack>> run(KnownVersions known = {}) {
    ShelfSyncRequest request;
    request.known = std::move(known);
    request.index_url = shelf_.index_url();
    request.key_hex = key_hex_;
    request.cache_root = root();
    request.http = shelf_.http();
    // Every diagnostic line is appended to lines_, which tests compare in full, order included.
    request.report = [this](const std::string& line) { lines_.push_back(line); };
    return sync_from_shelf(request);
  }

  TempDir temp_{"sync"};
  TestSigner signer_;
  // This is declared after signer_, so the signer exists when its key is hex-encoded here.
  std::string key_hex_ = to_hex(signer_.public_key());
  TestShelf shelf_;
  std::vector<std::string> lines_;
};

// A fresh cache with an empty `known` fetches everything in the index.
TEST_F(ShelfSync, AFreshSyncFetchesEveryPackAndOriginalAndTheScanReadsThem) {
  const std::string tkb = serve_pack("tkb", "2.0", "от 01.02.2025");
  const std::string psb = serve_pack("psb", "1.0");
  serve_original("tkb", "анкета ТКБ.pdf", "%PDF-1.7 tkb");
  serve_index(Json::array({entry("tkb", "2.0", true), entry("psb", "1.0")}));

  Result<std::vector<SyncedPack>> synced = run();
  ASSERT_TRUE(synced) << synced.error();
  EXPECT_EQ(*synced, (std::vector<SyncedPack>{{"tkb", "2.0", "от 01.02.2025"},
                                              {"psb", "1.0", std::nullopt}}));
  // The original form is fetched before its own pack, and entries are handled in index order.
  EXPECT_EQ(
      shelf_.requests(),
      (std::vector<std::string>{"/shelf/index.signed.json", "/shelf/orig/tkb.signed.json",
                                "/shelf/packs/tkb.signed.json", "/shelf/packs/psb.signed.json"}));
  EXPECT_EQ(
      tree(root()),
      (std::set<std::string>{"tkb", "tkb/fields.signed.json", "tkb/original", "tkb/original/.shelf",
                             "tkb/original/анкета ТКБ.pdf", "psb", "psb/fields.signed.json"}));
  EXPECT_EQ(read_file(root() / "tkb" / "fields.signed.json"), tkb);
  EXPECT_EQ(read_file(root() / "psb" / "fields.signed.json"), psb);
  EXPECT_EQ(read_file(root() / "tkb" / "original" / "анкета ТКБ.pdf"), "%PDF-1.7 tkb");
  // The marker holds the index entry's original path, which is what marks the stored blank as
  // current.
  EXPECT_EQ(read_file(root() / "tkb" / "original" / ".shelf"), "orig/tkb.signed.json");
  EXPECT_TRUE(lines_.empty());

  // The scan must accept what the sync wrote, signatures included, and tie the tkb pack to the
  // stored blank's full path.
  PackScan scan = scan_bank_packs(root(), signer_.public_key());
  EXPECT_TRUE(scan.errors.empty());
  ASSERT_EQ(scan.packs.size(), 2u);
  EXPECT_EQ(scan.packs[1].payload, pack_payload("tkb", "2.0", "от 01.02.2025"));
  EXPECT_EQ(scan.packs[1].original, (root() / "tkb" / "original" / "анкета ТКБ.pdf").string());

  // A second run with what the page now has asks for the index only.
  shelf_.clear_requests();
  // With `known` equal to the shelf and each marker matching, no pack or original is fetched
  // again.
  Result<std::vector<SyncedPack>> again = run({{"tkb", "2.0"}, {"psb", "1.0"}});
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(shelf_.requests(), (std::vector<std::string>{"/shelf/index.signed.json"}));
}

// Versions are compared as numbers: 1.2.0 equals 1.2, and 1.10 is newer than 1.9 even though it
// sorts lower as text. Only b is fetched and written.
TEST_F(ShelfSync, FetchesOnlyPacksNewerThanThePagesAndAlwaysRefreshesAStaleBlank) {
  serve_pack("a", "1.2.0");  // equal to the known 1.2 by number
  serve_pack("b", "1.10", "2025");
  serve_pack("c", "2.9");  // older than the known 3
  serve_pack("d", "v2.0");
  // e is unknown to the page, so it is fetched, but its payload is not even JSON.
  shelf_.put("packs/e.signed.json", envelope_text(signer_, "[\"no pack\""));  // no JSON
  serve_original("a", "a-new.pdf", "new blank");
  // a's pack is not fetched, but its stored blank carries a marker for another entry, so the
  // original is still replaced: the old file goes and the marker is rewritten.
  fs::create_directories(root() / "a" / "original");
  write_file(root() / "a" / "original" / "a-old.pdf", "old blank");
  write_file(root() / "a" / "original" / ".shelf", "orig/a-old.signed.json");
  serve_index(Json::array({entry("a", "1.2.0", true), entry("b", "1.10"), entry("c", "2.9"),
                           entry("d", "v2.0"), entry("e", "0.1")}));

  // zzz is known to the page but absent from the index, and it is simply ignored.
  Result<std::vector<SyncedPack>> synced =
      run({{"a", "1.2"}, {"b", "1.9"}, {"c", "3"}, {"d", "2.0"}, {"zzz", "9"}});
  ASSERT_TRUE(synced) << synced.error();
  EXPECT_EQ(*synced, (std::vector<SyncedPack>{{"b", "1.10", "2025"}}));
  EXPECT_EQ(tree(root()),
            (std::set<std::string>{"a", "a/original", "a/original/.shelf", "a/original/a-new.pdf",
                                   "b", "b/fields.signed.json"}));
  EXPECT_EQ(read_file(root() / "a" / "original" / ".shelf"), "orig/a.signed.json");
  // A signed payload that is no pack names no bank: it is not the pack its entry names.
  EXPECT_EQ(
      lines_,
      (std::vector<std::string>{"[bankpack] пакет e: packs/e.signed.json: в пакете нет bank_id"}));
}

TEST_F(ShelfSync, AFailedOriginalIsReportedAndItsPackStillComes) {
  for (const char* bank : {"b404", "bsig", "bname", "bok"}) serve_pack(bank, "1");
  // Signed by a different key, so verification of this original fails.
  shelf_.put("orig/bsig.signed.json",
             envelope_text(TestSigner(), original_payload("bsig.pdf", "x")));
  // A name with a parent step is refused by the entry decoder, and nothing is written outside the
  // cache (checked below).
  serve_original("bname", "../escape.pdf", "x");
  serve_original("bok", "bok.pdf", "x");
  serve_index(Json::array({entry("b404", "1", true), entry("bsig", "1", true),
                           entry("bname", "1", true), entry("bok", "1", true)}));

  Result<std::vector<SyncedPack>> synced = run();
  ASSERT_TRUE(synced) << synced.error();
  // All four packs come, even the three whose originals failed.
  EXPECT_EQ(synced->size(), 4u);
  // Each pass-over names what failed on which file, down to the server's or the check's words.
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "[bankpack] оригинал b404: GET " + shelf_.origin() +
                            "/shelf/orig/b404.signed.json: orig/b404.signed.json: 404 Not Found",
                        "[bankpack] оригинал bsig: verify orig/bsig.signed.json: подпись "
                        "артефакта не прошла проверку",
                        "[bankpack] оригинал bname: read orig/bname.signed.json: original: "
                        "некорректное имя файла",
                    }));
  // A failed original leaves no original folder, but its pack file is still written.
  for (const char* bank : {"b404", "bsig", "bname"}) {
    EXPECT_FALSE(fs::exists(root() / bank / "original")) << bank;
    EXPECT_TRUE(fs::exists(root() / bank / "fields.signed.json")) << bank;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "escape.pdf"));
  EXPECT_EQ(read_file(root() / "bok" / "original" / "bok.pdf"), "x");
}

// Each case starts from the good index and breaks one thing. The cache root must not exist
// afterwards, so nothing is written until the index has passed every check.
TEST_F(ShelfSync, AnIndexThatFailsAnyCheckEndsTheRunBeforeAnythingIsWritten) {
  serve_pack("tkb", "2");
  const std::string good_index = index_text(signer_, Json::array({entry("tkb", "2")}));
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"a server error", [&] { shelf_.set("index.signed.json", http_response(503, "Busy", "")); },
       "полка недоступна: 503 Service Unavailable"},
      {"no index", [&] { shelf_.remove("index.signed.json"); }, "полка недоступна: 404 Not Found"},
      {"not an envelope", [&] { shelf_.put("index.signed.json", "<html>"); },
       "index: expected value at line 1 column 1"},
      {"signed by another key",
       [&] {
         shelf_.put("index.signed.json",
                    index_text(TestSigner(), Json::array({entry("tkb", "2")})));
       },
       "подпись артефакта не прошла проверку"},
      {"changed after signing",
       [&] {
         std::string text = good_index;
         // Rewrites a bank id inside the signed text, so the digest no longer matches.
         text.replace(text.find("tkb"), 3, "psb");
         shelf_.put("index.signed.json", text);
       },
       "контрольная сумма артефакта не совпадает"},
      {"a payload that is no index",
       [&] { shelf_.put("index.signed.json", envelope_text(signer_, "{\"schema\":1}")); },
       "index payload: invalid type: integer `1`, expected a string at line 1 column 11"},
      {"a redirect to plain http",
       [&] {
         // A redirect to plain http is refused. Its message is checked loosely, by either the
         // program's own text or the client's "not supported".
         shelf_.set("index.signed.json",
                    http_response(302, "Found", "", "Location: http://127.0.0.1:1/index\r\n"));
       },
       ""},
  };
  for (const Case& c : cases) {
    shelf_.put("index.signed.json", good_index);
    c.arrange();
    Result<std::vector<SyncedPack>> synced = run();
    ASSERT_FALSE(synced) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(tells(synced.error(),
                        "адрес не защищённый (не https) — программа такие адреса не открывает",
                        "not supported"));
    } else {
      EXPECT_EQ(synced.error().text, c.message) << c.what;
    }
    EXPECT_FALSE(fs::exists(root())) << c.what;
  }
  // The key is decoded once the index's envelope is read; the cache is found last.
  shelf_.put("index.signed.json", good_index);
  // Dropping two hex digits gives a 31-byte key.
  key_hex_ = key_hex_.substr(2);
  EXPECT_EQ(run().error().text, "публичный ключ BankPack не 32 байта");
  key_hex_ = to_hex(signer_.public_key());
  ShelfSyncRequest request;
  request.index_url = shelf_.index_url();
  request.key_hex = key_hex_;
  // The cache root is itself a failed Result, and its error is returned unchanged.
  request.cache_root = fail("папка данных приложения не определена");
  request.http = shelf_.http();
  EXPECT_EQ(sync_from_shelf(request).error().text, "папка данных приложения не определена");
  EXPECT_FALSE(fs::exists(root()));
}

TEST_F(ShelfSync, ABankIdThatIsNoIdentifierEndsTheRunBeforeAPathIsMadeOfIt) {
  serve_pack("psb", "1");
  // Entries run in index order: psb is written before the bad id stops the run, and tkb is never
  // reached. An empty id fails the length rule, and the others fail the character rule.
  for (const std::string bad : {"../x", "a\\b", "..", ""}) {
    serve_index(Json::array({entry("psb", "1"),
                             shelf_entry(bad, "1", "packs/psb.signed.json", "orig/x.signed.json"),
                             entry("tkb", "1")}));
    Result<std::vector<SyncedPack>> synced = run();
    ASSERT_FALSE(synced) << bad;
    EXPECT_EQ(synced.error().text,
              bad.empty() ? "идентификатор: длина 1..64" : "идентификатор: только буквы/цифры/_/-");
    EXPECT_EQ(tree(root()), (std::set<std::string>{"psb", "psb/fields.signed.json"})) << bad;
    // Nothing appears beside bankpacks, so no path was built from "../x" or "..".
    EXPECT_EQ(tree(temp_.path()), (std::set<std::string>{"bankpacks", "bankpacks/psb",
                                                         "bankpacks/psb/fields.signed.json"}));
  }
}

// psb is written, tkb fails and sovcom is never reached. The old tkb file must survive each
// failure untouched.
TEST_F(ShelfSync, APackThatFailsEndsTheRunAndKeepsWhatWasWrittenAndTheOldPack) {
  const std::string old_tkb = envelope_text(signer_, pack_payload("tkb", "1"));
  put_cached_pack(root(), "tkb", old_tkb);
  serve_pack("psb", "2");
  serve_pack("sovcom", "2");
  const std::string good_tkb = serve_pack("tkb", "2");
  serve_index(Json::array({entry("psb", "2"), entry("tkb", "2"), entry("sovcom", "2")}));
  struct Case {
    const char* what;
    std::string response;
    std::string message;
  };
  // The cases are a missing file, a JSON array instead of an envelope, and a signed pack whose
  // text was changed.
  const Case cases[] = {
      {"missing", http_response(404, "Not Found", ""), "packs/tkb.signed.json: 404 Not Found"},
      {"not an envelope", http_response(200, "OK", "[\"a\"]"),
       "packs/tkb.signed.json: invalid length 1, expected struct SignedPackEnvelope with 3 "
       "elements at line 1 column 5"},
      {"tampered",
       http_response(200, "OK", std::string(good_tkb).replace(good_tkb.find("tkb"), 3, "psb")),
       "контрольная сумма артефакта не совпадает"},
  };
  for (const Case& c : cases) {
    shelf_.set("packs/tkb.signed.json", c.response);
    Result<std::vector<SyncedPack>> synced = run();
    ASSERT_FALSE(synced) << c.what;
    EXPECT_EQ(synced.error().text, c.message) << c.what;
    EXPECT_EQ(tree(root()), (std::set<std::string>{"psb", "psb/fields.signed.json", "tkb",
                                                   "tkb/fields.signed.json"}))
        << c.what;
    EXPECT_EQ(read_file(root() / "tkb" / "fields.signed.json"), old_tkb) << c.what;
  }
}

// The cache, not the page, sets the floor: every case starts from a cached 2.0 while the page
// knows 1.0. A refused pack is only reported, and the run goes on.
TEST_F(ShelfSync, APackIsWrittenOnlyWhenItIsTheEntrysOwnAndNewerThanTheCachedOne) {
  const std::string cached = envelope_text(signer_, pack_payload("tkb", "2.0"));
  struct Case {
    const char* what;
    std::string entry_version;  // what the index says
    std::string pack;           // the pack's payload on the shelf
    std::string line;           // the diagnostic line; empty when the pack is taken
  };
  // The cases are a pack naming another bank, a pack whose version differs from its entry, an
  // entry older than the cache, 2.0.0 equal to 2.0 by number, a payload without a version, and
  // finally a newer pack that is taken.
  const Case cases[] = {
      {"another bank's pack", "3.0", pack_payload("psb", "3.0"),
       "packs/tkb.signed.json: пакет банка «psb», а в индексе «tkb»"},
      {"an older pack under a newer entry", "3.0", pack_payload("tkb", "1.0"),
       "packs/tkb.signed.json: версия пакета «1.0», а в индексе «3.0»"},
      {"an entry older than the cache", "1.5", pack_payload("tkb", "1.5"),
       "packs/tkb.signed.json: версия 1.5 не новее сохранённой 2.0"},
      {"the cached version again", "2.0.0", pack_payload("tkb", "2.0.0"),
       "packs/tkb.signed.json: версия 2.0.0 не новее сохранённой 2.0"},
      {"a pack without version", "3.0", R"({"bank_id":"tkb","field_set":["inn"]})",
       "packs/tkb.signed.json: в пакете нет version"},
      {"a newer pack", "3.0", pack_payload("tkb", "3.0", "2026"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a cache holding only the 2.0 tkb pack.
    fs::remove_all(root());
    put_cached_pack(root(), "tkb", cached);
    lines_.clear();
    const std::string offered = envelope_text(signer_, c.pack);
    shelf_.put("packs/tkb.signed.json", offered);
    serve_pack("psb", "1.0");
    serve_index(Json::array({entry("tkb", c.entry_version), entry("psb", "1.0")}));

    // The page knows only the built-in 1.0: the cache, not the page, says what is newer.
    Result<std::vector<SyncedPack>> synced = run({{"tkb", "1.0"}});
    ASSERT_TRUE(synced) << synced.error();
    // The other bank's pack comes whatever becomes of this one.
    std::vector<SyncedPack> expected = {{"psb", "1.0", std::nullopt}};
    // When tkb is taken it comes first, following index order, and carries the pack's edition.
    if (c.line.empty()) expected.insert(expected.begin(), {"tkb", c.entry_version, "2026"});
    EXPECT_EQ(*synced, expected);
    EXPECT_EQ(read_file(root() / "tkb" / "fields.signed.json"), c.line.empty() ? offered : cached);
    EXPECT_EQ(lines_, c.line.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"[bankpack] пакет tkb: " + c.line});
    // No entry here has an original, so the bank folder holds only the pack file.
    EXPECT_EQ(tree(root() / "tkb"), (std::set<std::string>{"fields.signed.json"}));
  }
}

TEST_F(ShelfSync, ACachedPackThatNoLongerVerifiesIsReplaced) {
  const std::string good = envelope_text(signer_, pack_payload("tkb", "5.0"));
  // Edited on disk: its version says 5.0, but it is no longer signed, so it holds nothing.
  put_cached_pack(root(), "tkb", std::string(good).replace(good.find("tkb"), 3, "xyz"));
  const std::string offered = serve_pack("tkb", "3.0");
  serve_index(Json::array({entry("tkb", "3.0")}));
  Result<std::vector<SyncedPack>> synced = run();
  ASSERT_TRUE(synced) << synced.error();
  EXPECT_EQ(*synced, (std::vector<SyncedPack>{{"tkb", "3.0", std::nullopt}}));
  EXPECT_EQ(read_file(root() / "tkb" / "fields.signed.json"), offered);
}

// A bank folder that is a symlink ends the run with ELOOP, and nothing is written into its target.
TEST_F(ShelfSync, ABankFolderThatIsALinkIsNotWrittenThrough) {
  const fs::path elsewhere = temp_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(root());
  fs::create_directory_symlink(elsewhere, root() / "tkb");
  serve_pack("tkb", "2.0");
  serve_index(Json::array({entry("tkb", "2.0")}));
  Result<std::vector<SyncedPack>> synced = run();
  ASSERT_FALSE(synced);
  EXPECT_TRUE(tells_system_cause(synced.error(), "", ELOOP));
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(ShelfSync, AnIndexOfMoreEntriesThanBanksCanHaveIsRefusedWhole) {
  Json entries = Json::array();
  // With i running to kMaxShelfEntries inclusive, this builds 257 entries, one over the limit.
  for (std::size_t i = 0; i <= kMaxShelfEntries; ++i) {
    entries.push_back(entry("bank" + std::to_string(i), "1"));
  }
  serve_index(entries);
  Result<std::vector<SyncedPack>> synced = run();
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error().text, "index payload: в индексе 257 пакетов, больше 256");
  // The oversized index is refused whole, before any pack is requested.
  EXPECT_EQ(shelf_.requests(), (std::vector<std::string>{"/shelf/index.signed.json"}));
  EXPECT_FALSE(fs::exists(root()));

  // The largest index a shelf may have is read.
  entries.erase(entries.size() - 1);
  serve_index(entries);
  serve_pack("bank0", "1");
  shelf_.clear_requests();
  Result<std::vector<SyncedPack>> most = run({});
  ASSERT_FALSE(most);  // bank1's pack is missing from this shelf
  EXPECT_EQ(most.error().text, "packs/bank1.signed.json: 404 Not Found");
}

// Lowers the largest file this process may write for as long as it lives.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored so that writing past the limit fails with EFBIG instead of killing the
  // process. The destructor restores the limit, then the handler.
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST_F(ShelfSync, APackWriteCutOffMidwayLeavesTheLastGoodPackInPlace) {
  const std::string old_tkb = envelope_text(signer_, pack_payload("tkb", "1"));
  put_cached_pack(root(), "tkb", old_tkb);
  // About 64 KiB of notes make the new pack far larger than the 16 KiB limit below.
  Json big = Json::parse(pack_payload("tkb", "2"));
  big["notes"] = std::string(64 * 1024, 'n');
  shelf_.put("packs/tkb.signed.json", envelope_text(signer_, big.dump()));
  serve_index(Json::array({entry("tkb", "2")}));

  Result<std::vector<SyncedPack>> synced;
  {
    FileSizeLimit limit(16 * 1024);  // the new pack's write fails a quarter of the way in
    synced = run();
  }
  ASSERT_FALSE(synced);
  EXPECT_TRUE(tells_system_cause(synced.error(), "", EFBIG));
  // The failed write leaves no partial or extra file, and the old pack is still whole and still
  // verifies.
  EXPECT_EQ(tree(root()), (std::set<std::string>{"tkb", "tkb/fields.signed.json"}));
  PackScan scan = scan_bank_packs(root(), signer_.public_key());
  EXPECT_TRUE(scan.errors.empty());
  ASSERT_EQ(scan.packs.size(), 1u);
  EXPECT_EQ(scan.packs[0].payload, pack_payload("tkb", "1"));
}

TEST_F(ShelfSync, ASecondRunWaitsUntilTheFirstHasEnded) {
  serve_pack("tkb", "2");
  serve_index(Json::array({entry("tkb", "2")}));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> index_requests{0};
  // The first index request blocks until release is set, and later requests pass straight through.
  shelf_.on_request = [&](const std::string& path) {
    if (path == "/shelf/index.signed.json" && index_requests++ == 0) released.wait();
  };

  auto first = std::async(std::launch::async, [this] { return run(); });
  while (shelf_.requests().empty() && index_requests == 0) std::this_thread::sleep_for(5ms);
  auto second = std::async(std::launch::async, [this] { return run(); });
  // If the second run did not wait for the first, its index request would arrive within this pause
  // and the counter would reach 2.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(index_requests, 1) << "the second run did not wait";
  release.set_value();

  Result<std::vector<SyncedPack>> a = first.get();
  Result<std::vector<SyncedPack>> b = second.get();
  ASSERT_TRUE(a && b);
  // Both worked from the same `known`: the first wrote the pack, the second found it cached.
  EXPECT_EQ(a->size(), 1u);
  EXPECT_EQ(b->size(), 0u);
  // The second run still fetches the pack, because its `known` is empty, then refuses it as no
  // newer than the copy the first run cached.
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "[bankpack] пакет tkb: packs/tkb.signed.json: версия 2 не новее "
                        "сохранённой 2"}));
  EXPECT_EQ(shelf_.requests(),
            (std::vector<std::string>{"/shelf/index.signed.json", "/shelf/packs/tkb.signed.json",
                                      "/shelf/index.signed.json", "/shelf/packs/tkb.signed.json"}));
}

// A missing, empty or all-blank setting falls back to the built-in address. Any other setting is
// returned as given, without trimming.
TEST(ShelfIndexAddress, UsesTheSettingUnlessItIsBlank) {
  const std::string fallback = "https://server/promo/bankpack/index.signed.json";
  EXPECT_EQ(shelf_index_address(std::nullopt, fallback), fallback);
  EXPECT_EQ(shelf_index_address("", fallback), fallback);
  EXPECT_EQ(shelf_index_address(" \t\n", fallback), fallback);
  EXPECT_EQ(shelf_index_address(" https://mirror/i.json ", fallback), " https://mirror/i.json ");
}

}  // namespace
}  // namespace vellumark
