#include "base/failure.h"

#include <utility>

namespace vellumark {

namespace {

std::string joined(std::string_view step, std::string_view trail) {
  std::string text;
  text.reserve(step.size() + 2 + trail.size());
  text.append(step).append(": ").append(trail);
  return text;
}

}  // namespace

Failure::Failure(std::string text) : text(std::move(text)), trail(this->text) {}

Failure::Failure(const char* text) : Failure(std::string(text)) {}

Failure::Failure(std::string_view text) : Failure(std::string(text)) {}

Failure::Failure(std::string text, std::string trail)
    : text(std::move(text)), trail(std::move(trail)) {}

Failure Failure::within(std::string_view step) const& { return Failure(*this).within(step); }

Failure Failure::within(std::string_view step) && {
  if (!step.empty()) trail = joined(step, trail);
  return std::move(*this);
}

Failure Failure::prefixed(std::string_view prefix) const& {
  return Failure(*this).prefixed(prefix);
}

Failure Failure::prefixed(std::string_view prefix) && {
  text.insert(0, prefix);
  return std::move(*this);
}

Failure Failure::retold(std::string new_text) const& {
  return Failure(*this).retold(std::move(new_text));
}

Failure Failure::retold(std::string new_text) && {
  text = std::move(new_text);
  return std::move(*this);
}

}  // namespace vellumark
