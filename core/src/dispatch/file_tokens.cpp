/*
 * Keeps one-time file tokens in a map from token text to path, kind and moment of issue, beside a
 * queue of issue records in age order. Each issue first purges expired records from the queue's
 * front, erasing their map entries. consume() removes only the map entry, and its record stays in
 * the queue until a later purge reaches it. Every step runs under the one mutex, while random text
 * is made before that lock is taken.
 */
#include "dispatch/file_tokens.h"

#include "base/random_text.h"

namespace vellumark {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

bool expired(std::chrono::steady_clock::time_point created,
             std::chrono::steady_clock::time_point now) {
  // duration_cast truncates toward zero, so a token 899.9 seconds old is still usable and one
  // 900.0 seconds old is expired.
  return duration_cast<seconds>(now - created) >= kTokenLifetime;
}

}  // namespace

void TokenStore::purge_expired(Moment now) {
  while (!issued_.empty() && expired(issued_.front().created, now)) {
    // For a token consumed earlier the map no longer holds the key, so this erase removes nothing.
    entries_.erase(issued_.front().token);
    issued_.pop_front();
  }
}

void TokenStore::add(const std::string& token, TokenKind kind, std::filesystem::path path,
                     Moment now) {
  // 256 random bits never repeat in practice; a repeat would only replace the older entry.
  entries_.insert_or_assign(token, Entry{std::move(path), kind, now});
  issued_.push_back({now, token});
}

std::string TokenStore::issue(TokenKind kind, std::filesystem::path path, const Clock& clock) {
  // The token is made before the lock is taken, so other callers never wait while it is produced.
  std::string token = random_name_text();
  std::lock_guard lock(mutex_);
  const Moment now = clock.monotonic_now();
  purge_expired(now);
  add(token, kind, std::move(path), now);
  return token;
}

std::vector<std::string> TokenStore::issue_all(TokenKind kind,
                                               const std::vector<std::filesystem::path>& paths,
                                               const Clock& clock) {
  std::vector<std::string> tokens;
  tokens.reserve(paths.size());
  // All of a listing's tokens are made before the lock is taken, for the same reason as in
  // issue().
  for (std::size_t i = 0; i < paths.size(); ++i) tokens.push_back(random_name_text());
  std::lock_guard lock(mutex_);
  const Moment now = clock.monotonic_now();
  purge_expired(now);
  // Every token of one call shares a single `now`, so a whole listing's tokens expire together.
  for (std::size_t i = 0; i < paths.size(); ++i) add(tokens[i], kind, paths[i], now);
  return tokens;
}

std::size_t TokenStore::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

Result<std::filesystem::path> TokenStore::consume(std::string_view token, TokenKind kind,
                                                  const Clock& clock) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(std::string(token));
  if (found == entries_.end()) return fail("токен недействителен или уже использован");
  // The kind is tested before the age, and a wrong kind changes nothing.
  if (found->second.kind != kind) return fail("токен другого типа");
  // The age is measured before the erase, and the entry is removed either way, so a stale token
  // fails now and as unknown on any retry.
  const bool too_old = expired(found->second.created, clock.monotonic_now());
  // The path is moved out first because erasing the entry destroys it.
  std::filesystem::path path = std::move(found->second.path);
  entries_.erase(found);
  if (too_old) return fail("токен просрочен");
  return path;
}

TokenStore& token_store() {
  static TokenStore store;
  return store;
}

std::string issue_token(TokenKind kind, std::filesystem::path path, const Clock& clock) {
  return token_store().issue(kind, std::move(path), clock);
}

Result<std::filesystem::path> consume_token(std::string_view token, TokenKind kind,
                                            const Clock& clock) {
  return token_store().consume(token, kind, clock);
}

std::vector<FileToken> issue_folder_tokens(const std::vector<ListedFile>& files,
                                           const Clock& clock) {
  std::vector<std::filesystem::path> paths;
  paths.reserve(files.size());
  for (const ListedFile& file : files) paths.push_back(file.path);
  // Tokens come back in path order, so tokens[i] belongs to files[i].
  std::vector<std::string> tokens = token_store().issue_all(TokenKind::import_file, paths, clock);
  std::vector<FileToken> out;
  out.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    out.push_back({files[i].name, std::move(tokens[i])});
  }
  return out;
}

}  // namespace vellumark
