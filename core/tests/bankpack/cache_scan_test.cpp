#include "bankpack/cache_scan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bankpack/pack_files.h"
#include "bankpack/shelf_fixture.h"
#include "net/http_client.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::envelope_text;
using test_support::pack_payload;
using test_support::put_cached_pack;
using test_support::TestSigner;
using test_support::write_file;

TEST(PackFiles, TakesOnlyNamesWhoseLastExtensionIsExactlyJson) {
  const std::pair<std::string, bool> cases[] = {
      {"fields.signed.json", true}, {"a..json", true},      {"x.json", true},
      {".hidden.json", true},       {".json", false},       {"JSON", false},
      {"fields.JSON", false},       {"a.json.part", false}, {"json", false},
      {"a.json.", false},           {"..", false},          {std::string("\xff.json"), true},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_pack_file_name(name), expected) << name;
}

TEST(PackFiles, OrdersPathsComponentByComponentByCodeValue) {
  std::vector<fs::path> paths = {"/c/b.json", "/c/a/z.json", "/c/a.json",  "/c/B.json",
                                 "/c/ё.json", "/c/я.json",   "/c/a/A.json"};
  std::sort(paths.begin(), paths.end(), path_order_less);
  // A folder's files come before a file named like the folder with an extension; capitals first.
  EXPECT_EQ(paths, (std::vector<fs::path>{"/c/B.json", "/c/a/A.json", "/c/a/z.json", "/c/a.json",
                                          "/c/b.json", "/c/я.json", "/c/ё.json"}));
  EXPECT_EQ(display_path(fs::path("/c/\xff.json")), "/c/\xEF\xBF\xBD.json");
}

// A pack cache in a temporary folder, with packs signed by a fresh key.
class CacheScan : public ::testing::Test {
 protected:
  fs::path root() const { return temp_.path() / "bankpacks"; }
  std::string signed_pack(const std::string& bank, const std::string& version = "1.0") {
    return envelope_text(signer_, pack_payload(bank, version));
  }
  PackScan scan() { return scan_bank_packs(root(), signer_.public_key()); }
  static std::vector<std::string> paths_of(const PackScan& scan) {
    std::vector<std::string> paths;
    for (const LoadedPack& pack : scan.packs) paths.push_back(pack.path);
    return paths;
  }

  TempDir temp_{"scan"};
  TestSigner signer_;
};

TEST_F(CacheScan, AMissingOrEmptyCacheGivesNothing) {
  EXPECT_TRUE(scan().packs.empty());
  EXPECT_TRUE(scan().errors.empty());
  write_file(temp_.path() / "bankpacks", "not a folder");
  EXPECT_TRUE(scan().packs.empty());
  EXPECT_TRUE(scan().errors.empty());
}

TEST_F(CacheScan, ReadsPackFilesOneAndTwoLevelsDownInPathOrder) {
  const fs::path tkb = put_cached_pack(root(), "tkb", signed_pack("tkb", "2.1"));
  write_file(root() / "tkb" / "extra.json", signed_pack("tkb", "2.2"));
  write_file(root() / "tkb.json", signed_pack("psb"));
  // Not packs: blanks and anything else in `original`, capitals, temporary names, a third level.
  fs::create_directories(root() / "tkb" / "original" / "deeper");
  write_file(root() / "tkb" / "original" / "form.json", signed_pack("tkb"));
  write_file(root() / "tkb" / "original" / "deeper" / "x.json", signed_pack("tkb"));
  write_file(root() / "tkb" / "FIELDS.JSON", signed_pack("tkb"));
  write_file(root() / "tkb" / ".fields.signed.json.part", "{\"sha256\":");

  PackScan found = scan();
  EXPECT_TRUE(found.errors.empty()) << found.errors.front();
  EXPECT_EQ(paths_of(found),
            (std::vector<std::string>{(root() / "tkb" / "extra.json").string(), tkb.string(),
                                      (root() / "tkb.json").string()}));
  const LoadedPack& pack = found.packs[1];
  EXPECT_EQ(pack.payload, pack_payload("tkb", "2.1"));
  EXPECT_EQ(pack.sha256, test_support::sha256_hex(pack.payload));
  // Whatever visible file lies in `original` is the blank, even one named like a pack.
  EXPECT_EQ(pack.original, (root() / "tkb" / "original" / "form.json").string());
}

TEST_F(CacheScan, NamesTheFirstVisibleFileOfTheOriginalFolderAsTheBlank) {
  put_cached_pack(root(), "tkb", signed_pack("tkb"));
  put_cached_pack(root(), "psb", signed_pack("psb"));
  put_cached_pack(root(), "vtb", signed_pack("vtb"));
  // tkb: the marker and other hidden files are never the blank; the first name wins.
  fs::create_directories(root() / "tkb" / "original" / "a-folder");
  write_file(root() / "tkb" / "original" / ".shelf", "orig/tkb.signed.json");
  write_file(root() / "tkb" / "original" / "b-анкета.pdf", "b");
  write_file(root() / "tkb" / "original" / "a-анкета.pdf", "a");
  // psb: only the marker.
  fs::create_directories(root() / "psb" / "original");
  write_file(root() / "psb" / "original" / ".shelf", "orig/psb.signed.json");
  // vtb: a link to a file counts as the file it names; a dangling one does not.
  fs::create_directories(root() / "vtb" / "original");
  write_file(temp_.path() / "form.pdf", "f");
  fs::create_symlink(temp_.path() / "gone.pdf", root() / "vtb" / "original" / "a.pdf");
  fs::create_symlink(temp_.path() / "form.pdf", root() / "vtb" / "original" / "b.pdf");

  PackScan found = scan();
  ASSERT_EQ(found.packs.size(), 3u);
  EXPECT_EQ(found.packs[0].original, std::nullopt);  // psb
  EXPECT_EQ(found.packs[1].original, (root() / "tkb" / "original" / "a-анкета.pdf").string());
  EXPECT_EQ(found.packs[2].original, (root() / "vtb" / "original" / "b.pdf").string());
}

