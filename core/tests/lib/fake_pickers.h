#pragma once
// FakePickers answers every dialog with a set answer, without showing anything, and records what
// each dialog was asked to show. Dialogs may be asked from task threads.

#include <mutex>
#include <string>
#include <vector>

#include "lib/pickers.h"

namespace vellumark {

class FakePickers final : public PickerService {
 public:
  Result<PickedPath> answer = PickedPath();  // what each dialog gives back; set before asking

  struct Call {
    std::string kind;  // "open", "save" or "folder"
    FileFilter filter;
    std::string suggested_name;
  };
  std::vector<Call> calls;  // read once the dialogs are answered

  Result<PickedPath> open_file(const FileFilter& filter) override {
    return record({"open", filter, ""});
  }
  Result<PickedPath> save_file(const FileFilter& filter, const std::string& suggested) override {
    return record({"save", filter, suggested});
  }
  Result<PickedPath> choose_folder() override { return record({"folder", {}, ""}); }

 private:
  Result<PickedPath> record(Call call) {
    std::lock_guard hold(mutex_);
    calls.push_back(std::move(call));
    return answer;
  }
  std::mutex mutex_;
};

}  // namespace vellumark
