#pragma once
// One-time file tokens. A file the user picked, dropped or saw in a folder listing reaches the
// page only as a name and an opaque token; a command that needs the file presents the token with
// the kind of use it expects and gets the path back once.
//
// THREAD SAFETY: the process-wide store (token_store()) is one of the two pieces of state the
// core keeps between commands. Its lock is held only inside one call. The dropped-files queue
// takes its own lock before this one, never the other way round.

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "documents/client_folders.h"
#include "model/records.h"

namespace vellumark {

// What a token may be used for, fixed when it is issued.
enum class TokenKind { import_file, backup, restore };

// How long a token stays usable: it expires when this many whole seconds have passed.
inline constexpr std::chrono::seconds kTokenLifetime{900};

// A map from token text to the path it stands for, behind one lock, and the tokens in the order
// they were issued, so that an issue purges the expired ones from the front of that queue and
// costs the same however many tokens earlier listings left behind.
class TokenStore {
 public:
  // A new token of `kind` for `path` (kept exactly as given): 64 lower-case hexadecimal characters
  // from the system's cryptographic random source. Purges every expired token first. Never fails.
  std::string issue(TokenKind kind, std::filesystem::path path, const Clock& clock);

  // Issues one token of `kind` per path, in order, under one hold of the lock (a folder listing
  // issues thousands at once). The same as issue() for each path.
  std::vector<std::string> issue_all(TokenKind kind,
                                     const std::vector<std::filesystem::path>& paths,
                                     const Clock& clock);

  // The path behind `token` (compared byte for byte), removing the token. Fails with
  // "токен недействителен или уже использован" when unknown or used, "токен другого типа" when
  // issued for another kind (the token stays usable for its own), "токен просрочен" when
  // 900 seconds or more old (the token is removed).
  Result<std::filesystem::path> consume(std::string_view token, TokenKind kind, const Clock& clock);

  // How many tokens the store holds (used, purged and expired-and-consumed ones are gone).
  std::size_t size();

 private:
  using Moment = std::chrono::steady_clock::time_point;
  struct Entry {
    std::filesystem::path path;  // as the picker, drop or listing gave it
    TokenKind kind;              // the one use it serves
    Moment created;              // moment of issue, on the clock's steady time
  };
  struct Issued {
    Moment created;     // the moment the token was issued
    std::string token;  // its text; the entry may have been consumed since
  };

  // Removes the expired tokens at the front of the queue, and the queue's records of tokens
  // consumed meanwhile once they reach the front. The clock's steady time never goes back, so
  // the queue is in order of age. Called with the lock held.
  void purge_expired(Moment now);
  // Files `token`, made before the lock was taken. Called with the lock held.
  void add(const std::string& token, TokenKind kind, std::filesystem::path path, Moment now);

  std::mutex mutex_;                                // guards entries_ and issued_
  std::unordered_map<std::string, Entry> entries_;  // token text -> entry
  std::deque<Issued> issued_;  // the tokens issued and not yet purged (used ones too), oldest first
};

// The process's token store: empty at start, never written to disk.
TokenStore& token_store();

// token_store().issue(...).
std::string issue_token(TokenKind kind, std::filesystem::path path, const Clock& clock);

// token_store().consume(...).
Result<std::filesystem::path> consume_token(std::string_view token, TokenKind kind,
                                            const Clock& clock);

// A fresh "import" token for every listed file, in listing order.
std::vector<FileToken> issue_folder_tokens(const std::vector<ListedFile>& files,
                                           const Clock& clock);

}  // namespace vellumark
