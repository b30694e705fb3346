/*
 * Tests the update commands end to end through the real dispatcher: check_for_update fetches a
 * manifest over HTTPS and answers with it only when its version is newer, and download_update
 * fetches the installer, checks its digest and signature, stores it, has it started and then asks
 * the program to end. The UpdateCommands fixture makes test certificates, points the context's CA
 * bundle at them, and wires a fake installer starter and a fake exit into one shared journal, so
 * the order of start and exit can be checked. Each test calls serve before at, since at reads the
 * running server. DownloadUpdate adds a signer holding the test build's private key, and direct
 * tests cover manifest address choice, installer file names and the download size cap.
 */
#include "commands/update_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "commands/command_runner.h"
#include "net/test_signer.h"
#include "net/tls_test_server.h"
#include "storage/storage_fixture.h"
#include "updater/fake_update_services.h"
#include "updater/update_check.h"
#include "updater/update_download.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::http_response;
using test_support::names_in;
using test_support::read_file;
using test_support::sha256_hex;
using test_support::TestApp;
using test_support::TestSigner;
using test_support::TlsTestServer;

// Returns all permission bits, including the setuid, setgid and sticky bits, or 0 when stat fails,
// so a missing file can never match an expected 0700.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A loopback HTTPS server with fixed answers by path, trusted by the program's context, and the
// update services faked: commands go through the real dispatcher.
class UpdateCommands : public ::testing::Test {
 protected:
  // The body runs after every member is built, so certs_ already names its folder and the fakes
  // already share journal_.
  UpdateCommands() {
    test_support::make_test_certificates(certs_.path());
    t_.app.http.ca_bundle = certs_.path() / "ca.pem";
    t_.app.installer_starter = &starter_;
    t_.app.exit_request = &exit_;
  }

  // Serves `answers` (path -> raw response); any other path gets 404.
  void serve(std::map<std::string, std::string> answers) {
    // Kept as a member because the handler captures this and looks answers_ up on every request;
    // calling serve again replaces the previous server.
    answers_ = std::move(answers);
    server_ = std::make_unique<TlsTestServer>(
        certs_.path(), [this](const std::string& line) -> std::optional<std::string> {
          // For "GET /x HTTP/1.1" this takes from index 4, just past "GET ", up to the last space,
          // giving "/x"; a query string would stay part of the path.
          const std::string path = line.substr(4, line.rfind(' ') - 4);  // "GET /x HTTP/1.1"
          auto found = answers_.find(path);
          if (found != answers_.end()) return found->second;
          return http_response(404, "Not Found", "");
        });
  }
  // at("") gives the bare origin, which the default-address test uses as the program's server.
  std::string at(const std::string& path) const { return server_->origin() + path; }

  fs::path updates() const { return t_.app.local_data_dir / "updates"; }

  TestApp t_;
  TempDir certs_{"update-tls"};
  // Declared before starter_ and exit_, which are built from it; members are initialized in
  // declaration order.
  UpdateJournal journal_;
  FakeInstallerStarter starter_{journal_};
  FakeJournalExit exit_{journal_};
  CommandRunner runner_{t_.app};
  std::map<std::string, std::string> answers_;
  // Declared last, so it is destroyed first and its handler stops before answers_ goes away.
  std::unique_ptr<TlsTestServer> server_;
};

std::string ok(const std::string& body) { return http_response(200, "OK", body); }

