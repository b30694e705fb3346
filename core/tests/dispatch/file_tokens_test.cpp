/*
 * Tests the token store that links a path to a random token. issue returns 64 lowercase hex
 * characters for a kind and a path. consume gives that path back once, for the same kind only,
 * until 900 s have passed. The checks cover exact matching, wrong kinds that leave a token usable,
 * expiry on the fake clock, purging of expired entries on each issue, distinct tokens for one
 * path, concurrent use, and the shared-store helpers used for folder listings.
 */
#include "dispatch/file_tokens.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/failure_checks.h"
#include "base/fake_clock.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;

// The three refusal texts that consume returns in these tests; kUnknown also answers a token that
// was already used or removed.
constexpr const char* kUnknown = "токен недействителен или уже использован";
constexpr const char* kOtherKind = "токен другого типа";
constexpr const char* kExpired = "токен просрочен";

// Token shape: exactly 64 characters, each a digit or a letter from a to f; an uppercase letter
// fails.
bool is_lower_hex_64(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TEST(FileTokens, ATokenGivesItsPathBackExactlyOnce) {
  TokenStore store;
  FakeClock clock;
  const std::string token = store.issue(TokenKind::import_file, "/tmp/скан 1.pdf", clock);
  EXPECT_TRUE(is_lower_hex_64(token)) << token;

  std::string upper = token;
  // Uppercasing changes at least one hex letter, as the ASSERT_NE confirms, and the store refuses
  // the result: tokens match byte for byte.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, token);
  EXPECT_EQ(store.consume(upper, TokenKind::import_file, clock).error().text, kUnknown);

  auto first = store.consume(token, TokenKind::import_file, clock);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, "/tmp/скан 1.pdf");
  // A second consume of the same token gets the unknown text, because the first consume took the
  // entry away.
  EXPECT_EQ(store.consume(token, TokenKind::import_file, clock).error().text, kUnknown);
  EXPECT_EQ(store.consume("", TokenKind::import_file, clock).error().text, kUnknown);
}

TEST(FileTokens, AWrongKindIsRefusedAndTheTokenStillServesItsOwnKind) {
  TokenStore store;
  FakeClock clock;
  const std::string token = store.issue(TokenKind::backup, "/home/u/copy.db", clock);
  // A wrong kind is refused without using the token up, so the consume with its own kind below
  // still succeeds.
  EXPECT_EQ(store.consume(token, TokenKind::import_file, clock).error().text, kOtherKind);
  EXPECT_EQ(store.consume(token, TokenKind::restore, clock).error().text, kOtherKind);
  auto own = store.consume(token, TokenKind::backup, clock);
  ASSERT_TRUE(own.has_value()) << own.error();
  EXPECT_EQ(*own, "/home/u/copy.db");
}

TEST(FileTokens, ATokenExpiresAfter900WholeSeconds) {
  TokenStore store;
  FakeClock clock;
  const std::string young = store.issue(TokenKind::restore, "/a.db", clock);
  const std::string old = store.issue(TokenKind::restore, "/b.db", clock);
  // At 899.999 s the first token still works. 1 ms later, at exactly 900 s, the second one is
  // expired.
  clock.advance(899s + 999ms);
  EXPECT_TRUE(store.consume(young, TokenKind::restore, clock).has_value());
  clock.advance(1ms);
  EXPECT_EQ(store.consume(old, TokenKind::restore, clock).error().text, kExpired);
  // The expired refusal also removes the entry, so asking again gives the unknown text.
  EXPECT_EQ(store.consume(old, TokenKind::restore, clock).error().text, kUnknown);
}

TEST(FileTokens, AnExpiredTokenOfAnotherKindStaysUntilTheNextIssuePurgesIt) {
  TokenStore store;
  FakeClock clock;
  const std::string a = store.issue(TokenKind::import_file, "/a.pdf", clock);
  const std::string b = store.issue(TokenKind::backup, "/b.db", clock);
  clock.advance(900s);
  // The kind is tested first and a wrong kind changes nothing.
  EXPECT_EQ(store.consume(a, TokenKind::backup, clock).error().text, kOtherKind);
  EXPECT_EQ(store.consume(a, TokenKind::import_file, clock).error().text, kExpired);
  // Issuing any token removes every expired one.
  store.issue(TokenKind::restore, "/c.db", clock);
  // b expired and was never consumed; the restore issue removed it, so it is now unknown rather
  // than expired.
  EXPECT_EQ(store.consume(b, TokenKind::backup, clock).error().text, kUnknown);
}

