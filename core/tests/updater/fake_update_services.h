#pragma once
// Fakes of the two services an update ends with: FakeInstallerStarter starts nothing and
// FakeJournalExit ends nothing. Both write into one shared journal, so tests see the order in
// which the command used them.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/exit_request.h"
#include "updater/installer_start.h"

namespace vellumark {

// What the services were asked, in order ("start {path}", "exit {code}").
class UpdateJournal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class FakeInstallerStarter final : public InstallerStarter {
 public:
  explicit FakeInstallerStarter(UpdateJournal& journal) : journal_(journal) {}
  Result<void> answer;  // what every start gives back; set before asking

  Result<void> start_after_exit(const std::filesystem::path& installer) override {
    journal_.add("start " + installer.string());
    return answer;
  }

 private:
  UpdateJournal& journal_;
};

class FakeJournalExit final : public ExitRequest {
 public:
  explicit FakeJournalExit(UpdateJournal& journal) : journal_(journal) {}
  void request_exit(int code) override { journal_.add("exit " + std::to_string(code)); }

 private:
  UpdateJournal& journal_;
};

}  // namespace vellumark