TEST_F(UpdateCommands, CheckAnswersWithTheManifestOnlyWhenItsVersionIsNewer) {
  const std::string full =
      R"({"notes":"Исправления","version":"0.2.10","url":"https://x.invalid/s.run",)"
      R"("sha256":"ab","signature":"ed25519:x","released_at":"2025-06-01","extra":[1,{"a":2}]})";
  const std::string bare =
      R"({"version":"%s","url":"https://x.invalid/u.run","sha256":"s","signature":"g"})";
  // Copies the template before replacing its first "%s", so bare stays reusable for every version.
  auto manifest = [&](const std::string& version) {
    std::string text = bare;
    return text.replace(text.find("%s"), 2, version);
  };
  serve({{"/full", ok(full)},
         {"/moved", http_response(302, "Found", "", "Location: /full\r\n")},
         {"/v0.3.0", ok(manifest("v0.3.0"))},
         {"/0.3.0-beta", ok(manifest("0.3.0-beta"))},
         {"/1.0", ok(manifest("1.0"))},
         {"/0.2.10", ok(manifest("0.2.10"))},
         {"/0.2.9", ok(manifest("0.2.9"))},
         {"/old-http", ok(R"({"version":"0.2.9","url":"http://x.invalid/s.run","sha256":"s",)"
                          R"("signature":"g"})")}});
  struct Case {
    std::string url;
    std::string current;
    std::string reply;  // the reply text as the page receives it
  };
  const std::string offered =
      R"({"version":"0.2.10","url":"https://x.invalid/s.run","sha256":"ab",)"
      R"("signature":"ed25519:x","released_at":"2025-06-01","notes":"Исправления"})";
  // Versions are compared as numbers: 0.2.10 is newer than 0.2.9, 1.0 equals 1.0.0, " v0.2.10 " is
  // trimmed and its v dropped, and 0.3.0-beta is not newer than 0.3.0. A missing released_at or
  // notes comes back as an empty string.
  const Case cases[] = {
      {at("/full"), "0.2.9", offered},  // numbers, not text; key order fixed, extras dropped
      {at("/moved"), "0.2.9", offered},
      {"  " + at("/full") + " \t", "0.2.9", offered},  // blanks around an address are dropped
      {at("/full"), "0.2.10", "null"},
      {at("/0.2.9"), "0.2.10", "null"},
      {at("/1.0"), "1.0.0", "null"},
      {at("/0.2.10"), " v0.2.10 ", "null"},
      {at("/v0.3.0"), "0.2.10",
       R"({"version":"v0.3.0","url":"https://x.invalid/u.run","sha256":"s","signature":"g",)"
       R"("released_at":"","notes":""})"},
      {at("/0.3.0-beta"), "0.3.0", "null"},
      {at("/old-http"), "0.2.10", "null"},  // not newer: nothing is offered, so nothing judged
  };
  for (const Case& c : cases) {
    // call_text gives the exact text sent to the page, so key order and dropped extra fields are
    // compared literally.
    Result<Reply> reply = runner_.call_text(
        "check_for_update", {{"currentVersion", c.current}, {"manifestUrl", c.url}});
    ASSERT_TRUE(reply) << c.url << " " << c.current << ": " << reply.error();
    EXPECT_EQ(reply->text(), c.reply) << c.url << " " << c.current;
  }
}

