#include "model/records.h"

#include <array>

namespace vellumark {

namespace {
// The page names the same stages as ClientStage in app/src/lib/bridge/commandApi.ts; the
// `shared_facts` test (core/tools/check_shared_facts.cmake) holds the two lists to each other.
constexpr std::array<std::string_view, 6> kStageTexts = {"new",       "documents", "pack_ready",
                                                         "submitted", "approved",  "deal"};
}  // namespace

std::string_view stage_text(ClientStage stage) { return kStageTexts[static_cast<int>(stage)]; }

std::optional<ClientStage> stage_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kStageTexts.size(); ++i) {
    if (kStageTexts[i] == text) return static_cast<ClientStage>(i);
  }
  return std::nullopt;
}

}  // namespace vellumark
