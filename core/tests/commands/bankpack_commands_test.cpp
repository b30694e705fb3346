/*
 * Tests the three bankpack commands, run through CommandRunner over a TestApp data folder: loading
 * the signed packs cached under its bankpacks folder, opening a bank's original blank through a
 * FakeOpener, and syncing from a TestShelf served over the context's http. The fixture skips each
 * test when no test-build signer exists, because every pack must carry a signature the program
 * accepts. call captures the standard error stream around one command, so a test can compare the
 * single report line the command writes.
 */
#include "commands/bankpack_commands.h"

#include <gtest/gtest.h>

#include "bankpack/shelf_fixture.h"
#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "desktop/fake_opener.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Call = FakeOpener::Call;
using test_support::CommandRunner;
using test_support::envelope_text;
using test_support::index_text;
using test_support::original_payload;
using test_support::pack_payload;
using test_support::put_cached_pack;
using test_support::shelf_entry;
using test_support::TestApp;
using test_support::TestShelf;
using test_support::TestSigner;
using test_support::write_file;

// Commands through the real dispatcher over a data folder in a temporary folder. The packs are
// signed with the test build's own key, which the program carries.
class BankpackCommands : public ::testing::Test {
 protected:
  // The skip comes first, before the fake opener is set, so no test runs without a signer.
  void SetUp() override {
    if (!signer_) GTEST_SKIP() << "not a test build: no signing key of its own";
    t_.app.opener = &opener_;
  }
  // Each bank's files sit in a sub-folder named by its id, such as bankpacks/tkb, with its blank
  // under original.
  fs::path root() const { return t_.data() / "bankpacks"; }
  std::string signed_text(const std::string& payload) { return envelope_text(*signer_, payload); }
  // Runs a command and gives its reply text and what it wrote to the standard error stream.
  std::pair<Result<Reply>, std::string> call(const std::string& name, Json args) {
    ::testing::internal::CaptureStderr();
    // Capturing starts before the call and is read after it returns, so only what this one command
    // wrote ends up in the text.
    Result<Reply> reply = runner_.call_text(name, std::move(args));
    return {std::move(reply), ::testing::internal::GetCapturedStderr()};
  }

  // Members are built in declaration order, so t_ exists before runner_ takes t_.app.
  std::optional<TestSigner> signer_ = TestSigner::of_test_build();
  TestApp t_;
  FakeOpener opener_;
  CommandRunner runner_{t_.app};
};

TEST_F(BankpackCommands, LoadGivesTheVerifiedPacksAndReportsTheRestOnOneLine) {
  // An empty or missing folder gives an empty list and writes no report line.
  auto [empty, quiet] = call("load_bankpacks", Json::object());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->text(), "[]");
  EXPECT_EQ(quiet, "");

  const std::string tkb = pack_payload("tkb", "2.0");
  const fs::path tkb_file = put_cached_pack(root(), "tkb", signed_text(tkb));
  fs::create_directories(root() / "tkb" / "original");
  write_file(root() / "tkb" / "original" / "анкета.pdf", "%PDF");
  // The signed psb text has its first "1.0" replaced by "9.9", so the file is still an envelope
  // but its checksum no longer matches.
  const std::string psb = signed_text(pack_payload("psb", "1.0"));
  // Edited on disk after the sync wrote it: the signature no longer holds.
  const fs::path psb_file =
      put_cached_pack(root(), "psb", std::string(psb).replace(psb.find("1.0"), 3, "9.9"));
  // The quote in the bank id shows up escaped as \" in the report, whose list is JSON text.
  put_cached_pack(root(), "sber\"x", "not \\ json");

  auto [reply, line] = call("load_bankpacks", Json::object());
  ASSERT_TRUE(reply) << reply.error();
  // Only tkb passes: its entry gives the file, the payload, the payload's sha256 and the path of
  // its original.
  EXPECT_EQ(reply->text(),
            Json::array({{{"path", tkb_file.string()},
                          {"payload", tkb},
                          {"sha256", test_support::sha256_hex(tkb)},
                          {"original", (root() / "tkb" / "original" / "анкета.pdf").string()}}})
                .dump());
  // Both refused packs share one line, each written as "path: reason".
  EXPECT_EQ(line, "[bankpack] пропущено неподписанных/битых пакетов: [\"" + psb_file.string() +
                      ": контрольная сумма артефакта не совпадает\", \"" + root().string() +
                      "/sber\\\"x/fields.signed.json: не конверт подписи (expected ident at line "
                      "1 column 2)\"]\n");
}

