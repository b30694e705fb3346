#include "dispatch/file_tokens.h"

#include "base/random_text.h"

namespace vellumark {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

bool expired(std::chrono::steady_clock::time_point created,
             std::chrono::steady_clock::time_point now) {
  return duration_cast<seconds>(now - created) >= kTokenLifetime;
}

}  // namespace

std::string TokenStore::issue(TokenKind kind, std::filesystem::path path, const Clock& clock) {
  std::string token = random_name_text();
  std::lock_guard lock(mutex_);
  const auto now = clock.monotonic_now();
  std::erase_if(entries_, [&](const auto& item) { return expired(item.second.created, now); });
  entries_.insert_or_assign(token, Entry{std::move(path), kind, now});
  return token;
}

Result<std::filesystem::path> TokenStore::consume(std::string_view token, TokenKind kind,
                                                  const Clock& clock) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(std::string(token));
  if (found == entries_.end()) return fail("токен недействителен или уже использован");
  // The kind is tested before the age, and a wrong kind changes nothing.
  if (found->second.kind != kind) return fail("токен другого типа");
  const bool too_old = expired(found->second.created, clock.monotonic_now());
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
  std::vector<FileToken> out;
  out.reserve(files.size());
  for (const ListedFile& file : files) {
    out.push_back({file.name, issue_token(TokenKind::import_file, file.path, clock)});
  }
  return out;
}

}  // namespace vellumark
