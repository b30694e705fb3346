/*
 * Turns driver steps into one-line texts and reads them back, and derives each step's names, ids
 * and file bytes from its time `at`. step_text() writes the kind word, then `at`, then the fields
 * that kind uses, all separated by single blanks. parse_step() splits on those blanks, matches the
 * first word against kKindNames, and checks the word count and numbers for that kind. Because
 * every derived name and file depends on `at`, steps at different seconds produce different files.
 */
#include "kill/kill_steps.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace vellumark::kill_test {
namespace {

// The order must follow StepKind: kind_text() indexes this array by the enum's value, and
// parse_step() casts a found index back to it.
constexpr std::array<std::string_view, 10> kKindNames = {"create",   "upsert",  "stage",  "setting",
                                                         "backup",   "restore", "import", "form",
                                                         "download", "scan"};

// Splits on each single blank, so two blanks in a row yield an empty word: "a  b" gives "a", "",
// "b". An empty text gives no words.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    std::size_t end = text.find(' ');
    words.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return words;
}

// Succeeds only when the whole word is the number: "12x" and "" fail, and "-3" fails for unsigned
// fields.
template <class Number>
bool read_number(std::string_view text, Number& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Bytes that differ from step to step from the first line on, then filled to `size`.
std::string stamped_bytes(std::string_view kind, std::int64_t at, std::size_t size) {
  // The header comes first, so two steps' bytes differ from the first line on.
  std::string bytes = fmt::format("{} {}\n", kind, at);
  // The fill letter follows `at`, so at 27 fills with 'b'. A `size` below the header's length
  // leaves the header whole and unfilled.
  bytes.resize(std::max(size, bytes.size()), static_cast<char>('a' + at % 26));
  return bytes;
}

}  // namespace

std::string_view kind_text(StepKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string step_text(const Step& s) {
  std::string_view kind = kind_text(s.kind);
  switch (s.kind) {
    case StepKind::create:
    case StepKind::stage:
      return fmt::format("{} {} {} {}", kind, s.at, s.client, s.stage);
    case StepKind::upsert:
      return fmt::format("{} {} {} {} {} {}", kind, s.at, s.client, s.stage, s.revision, s.padding);
    case StepKind::setting:
      return fmt::format("{} {} {} {}", kind, s.at, s.key, s.value);
    case StepKind::backup:
    case StepKind::restore:
      return fmt::format("{} {} {}", kind, s.at, s.path);
    case StepKind::import:
    case StepKind::form:
      return fmt::format("{} {} {} {}", kind, s.at, s.client, s.padding);
    case StepKind::download:
      return fmt::format("{} {} {}", kind, s.at, s.padding);
    case StepKind::scan:
      return fmt::format("{} {} {}", kind, s.at, s.client);
  }
  // Reached only for a value outside the enum.
  return "";
}

std::optional<Step> parse_step(std::string_view text) {
  std::vector<std::string_view> w = words_of(text);
  // Every kind needs at least its kind word, its time and one more word.
  if (w.size() < 3) return std::nullopt;
  Step s;
  std::size_t kind = 0;
  while (kind < kKindNames.size() && kKindNames[kind] != w[0]) ++kind;
  if (kind == kKindNames.size() || !read_number(w[1], s.at)) return std::nullopt;
  s.kind = static_cast<StepKind>(kind);
  switch (s.kind) {
    case StepKind::create:
    case StepKind::stage:
      if (w.size() != 4) return std::nullopt;
      s.client = w[2];
      s.stage = w[3];
      return s;
    case StepKind::upsert:
      // Both numbers must read in full; otherwise the line is not an upsert.
      if (w.size() != 6 || !read_number(w[4], s.revision) || !read_number(w[5], s.padding)) {
        return std::nullopt;
      }
      s.client = w[2];
      s.stage = w[3];
      return s;
    case StepKind::setting:
      if (w.size() != 4) return std::nullopt;
      s.key = w[2];
      s.value = w[3];
      return s;
    case StepKind::backup:
    case StepKind::restore:
      if (w.size() != 3) return std::nullopt;
      s.path = w[2];
      return s;
    case StepKind::import:
    case StepKind::form:
      if (w.size() != 4 || !read_number(w[3], s.padding)) return std::nullopt;
      s.client = w[2];
      return s;
    case StepKind::download:
      if (w.size() != 3 || !read_number(w[2], s.padding)) return std::nullopt;
      return s;
    case StepKind::scan:
      if (w.size() != 3) return std::nullopt;
      s.client = w[2];
      return s;
  }
  return std::nullopt;
}

std::string profile_text(const Step& step) {
  // fmt needs the JSON braces doubled. The notes are `padding` letters 'x', so their length reads
  // back as the padding.
  return fmt::format(R"({{"rev":{},"name":"Клиент {}","notes":"{}"}})", step.revision, step.client,
                     std::string(step.padding, 'x'));
}

std::string safety_copy_name(std::int64_t at) {
  return fmt::format("vellumark-pre-restore-{}.db", at);
}

std::string import_bytes(std::int64_t at, std::size_t size) {
  // Stamped with the kind word "scan" and `at`, so each import time yields its own bytes and hash.
  return stamped_bytes("scan", at, size);
}

std::string document_id(std::int64_t at) { return fmt::format("k{}", at); }

std::string document_file(const Step& step) {
  // A scan at 5 stores "k5.pdf"; an import at 5 stores "k5.png".
  return document_id(step.at) + (step.kind == StepKind::scan ? ".pdf" : ".png");
}

std::string installer_version(std::int64_t at) { return fmt::format("9.{}", at); }

std::string installer_bytes(std::int64_t at, std::size_t size) {
  return stamped_bytes("#!/bin/sh\n# installer", at, size);
}

}  // namespace vellumark::kill_test
