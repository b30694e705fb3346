#pragma once
// FakePickers answers every dialog with a set answer, without showing anything, and records what
// each dialog was asked to show. With `hold` set, dialogs stay open until the test answers them,
// as a user who has not chosen yet. Dialogs may be asked from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "app/pickers.h"

namespace vellumark {

class FakePickers final : public PickerService {
 public:
  Result<PickedPath> answer = PickedPath();  // what each dialog gives back; set before asking
  bool hold = false;                         // keep dialogs open until answer_open()

  struct Call {
    std::string kind;  // "open", "save" or "folder"
    FileFilter filter;
    std::string suggested_name;
    std::filesystem::path start;  // where a folder dialog opens
  };
  std::vector<Call> calls;  // read once the dialogs are answered

  void open_file(const FileFilter& filter, PickedFn answered) override {
    record({"open", filter, "", {}}, std::move(answered));
  }
  void save_file(const FileFilter& filter, const std::string& suggested,
                 PickedFn answered) override {
    record({"save", filter, suggested, {}}, std::move(answered));
  }
  void choose_folder(const std::filesystem::path& start, PickedFn answered) override {
    record({"folder", {}, "", start}, std::move(answered));
  }

  // How many dialogs are open now.
  std::size_t open_count() {
    std::lock_guard hold_lock(mutex_);
    return open_.size();
  }
  // Closes every open dialog with `result`.
  void answer_open(const Result<PickedPath>& result) {
    std::vector<PickedFn> open;
    {
      std::lock_guard hold_lock(mutex_);
      open.swap(open_);
    }
    for (PickedFn& answered : open) answered(result);
  }

 private:
  void record(Call call, PickedFn answered) {
    Result<PickedPath> now;
    {
      std::lock_guard hold_lock(mutex_);
      calls.push_back(std::move(call));
      if (hold) {
        open_.push_back(std::move(answered));
        return;
      }
      now = answer;
    }
    answered(std::move(now));
  }

  std::mutex mutex_;
  std::vector<PickedFn> open_;  // dialogs held open
};

}  // namespace vellumark