TEST(FileTokens, TheSamePathGetsADifferentTokenEachTime) {
  TokenStore store;
  FakeClock clock;
  std::set<std::string> tokens;
  // 100 issues of one path give 100 distinct tokens, and each can be consumed on its own.
  for (int i = 0; i < 100; ++i) tokens.insert(store.issue(TokenKind::import_file, "/x.pdf", clock));
  EXPECT_EQ(tokens.size(), 100u);
  for (const std::string& token : tokens) {
    EXPECT_TRUE(store.consume(token, TokenKind::import_file, clock).has_value());
  }
}

TEST(FileTokens, ThreadsIssueAndConsumeWithoutLosingTokens) {
  TokenStore store;
  FakeClock clock;
  std::vector<std::thread> threads;
  std::atomic<int> consumed{0};
  // 8 threads × 200 issue-and-consume pairs = 1600, and each pair must give back its own path.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string path = "/f" + std::to_string(t) + "-" + std::to_string(i);
        const std::string token = store.issue(TokenKind::import_file, path, clock);
        auto back = store.consume(token, TokenKind::import_file, clock);
        if (back && *back == path) ++consumed;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(consumed.load(), 1600);
}

TEST(FileTokens, FolderListingsGetFreshImportTokensInOrder) {
  FakeClock clock;
  const std::vector<ListedFile> files = {{"a.pdf", "/c/a.pdf"}, {"b.png", "/c/b.png"}};
  // issue_folder_tokens works on the shared store, pairing each listed name with a fresh
  // import_file token in input order.
  const auto first = issue_folder_tokens(files, clock);
  const auto second = issue_folder_tokens(files, clock);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].name, "a.pdf");
  EXPECT_EQ(first[1].name, "b.png");
  EXPECT_NE(first[0].token, second[0].token);
  // Tokens from the earlier listing stay valid.
  EXPECT_EQ(*consume_token(first[1].token, TokenKind::import_file, clock), "/c/b.png");
  // The b.png tokens from both listings lead to the same path.
  EXPECT_EQ(*consume_token(second[1].token, TokenKind::import_file, clock), "/c/b.png");
}

TEST(FileTokens, AnIssuePurgesTheExpiredTokensAndKeepsTheYoungerOnes) {
  TokenStore store;
  FakeClock clock;
  // Three listings: at 0 s, at 500 s (one of its tokens used at once) and at 899 s.
  const std::vector<std::filesystem::path> paths = {"/c/a.pdf", "/c/b.pdf", "/c/c.pdf"};
  const std::vector<std::string> oldest = store.issue_all(TokenKind::import_file, paths, clock);
  clock.advance(500s);
  const std::vector<std::string> middle = store.issue_all(TokenKind::import_file, paths, clock);
  EXPECT_EQ(*store.consume(middle[0], TokenKind::import_file, clock), "/c/a.pdf");
  clock.advance(399s);
  const std::string youngest = store.issue(TokenKind::backup, "/copy.db", clock);
  // 7 issued, minus the consumed middle[0], leaves 6; a consumed token no longer counts.
  EXPECT_EQ(store.size(), 6u);  // nothing has expired yet

  // At 900 s the first listing expires and goes at the next issue, whatever its kind.
  clock.advance(1s);
  store.issue(TokenKind::restore, "/old.db", clock);
  // The three oldest go and old.db is added: 2 middle + youngest + old.db = 4.
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(store.consume(oldest[2], TokenKind::import_file, clock).error().text, kUnknown);
  // middle[2] is 400 s old and still valid, and consuming it takes it out of the count.
  EXPECT_EQ(*store.consume(middle[2], TokenKind::import_file, clock), "/c/c.pdf");

  // At 1400 s the second listing goes too, the used tokens' records with it; the rest stay.
  clock.advance(500s);
  const std::vector<std::string> latest =
      store.issue_all(TokenKind::import_file, {"/d.pdf"}, clock);
  // middle was issued at 500 s, so at 1400 s it is 900 s old and is purged. Left are youngest,
  // old.db and latest, 3 in all.
  EXPECT_EQ(store.size(), 3u);
  EXPECT_EQ(store.consume(middle[1], TokenKind::import_file, clock).error().text, kUnknown);
  EXPECT_EQ(*store.consume(youngest, TokenKind::backup, clock), "/copy.db");
  EXPECT_EQ(*store.consume(latest[0], TokenKind::import_file, clock), "/d.pdf");
}

}  // namespace
}  // namespace vellumark