TEST_F(BankpackCommands, OpenOriginalOpensTheFirstVisibleBlankOrSaysWhyNot) {
  fs::create_directories(root() / "psb" / "original");
  // psb has only a .shelf note naming where its original comes from, and gets the shorter message.
  // gpb has no folder at all and gets the longer one.
  write_file(root() / "psb" / "original" / ".shelf", "orig/psb.signed.json");
  fs::create_directories(root() / "tkb" / "original");
  write_file(root() / "tkb" / "original" / "б-анкета.pdf", "b");
  // а-анкета is written second yet is the expected answer, so the choice follows name order, not
  // creation order.
  write_file(root() / "tkb" / "original" / "а-анкета.pdf", "a");
  fs::create_directories(root() / "vtb" / "original");
  write_file(root() / "vtb" / "original" / "form.sh", "#!/bin/sh");

  const std::string a_form = (root() / "tkb" / "original" / "а-анкета.pdf").string();
  const std::pair<std::string, Result<std::string>> cases[] = {
      {"tkb", a_form},
      {"gpb", fail("оригинал gpb ещё не скачан — обновится при следующей проверке полки")},
      {"psb", fail("оригинал psb ещё не скачан")},
      {"../tkb", fail("идентификатор: только буквы/цифры/_/-")},
      {"", fail("идентификатор: длина 1..64")},
      // Only documents are handed to the desktop; a script never is.
      {"vtb", fail("файл отклонён (нужен абсолютный путь с разрешённым расширением): " +
                   (root() / "vtb" / "original" / "form.sh").string().substr(0, 60))},
  };
  opener_.answer = {};
  for (const auto& [bank, expected] : cases) {
    Result<Json> reply = runner_.call("open_bankpack_original", {{"bankId", bank}});
    if (expected) {
      ASSERT_TRUE(reply) << bank << ": " << reply.error();
      EXPECT_EQ(*reply, Json(*expected)) << bank;
    } else {
      ASSERT_FALSE(reply) << bank;
      EXPECT_EQ(reply.error().text, expected.error().text) << bank;
    }
  }
  // Only the tkb case reaches the opener, so every refused case ends before the desktop is asked.
  EXPECT_EQ(opener_.calls(), (std::vector<Call>{{"file", a_form}}));

  // The desktop's failure is the reply.
  opener_.answer = fail(std::string(kNoDesktopMessage));
  EXPECT_EQ(runner_.call("open_bankpack_original", {{"bankId", "tkb"}}).error().text,
            kNoDesktopMessage);
}

TEST_F(BankpackCommands, SyncWritesWhatTheNextLoadReadsAndRepliesInTheRecordsForm) {
  TestShelf shelf;
  t_.app.http = shelf.http();
  const std::string tkb = pack_payload("tkb", "2.0");
  shelf.put("packs/tkb.signed.json", signed_text(tkb));
  // gpb carries the edition "2025", while tkb has none and so replies with null. The index names
  // an original for gpb that the shelf lacks.
  shelf.put("packs/gpb.signed.json", signed_text(pack_payload("gpb", "1.0", "2025")));
  shelf.put("orig/gpb.signed.json", signed_text(original_payload("gpb.pdf", "%PDF gpb")));
  shelf.put("index.signed.json",
            index_text(*signer_, Json::array({shelf_entry("tkb", "2.0", "packs/tkb.signed.json"),
                                              shelf_entry("gpb", "1.0", "packs/gpb.signed.json",
                                                          "orig/missing.signed.json")})));

  // known lists tkb at 1.0, so its 2.0 entry on the shelf counts as new. psb is known but not in
  // the index.
  auto [reply, line] = call("sync_bankpacks", {{"known", {{"tkb", "1.0"}, {"psb", "1.0"}}},
                                               {"indexUrl", shelf.index_url()}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->text(), R"([{"bank_id":"tkb","version":"2.0","edition":null},)"
                           R"({"bank_id":"gpb","version":"1.0","edition":"2025"}])");
  // The missing original costs one report line with the GET address and the 404, while the sync
  // still succeeds.
  EXPECT_EQ(line, "[bankpack] оригинал gpb: GET " + shelf.origin() +
                      "/shelf/orig/missing.signed.json: orig/missing.signed.json: 404 Not Found\n");

  Result<Json> loaded = runner_.call("load_bankpacks");
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->size(), 2u);
  // After the sync two packs load, with gpb first and tkb second.
  EXPECT_EQ((*loaded)[1]["payload"], tkb);

  // A run that fails answers with its text alone.
  shelf.remove("index.signed.json");
  EXPECT_EQ(
      runner_.call("sync_bankpacks", {{"known", Json::object()}, {"indexUrl", shelf.index_url()}})
          .error()
          .text,
      "полка недоступна: 404 Not Found");
}

TEST_F(BankpackCommands, WithoutAnIndexAddressTheProgramsServerIsAsked) {
  // The default address is the origin followed by /promo/bankpack/index.signed.json.
  EXPECT_EQ(default_shelf_index_url("https://maker.invalid"),
            "https://maker.invalid/promo/bankpack/index.signed.json");
  // The program's server is the context's (a test build's may be its tests' own).
  TestShelf shelf;
  t_.app.http = shelf.http();
  t_.app.server_origin = shelf.origin();
  EXPECT_EQ(runner_.call("sync_bankpacks", {{"known", Json::object()}}).error().text,
            "полка недоступна: 404 Not Found");
  // With no indexUrl, the single request goes to the context's server_origin at that default path.
  EXPECT_EQ(shelf.requests(), std::vector<std::string>{"/promo/bankpack/index.signed.json"});
}

}  // namespace
}  // namespace vellumark