TEST_F(UpdateCommands, CheckRefusesWhatIsNoManifestAndSaysWhyTheServerFailed) {
  const std::string valid =
      R"({"version":"9","url":"https://x.invalid/u.run","sha256":"s","signature":"g","notes":")";
  // The whole answer must fit in 64 KiB.
  const std::string largest =
      valid + std::string(kMaxManifestBytes - valid.size() - 2, 'n') + "\"}";
  std::string long_version = "1";  // 1.0.0...: newer, and 301 characters long
  // "1" followed by 150 copies of ".0" is 1 + 300 = 301 characters; numerically it is 1, which is
  // newer than 0.2.10, so only the length can reject it.
  for (int i = 0; i < 150; ++i) long_version += ".0";
  serve(
      {{"/no-signature", ok(R"({"version":"9","url":"u","sha256":"s"})")},
       {"/null-notes",
        ok(R"({"version":"9","url":"u","sha256":"s","signature":"g","notes":null})")},
       {"/html", ok("<html>Сайт на обслуживании</html>")},
       {"/two", ok(valid + "\"} {}")},
       {"/repeated", ok(R"({"version":"9","version":"9","url":"u","sha256":"s","signature":"g"})")},
       {"/largest", ok(largest)},
       {"/too-large", ok(valid + std::string(kMaxManifestBytes, 'n') + "\"}")},
       {"/server-error", http_response(500, "Oops", "")},
       {"/not-modified", http_response(304, "Not Modified", "")},
       {"/plain", http_response(302, "Found", "", "Location: http://127.0.0.1:1/m.json\r\n")},
       {"/http-installer",
        ok(R"({"version":"9","url":"http://x.invalid/setup.run","sha256":"s","signature":"g"})")},
       {"/no-installer", ok(R"({"version":"9","url":"u","sha256":"s","signature":"g"})")},
       {"/long-version",
        ok(R"({"version":")" + long_version +
           R"(","url":"https://x.invalid/u.run","sha256":"s","signature":"g"})")}});
  // Each error is matched as a substring. A missing signature, null notes, HTML, a second value
  // after the object and a repeated key all fail as a decode error. /missing is not served and so
  // gets the handler's 404. The server's "Oops" reason is not shown; the message names the
  // status's standard reason instead.
  const std::pair<std::string, std::string> cases[] = {
      {"/no-signature", "error decoding response body"},
      {"/null-notes", "error decoding response body"},
      {"/html", "error decoding response body"},
      {"/two", "error decoding response body"},
      {"/repeated", "error decoding response body"},
      {"/too-large", "ответ сервера больше 65536 байт"},
      {"/missing", "манифест недоступен: 404 Not Found"},
      {"/server-error", "манифест недоступен: 500 Internal Server Error"},
      {"/not-modified", "манифест недоступен: 304 Not Modified"},
      {"/plain",
       "адрес не защищённый (не https) — программа такие адреса не открывает"},  // a redirect may
                                                                                 // not leave https
      // A newer version whose installer could never be fetched or stored is not offered.
      {"/http-installer", "манифест: адрес установщика не https: http://x.invalid/setup.run"},
      // An address without a scheme is read as the HTTP library reads it: as http.
      {"/no-installer", "манифест: адрес установщика не https: http://u/"},
      {"/long-version", "манифест: версия длиннее 64 байт"},
  };
  for (const auto& [path, error] : cases) {
    Result<Json> reply =
        runner_.call("check_for_update", {{"currentVersion", "0.2.10"}, {"manifestUrl", at(path)}});
    ASSERT_FALSE(reply) << path;
    EXPECT_NE(reply.error().text.find(error), std::string::npos) << path << ": " << reply.error();
  }
  // The manifest of exactly the maximum size is accepted, so the limit is inclusive.
  Result<Json> largest_reply = runner_.call(
      "check_for_update", {{"currentVersion", "0.2.10"}, {"manifestUrl", at("/largest")}});
  ASSERT_TRUE(largest_reply) << largest_reply.error();
  EXPECT_EQ((*largest_reply)["version"], "9");

  // A missing or mistyped currentVersion is refused while the arguments are decoded, before any
  // request is made.
  EXPECT_EQ(runner_.call("check_for_update", {{"manifestUrl", at("/largest")}}).error().text,
            "invalid args `currentVersion` for command `check_for_update`: command "
            "check_for_update missing required key currentVersion");
  EXPECT_EQ(runner_.call("check_for_update", {{"currentVersion", 10}}).error().text,
            "invalid args `currentVersion` for command `check_for_update`: invalid type: integer "
            "`10`, expected a string");
}

TEST(ManifestAddress, IsTheGivenTextUnlessItIsBlankThenTheMakersOwn) {
  const std::string fallback = "https://maker.invalid/promo/update-manifest.json";
  EXPECT_EQ(default_manifest_url("https://maker.invalid"), fallback);
  // Blank text, Unicode spaces included, falls back to the maker's address. Any other text is
  // returned untrimmed; the check command trims it later, as the padded address in the check test
  // shows.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, fallback},
      {"", fallback},
      {" \t\n", fallback},
      {"\u00a0\u3000", fallback},  // no-break and ideographic spaces are white space too
      {" https://mirror.invalid/m.json ", " https://mirror.invalid/m.json "},  // not trimmed
      {"x", "x"},
  };
  for (const auto& [given, chosen] : cases) {
    EXPECT_EQ(choose_manifest_url(given, fallback), chosen) << given.value_or("(none)");
  }
}

TEST_F(UpdateCommands, WithoutAManifestAddressTheProgramsServerIsAsked) {
  serve(
      {{"/promo/update-manifest.json",
        ok(R"({"version":"0.3.0","url":"https://x.invalid/u.run","sha256":"s","signature":"g"})")}});
  // The program's server is the context's (a test build's may be its tests' own).
  t_.app.server_origin = at("");
  // Without manifestUrl, the address is built from server_origin plus
  // "/promo/update-manifest.json", the path the server answers on here.
  Result<Reply> reply = runner_.call_text("check_for_update", {{"currentVersion", "0.2.10"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->text(),
            R"({"version":"0.3.0","url":"https://x.invalid/u.run","sha256":"s","signature":"g",)"
            R"("released_at":"","notes":""})");
}

TEST(InstallerFileName, KeepsOnlyLettersDigitsDashesAndDotsOfTheVersion) {
  // Each character that is not an ASCII letter, digit, dash or dot becomes one underscore. In
  // "../0.3 бета" the slash, the space and each of the four Cyrillic letters are replaced, giving
  // five underscores after 0.3, so the count goes by characters and not by UTF-8 bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"0.3.0", "vellumark-0.3.0-setup.run"},
      {"../0.3 бета", "vellumark-.._0.3_____-setup.run"},
      {"1\\2", "vellumark-1_2-setup.run"},
      {" 0.3 ", "vellumark-_0.3_-setup.run"},
  };
  for (const auto& [version, name] : cases) EXPECT_EQ(installer_file_name(version), name);
}

// The download runs against the key the program carries, so it needs the test build's own key.
class DownloadUpdate : public UpdateCommands {
 protected:
  void SetUp() override {
    signer_ = TestSigner::of_test_build();
    // The fixture constructor has already run, so a skipped test still builds the certificates.
    if (!signer_) GTEST_SKIP() << "not a test build: no private half of the built-in key";
  }
  Json manifest(const std::string& version, const std::string& url, const std::string& sha256,
                const std::string& signature) {
    return {{"version", version}, {"url", url}, {"sha256", sha256}, {"signature", signature}};
  }
  Json signed_manifest(const std::string& version, const std::string& path,
                       const std::string& bytes) {
    // The digest is lowercase hex of the exact bytes served, and the signature comes from the key
    // the program carries.
    return manifest(version, at(path), sha256_hex(bytes), signer_->sign(bytes));
  }
  Result<Json> download(const Json& manifest) {
    return runner_.call("download_update", {{"manifest", manifest}});
  }
  std::optional<TestSigner> signer_;
};

TEST_F(DownloadUpdate, VerifiesTheInstallerThenHasItStartedAndEndsTheProgram) {
  const std::string first = "#!/bin/sh\necho first\n" + std::string(300'000, 'x');
  const std::string second = "#!/bin/sh\necho second\n";
  serve({{"/first.run", ok(first)},
         {"/moved.run", http_response(302, "Found", "", "Location: /second.run\r\n")},
         {"/second.run", ok(second)}});
  // The file name follows installer_file_name, directly under the updates folder.
  const fs::path installer = updates() / "vellumark-0.3.0-setup.run";

  Result<Json> reply = download(signed_manifest("0.3.0", "/first.run", first));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, installer.string());
  EXPECT_EQ(read_file(installer), first);
  // Both the installer and the folder it was created in must be private to the owner, mode 0700.
  EXPECT_EQ(mode_of(installer), 0700u);
  EXPECT_EQ(mode_of(updates()), 0700u);
  // Started before the program is asked to end, and the end is asked for before the reply.
  EXPECT_EQ(journal_.entries(),
            (std::vector<std::string>{"start " + installer.string(), "exit 0"}));

  // The same version again replaces the file; nothing else is left in the folder.
  Json again = signed_manifest("0.3.0", "/moved.run", second);
  std::string upper = sha256_hex(second);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The digest is also accepted in uppercase with a "sha256:" prefix; this second download also
  // follows the redirect to /second.run.
  again["sha256"] = "sha256:" + upper;
  ASSERT_TRUE(download(again));
  EXPECT_EQ(read_file(installer), second);
  // Replacing the installer of the same version leaves no other file behind, temporary or earlier.
  EXPECT_EQ(names_in(updates()), std::set<std::string>{"vellumark-0.3.0-setup.run"});

  // A version that names other folders still gives a file directly in the updates folder.
  Result<Json> odd = download(signed_manifest("../../0.4 бета", "/second.run", second));
  ASSERT_TRUE(odd) << odd.error();
  EXPECT_EQ(*odd, (updates() / "vellumark-.._.._0.4_____-setup.run").string());
}

TEST_F(DownloadUpdate, StartsNothingAndLeavesNothingWhenTheInstallerCannotBeTrusted) {
  const std::string bytes = "#!/bin/sh\necho installer\n";
  serve(
      {{"/setup.run", ok(bytes)},
       {"/broken.run", http_response(500, "Oops", "")},
       {"/plain.run", http_response(302, "Found", "", "Location: http://127.0.0.1:1/s.run\r\n")}});
  // Its signatures come from a key other than the built-in one, as the "signed by another key"
  // case uses them.
  TestSigner stranger;
  const std::string url = at("/setup.run");
  const std::string digest = sha256_hex(bytes);
  const std::string good = signer_->sign(bytes);
  struct Case {
    std::string what;
    Json manifest;
    std::string error;  // the message or a part of it
  };
  const Case cases[] = {
      {"digest of other bytes", manifest("0.3.0", url, sha256_hex("other"), good),
       "контрольная сумма артефакта не совпадает"},
      {"signed by another key", manifest("0.3.0", url, digest, stranger.sign(bytes)),
       "подпись артефакта не прошла проверку"},
      {"signature of other bytes", manifest("0.3.0", url, digest, signer_->sign(bytes + " ")),
       "подпись артефакта не прошла проверку"},
      {"plain Base64 signature", manifest("0.3.0", url, digest, good.substr(8)),
       "неизвестный формат подписи"},
      {"server error", manifest("0.3.0", at("/broken.run"), digest, good),
       "установщик недоступен: 500 Internal Server Error"},
      {"missing installer", manifest("0.3.0", at("/gone.run"), digest, good),
       "установщик недоступен: 404 Not Found"},
      {"redirect to http", manifest("0.3.0", at("/plain.run"), digest, good),
       "адрес не защищённый (не https) — программа такие адреса не открывает"},
      {"plain http", manifest("0.3.0", "http://127.0.0.1:1/s.run", digest, good),
       "манифест: адрес установщика не https: http://127.0.0.1:1/s.run"},
      {"a version of 300 characters", manifest(std::string(300, '1'), url, digest, good),
       "манифест: версия длиннее 64 байт"},
      {"no signature", Json{{"version", "0.3.0"}, {"url", url}, {"sha256", digest}},
       "invalid args `manifest` for command `download_update`: missing field `signature`"},
  };
  for (const Case& c : cases) {
    Result<Json> reply = download(c.manifest);
    ASSERT_FALSE(reply) << c.what;
    EXPECT_NE(reply.error().text.find(c.error), std::string::npos)
        << c.what << ": " << reply.error();
    // A refused download must not even create the updates folder, and neither a start nor an exit
    // may reach the journal.
    EXPECT_FALSE(fs::exists(updates())) << c.what << ": a refused download made its folder";
    EXPECT_EQ(journal_.entries(), std::vector<std::string>{}) << c.what;
  }
  // A folder that was there before stays, with what it held.
  fs::create_directories(updates());
  test_support::write_file(updates() / "vellumark-0.2.11-setup.run", "earlier");
  // cases[0] fails on its digest; a folder that already existed keeps its earlier file untouched.
  ASSERT_FALSE(download(cases[0].manifest));
  EXPECT_EQ(names_in(updates()), std::set<std::string>{"vellumark-0.2.11-setup.run"});
}

TEST_F(DownloadUpdate, KeepsTheProgramRunningWhenTheInstallerCannotStart) {
  const std::string bytes = "#!/bin/sh\n";
  serve({{"/setup.run", ok(bytes)}});
  // Every start now fails with EACCES, so the exit that would follow must not be requested.
  starter_.answer = fail(os_failure(EACCES, "start the launcher"));
  Result<Json> reply = download(signed_manifest("0.3.0", "/setup.run", bytes));
  ASSERT_FALSE(reply);
  EXPECT_TRUE(tells_system_cause(reply.error(), "не удалось запустить установщик: ", EACCES));
  const fs::path installer = updates() / "vellumark-0.3.0-setup.run";
  // No exit was asked for; the verified installer stays for the next try.
  EXPECT_EQ(journal_.entries(), std::vector<std::string>{"start " + installer.string()});
  EXPECT_EQ(read_file(installer), bytes);
}

TEST_F(UpdateCommands, ADownloadOverItsSizeCapIsStoppedAndLeavesNothing) {
  TestSigner signer;
  const std::string bytes(5000, 'x');
  serve({{"/setup.run", ok(bytes)}});
  // Calls download_installer directly, with the context's HTTP settings and a key from a fresh
  // signer, so no test-build key is needed.
  InstallerDownload settings;
  settings.http = t_.app.http;
  settings.updates_dir = updates();
  settings.key = signer.public_key();
  settings.max_bytes = 4999;
  // The last two fields are left empty; only the version, address, digest and signature matter to
  // the download.
  UpdateManifest manifest{"0.3.0", at("/setup.run"), sha256_hex(bytes), signer.sign(bytes), "", ""};
  Result<fs::path> refused = download_installer(manifest, settings);
  ASSERT_FALSE(refused);
  // The body is 5000 bytes against a cap of 4999, so it is refused and leaves no file in the
  // folder.
  EXPECT_EQ(refused.error().text, "ответ сервера больше 4999 байт");
  EXPECT_TRUE(names_in(updates()).empty());

  // With the cap equal to the body size the download succeeds, so the cap is inclusive.
  settings.max_bytes = 5000;
  Result<fs::path> kept = download_installer(manifest, settings);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(read_file(*kept), bytes);
}

}  // namespace
}  // namespace vellumark