TEST_F(CacheScan, RejectsEveryFileThatIsNotAVerifiedEnvelopeAndKeepsTheRest) {
  const std::string good = signed_pack("tkb");
  // Edited on disk after it was verified and written.
  put_cached_pack(root(), "a-edited", std::string(good).replace(good.find("tkb"), 3, "psb"));
  put_cached_pack(root(), "b-cut", good.substr(0, good.size() / 2));
  put_cached_pack(root(), "c-bom", "\xEF\xBB\xBF" + good);
  put_cached_pack(root(), "d-latin1", "{\"sha256\":\"\xe9\"}");
  put_cached_pack(root(), "e-stranger", envelope_text(TestSigner(), pack_payload("tkb", "1")));
  fs::create_directories(root() / "f-folder" / "x.json");
  put_cached_pack(root(), "g-good", good);
  // Neither may hold the scan: a FIFO waits for a writer, /dev/zero never ends.
  fs::create_directories(root() / "fifo");
  ASSERT_EQ(::mkfifo((root() / "fifo" / "fields.signed.json").c_str(), 0600), 0);
  fs::create_directories(root() / "zero");
  fs::create_symlink("/dev/zero", root() / "zero" / "fields.signed.json");
  // Longer than any text the shelf may send.
  put_cached_pack(root(), "huge", std::string(kMaxTextBytes + 1, ' '));
  // A verified payload that is no pack is still handed on: the page judges packs.
  put_cached_pack(root(), "h-no-json", envelope_text(signer_, "not json"));

  PackScan found = scan();
  EXPECT_EQ(paths_of(found),
            (std::vector<std::string>{(root() / "g-good" / "fields.signed.json").string(),
                                      (root() / "h-no-json" / "fields.signed.json").string()}));
  EXPECT_EQ(found.packs[1].payload, "not json");
  const auto at = [&](const char* folder, const char* name = "fields.signed.json") {
    return (root() / folder / name).string() + ": ";
  };
  EXPECT_EQ(found.errors,
            (std::vector<std::string>{
                at("a-edited") + "контрольная сумма артефакта не совпадает",
                at("b-cut") + "не конверт подписи (EOF while parsing a string at line 1 column " +
                    std::to_string(good.size() / 2) + ")",
                at("c-bom") + "не конверт подписи (expected value at line 1 column 1)",
                at("d-latin1") + "stream did not contain valid UTF-8",
                at("e-stranger") + "подпись артефакта не прошла проверку",
                at("f-folder", "x.json") + "Is a directory (os error 21)",
                at("fifo") + "Invalid argument (os error 22)",
                at("huge") + "File too large (os error 27)",
                at("zero") + "Too many levels of symbolic links (os error 40)",
            }));
}

TEST_F(CacheScan, ReadsNoMoreThanOneScanMayAndSaysSo) {
  const std::string cut = (root()).string() +
                          ": кэш больше, чем читает одна проверка (256 файлов пакетов, 1024 имён "
                          "в папке), остальное не прочитано";
  // 300 bank folders, each with its pack: the first 256 in path order are read.
  const std::string pack = signed_pack("tkb");
  for (int i = 0; i < 300; ++i) put_cached_pack(root(), fmt::format("b{:03}", i), pack);
  PackScan found = scan();
  ASSERT_EQ(found.packs.size(), kMaxScannedPacks);
  EXPECT_EQ(found.packs.front().path, (root() / "b000" / "fields.signed.json").string());
  EXPECT_EQ(found.packs.back().path, (root() / "b255" / "fields.signed.json").string());
  EXPECT_EQ(found.errors, std::vector<std::string>{cut});

  // A root of more names than one listing reads: no more are looked at.
  fs::remove_all(root());
  for (int i = 0; i < 1100; ++i) fs::create_directories(root() / fmt::format("f{:04}", i));
  found = scan();
  EXPECT_TRUE(found.packs.empty());
  EXPECT_EQ(found.errors, std::vector<std::string>{cut});
}

TEST(SkippedPacksLine, QuotesEachRejectionAsTheDiagnosticLineShowsIt) {
  using namespace std::string_literals;
  EXPECT_EQ(skipped_packs_line(
                {"/b/x.json: bad \"quote\" and \\ slash", "/b/y.json: a\nb\x01\0c\u0085\t\r"s}),
            "[bankpack] пропущено неподписанных/битых пакетов: "
            "[\"/b/x.json: bad \\\"quote\\\" and \\\\ slash\", "
            "\"/b/y.json: a\\nb\\u{1}\\0c\\u{85}\\t\\r\"]");
}

}  // namespace
}  // namespace vellumark
