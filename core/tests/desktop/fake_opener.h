#pragma once
// FakeOpener opens nothing: it records every request that reached it and answers with a set
// result, so the opening rules and commands are tested without a desktop.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/opener.h"

namespace vellumark {

class FakeOpener final : public Opener {
 public:
  Result<void> answer;  // what every request gives back; set before asking

  struct Call {
    std::string what;    // "reveal folder", "reveal item", "url" or "file"
    std::string target;  // the path or link as handed over
    bool operator==(const Call&) const = default;
  };

  Result<void> reveal(const std::filesystem::path& path, RevealKind kind) override {
    return record({kind == RevealKind::folder ? "reveal folder" : "reveal item", path.string()});
  }
  Result<void> open_url(const std::string& url) override { return record({"url", url}); }
  Result<void> open_file(const std::filesystem::path& path) override {
    return record({"file", path.string()});
  }

  std::vector<Call> calls() {
    std::lock_guard hold(mutex_);
    return calls_;
  }

 private:
  Result<void> record(Call call) {
    std::lock_guard hold(mutex_);
    calls_.push_back(std::move(call));
    return answer;
  }
  std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace vellumark
