/*
 * Tests the web layer that answers the app's own address from a table of Brotli-compressed files.
 * serve_asset maps an address to a file, falls back to the root page, picks a content type and
 * attaches a policy only to pages. Fixture tables are built the way the build tool builds the
 * carried one, so lookups, decompression and fallbacks can be checked against known bytes. The
 * helpers for policy text, script hashes, address decoding and content types are checked case by
 * case. The last two tests load the real carried table and compare it with the folder it was built
 * from.
 */
#include "web/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/build_config.h"

namespace vellumark {
namespace {

// Every response is expected to echo this origin back as its allowed origin.
constexpr std::string_view kOrigin = "vellumark://app";

// Compresses fixture data at quality 5 and adds 64 spare bytes over the encoder's worst-case
// bound. The encoder rewrites `size` in place to the length it wrote, and the string is then cut
// to that length. A failed encode fails the current test instead of throwing.
std::string compress(std::string_view data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 64;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Gives the standard padded base64 of the SHA-256 digest. The 32 digest bytes become 44
// characters, which fit the 64-byte buffer. EVP_EncodeBlock returns that count, so the string
// stops before the terminating NUL.
std::string sha256_base64(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

// A small carried table built the way the build builds the real one.
class FixtureAssets {
 public:
  // The views in entries_ point into the strings that stored_ owns. Map nodes never move, so the
  // views stay valid while the fixture lives. Iterating the map yields keys in byte order, which
  // is the order the generated table is sorted in.
  explicit FixtureAssets(std::map<std::string, std::string> files,
                         std::vector<std::string_view> global = {}) {
    for (auto& [key, data] : files) stored_.emplace(key, compress(data));
    for (auto& [key, stored] : stored_) entries_.push_back({key, stored});
    global_ = std::move(global);
  }
  // Replaces the stored bytes of `key` with bytes that are no Brotli stream of the file.
  void break_entry(const std::string& key, std::string bytes) {
    // Assigning new bytes can reallocate the string, so every view is rebuilt after it. Any
    // EmbeddedAssets taken before this call must not be used afterwards.
    stored_[key] = std::move(bytes);
    entries_.clear();
    for (auto& [k, stored] : stored_) entries_.push_back({k, stored});
  }
  // No per-page hash lists are passed. The returned table views this fixture's storage and must
  // not outlive it.
  EmbeddedAssets assets() const { return EmbeddedAssets({entries_, global_, {}}); }

 private:
  std::map<std::string, std::string> stored_;
  std::vector<EmbeddedFile> entries_;
  std::vector<std::string_view> global_;
};

// The cases recognise the root page by its "<!doctype" prefix.
constexpr std::string_view kPage =
    "<!doctype html>\n<html lang=\"ru\"><body><div id=\"root\"></div></body></html>\n";

// The tests below expect the single global hash to be added to a page's policy. The files cover a
// nested index, a page reached without its extension, a folder name with spaces and non-ASCII
// letters, and two fonts known only by their leading bytes.
FixtureAssets sample_assets() {
  return FixtureAssets({{"/index.html", std::string(kPage)},
                        {"/assets/app.js", "console.log(1)"},
                        {"/assets/app.css", "body{}"},
                        {"/assets/font.woff2", std::string("wOF2\0\1\0\0", 8)},
                        {"/assets/font.woff", std::string("wOFF\0\1\0\0", 8)},
                        {"/assets/Папка с пробелом/файл.txt", "текст"},
                        {"/help.html", "<html><body>help</body></html>"},
                        {"/guide/index.html", "<html><body>guide</body></html>"}},
                       {"'sha256-abc='"});
}

TEST(AssetServer, AddressesFindTheirFileAndType) {
  FixtureAssets fixture = sample_assets();
  EmbeddedAssets assets = fixture.assets();
  struct Case {
    std::string_view address;
    std::string_view body_start;
    std::string_view content_type;
    bool html_policy;
  };
  // Every case answers 200. "/help" and "/guide/" are tried with ".html" and "/index.html"
  // appended. Routes, directories and a missing file fall back to the root page. Only HTML answers
  // carry a policy.
  const Case cases[] = {
      {"vellumark://app/", "<!doctype", "text/html", true},
      {"vellumark://app", "<!doctype", "text/html", true},
      {"vellumark://app/index.html", "<!doctype", "text/html", true},
      {"vellumark://app/index.html#/clients", "<!doctype", "text/html", true},
      {"vellumark://app/clients", "<!doctype", "text/html", true},  // route: the page, by its bytes
      {"vellumark://app/clients/42/", "<!doctype", "text/html", true},
      {"vellumark://app/assets/app.css?v=3#x", "body{}", "text/css", false},
      {"vellumark://app/assets/app.js", "console", "text/javascript", false},
      {"vellumark://app/assets/font.woff2", "wOF2", "application/font-woff", false},
      {"vellumark://app/assets/font.woff", "wOFF", "application/font-woff", false},
      {"vellumark://app/assets/"
       "%D0%9F%D0%B0%D0%BF%D0%BA%D0%B0%20%D1%81%20%D0%BF%D1%80%D0%BE%D0%B1%D0%B5%D0%BB%D0%BE%D0%BC/"
       "%D1%84%D0%B0%D0%B9%D0%BB.txt",
       "текст", "text/plain", false},
      {"vellumark://app//assets\\app.css", "body{}", "text/css",
       false},  // both separators, empties vanish
      {"vellumark://app/help", "<html><body>help", "text/html", true},     // + ".html"
      {"vellumark://app/guide/", "<html><body>guide", "text/html", true},  // + "/index.html"
      {"vellumark://app/assets/missing.png", "<!doctype", "text/html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The policy string only has to be present; html_policy checks whether the answer carries one.
    AssetResponse response = serve_asset(assets, c.address, kOrigin, "script-src 'self'");
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.starts_with(c.body_start)) << response.body;
    EXPECT_EQ(response.content_type, c.content_type);
    EXPECT_EQ(response.content_security_policy.has_value(), c.html_policy);
    EXPECT_EQ(response.allow_origin, kOrigin);
  }
}

TEST(AssetServer, BrokenEntryCountsAsMissingAndFallsBack) {
  FixtureAssets fixture = sample_assets();
  // An entry that does not decompress counts as missing, so "/help" falls back to the root page
  // instead of failing.
  fixture.break_entry("/help.html", "not brotli at all");
  AssetResponse help = serve_asset(fixture.assets(), "vellumark://app/help", kOrigin, "");
  EXPECT_TRUE(help.body.starts_with("<!doctype")) << help.body;

  // A valid stream followed by extra bytes is not what the build stored either.
  fixture.break_entry("/assets/app.js", compress("console.log(1)") + "x");
  AssetResponse script =
      serve_asset(fixture.assets(), "vellumark://app/assets/app.js", kOrigin, "");
  // A complete stream followed by one extra byte also counts as missing.
  EXPECT_TRUE(script.body.starts_with("<!doctype"));
}

TEST(AssetServer, WithoutAnyPageAnswers500) {
  // The table has no "/index.html", so the fallback itself has nothing to serve.
  FixtureAssets fixture(std::map<std::string, std::string>{{"/assets/app.js", "x"}});
  AssetResponse response = serve_asset(fixture.assets(), "vellumark://app/clients", kOrigin, "");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  // The message names the request path without its leading slash.
  EXPECT_EQ(response.body, "asset not found: clients");
}

TEST(AssetServer, PolicyHasTwelveDirectivesInOrderAndHashAfterSelf) {
  std::string policy = content_security_policy("https://vellumark.invalid");
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; font-src 'self' data:; "
            "connect-src 'self' https://vellumark.invalid; "
            "frame-src 'self'; media-src 'self' https://vellumark.invalid; "
            "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  std::string served = add_script_hashes(policy, {"'sha256-abc='"});
  // 17 is the length of "script-src 'self'" (10 + 1 + 6). The expected text is therefore the
  // policy with the hash placed right after 'self' and nothing else changed.
  EXPECT_EQ(served, std::string(policy).replace(policy.find("script-src 'self'"), 17,
                                                "script-src 'self' 'sha256-abc='"));
}

TEST(AssetServer, ScriptHashesGoAfterSelfWhereverScriptSrcStands) {
  struct Case {
    std::string_view policy;
    std::string_view expected;
  };
  // Without a script-src, one is appended with 'self' first. A source list lacking 'self' gets
  // 'self' and the hash at its front. A list already holding both is left as it is. Stray spaces
  // and a missing space after ";" are normalised.
  const Case cases[] = {
      {"default-src 'none'", "default-src 'none'; script-src 'self' 'h'"},
      {"script-src https://x", "script-src 'self' 'h' https://x"},
      {"script-src https://x 'self' 'h'", "script-src https://x 'self' 'h'"},
      {"  script-src   'self' ;img-src data:", "script-src 'self' 'h'; img-src data:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(add_script_hashes(c.policy, {"'h'"}), c.expected) << c.policy;
  }
}

TEST(AssetServer, RequestPathDecodesPercentEscapesAsUtf8) {
  struct Case {
    std::string_view address;
    std::string_view path;
  };
  // Malformed UTF-8 becomes U+FFFD (EF BF BD) for each bad byte, so an encoded surrogate gives
  // three. A lone "%" or a non-hex escape stays literal. The query and a trailing slash are
  // dropped.
  const Case cases[] = {
      {"vellumark://app/a%20b", "/a b"},
      {"vellumark://app/%D1%8F", "/я"},
      {"vellumark://app/%FF%41",
       "/\xEF\xBF\xBD"
       "A"},                                                                   // invalid byte
      {"vellumark://app/%D1", "/\xEF\xBF\xBD"},                                // cut sequence
      {"vellumark://app/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"vellumark://app/100%", "/100%"},
      {"vellumark://app/%zz", "/%zz"},
      {"vellumark://app/x/?q=%2F", "/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(request_path(c.address), c.path) << c.address;
}

TEST(AssetServer, ContentTypeByExtensionThenBytesThenFallBacks) {
  struct Case {
    std::string_view path;
    std::string_view bytes;
    std::string_view type;
  };
  // The cases show the lookup order. A few extensions decide whatever the bytes are, matched
  // without regard to case as "a.CSS" shows. Then the leading bytes decide, then the remaining
  // extensions, then application/octet-stream. A dot in a folder name does not make an extension.
  const Case cases[] = {
      {"a.CSS", "wOF2", "text/css"},  // these extensions decide alone
      {"a.mjs", "", "text/javascript"},
      {"a.json", "", "application/json"},
      {"a.svg", "<svg/>", "image/svg+xml"},
      {"a.bin", "wOFF....", "application/font-woff"},  // then the bytes
      {"logo.png", "\x89PNG\r\n\x1A\n....", "image/png"},
      {"clients", "  <!DOCTYPE html>", "text/html"},
      {"a.ico", "....", "image/vnd.microsoft.icon"},  // then the extension after all
      {"a.rtf", "{\\rtf", "application/rtf"},
      {"a.bin", "....", "application/octet-stream"},
      {"noext", "....", "application/octet-stream"},
      {"v1.2/noext", "....", "application/octet-stream"},
      {"a.webmanifest", "{}", "text/html"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path, c.bytes), c.type) << c.path;
}

// The table that this program carries, checked against the folder it was built from.
class CarriedAssets : public ::testing::Test {
 protected:
  // The table the build generated into this program, and the folder it was generated from.
  EmbeddedAssets assets{carried_asset_table()};
  std::filesystem::path dist{VELLUMARK_TEST_APP_DIST};
};

TEST_F(CarriedAssets, EveryEntryDecompressesToItsFileInTheBuiltFolder) {
  size_t files_on_disk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) ++files_on_disk;
  }
  // Equal counts mean the table neither lacks a file of the folder nor holds an extra one. ASSERT
  // stops the test before the loop when they differ.
  ASSERT_EQ(assets.files().size(), files_on_disk);
  for (const EmbeddedFile& file : assets.files()) {
    SCOPED_TRACE(file.key);
    // relative_path drops the key's leading "/", so the key is appended under dist instead of
    // replacing it.
    std::ifstream in(dist / std::filesystem::path(file.key).relative_path(), std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // get decompresses, so equality shows the stored stream gives back the file's exact bytes.
    EXPECT_EQ(assets.get(file.key), bytes.str());
  }
}

TEST_F(CarriedAssets, RootPageCarriesThePolicyWithTheServedScriptsHash) {
  // The real policy is used, so the check sees the script hash inserted into the policy the page
  // is served with.
  std::string policy = content_security_policy(kServerOrigin);
  AssetResponse root = serve_asset(assets, "vellumark://app/", kOrigin, policy);
  AssetResponse page = serve_asset(assets, "vellumark://app/index.html", kOrigin, policy);
  ASSERT_EQ(root.status, 200);
  EXPECT_EQ(root.body, page.body);
  EXPECT_EQ(root.content_security_policy, page.content_security_policy);
  ASSERT_TRUE(root.content_security_policy);

  // The first ".js" key in byte order is taken as the page's script. The checks below hold only
  // while the page loads exactly one script.
  auto scripts = std::find_if(assets.files().begin(), assets.files().end(),
                              [](const EmbeddedFile& f) { return f.key.ends_with(".js"); });
  ASSERT_NE(scripts, assets.files().end());
  AssetResponse script = serve_asset(
      assets, std::string("vellumark://app") + std::string(scripts->key), kOrigin, policy);
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_FALSE(script.content_security_policy);
  std::string hash = "'sha256-" + sha256_base64(script.body) + "'";
  // 8 characters of "'sha256-", 44 of base64 and the closing quote make 53.
  ASSERT_EQ(hash.size(), 53u);
  EXPECT_EQ(assets.hashes("/index.html"), std::vector<std::string>{hash});
  // The trailing ";" shows the hash is the last source of script-src, right after 'self'.
  EXPECT_NE(root.content_security_policy->find("script-src 'self' " + hash + ";"),
            std::string::npos);
}

}  // namespace
}  // namespace vellumark
