#include "ocr/marital_status.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"

namespace vellumark {

namespace {

enum class Status { single, married, divorced, widowed, civil_union };

// The phrases of marital status, as found and given; a longer one before any it holds. The page
// turns each into the option of its select that means the same (maritalOptions in
// app/src/lib/clients/documentValues.ts); the `shared_facts` test
// (core/tools/check_shared_facts.cmake) finds every phrase here among those the page knows.
constexpr std::string_view kMaritalPhrases[] = {
    "не состоит в браке", "состоит в браке", "разведена", "разведен", "вдовец", "вдова"};

struct Wording {
  std::string_view text;  // lower-case, as the text holds it
  Status status;
};

// Every wording of a status that a form or a document prints, the phrases above among them. They
// are found as they stand in the text; where one holds another, the longer is taken.
constexpr Wording kWordings[] = {
    {"не состоит в браке", Status::single},
    {"холост", Status::single},
    {"не замужем", Status::single},
    {"не женат", Status::single},
    {"состоит в браке", Status::married},
    {"женат", Status::married},
    {"замужем", Status::married},
    {"разведена", Status::divorced},
    {"разведен", Status::divorced},
    {"разведён", Status::divorced},
    {"в разводе", Status::divorced},
    {"вдовец", Status::widowed},
    {"вдова", Status::widowed},
    {"гражданский брак", Status::civil_union},
};

constexpr std::optional<Status> status_of(std::string_view text) {
  for (const Wording& wording : kWordings) {
    if (wording.text == text) return wording.status;
  }
  return std::nullopt;
}

constexpr bool every_phrase_has_its_status() {
  for (std::string_view phrase : kMaritalPhrases) {
    if (!status_of(phrase)) return false;
  }
  return true;
}
static_assert(every_phrase_has_its_status(), "each phrase given must be among the wordings");

// One option of the text: a wording, or several of one status joined, from `begin` to `end`.
struct Option {
  std::size_t begin;
  std::size_t end;
  Status status;
};

// Every wording in `lower`, in the order they stand, none inside another.
std::vector<Option> wordings_in(std::string_view lower) {
  std::vector<Option> found;
  for (const Wording& wording : kWordings) {
    for (std::size_t at = lower.find(wording.text); at != std::string_view::npos;
         at = lower.find(wording.text, at + 1)) {
      found.push_back({at, at + wording.text.size(), wording.status});
    }
  }
  std::sort(found.begin(), found.end(), [](const Option& a, const Option& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
  });
  std::vector<Option> apart;
  for (const Option& option : found) {
    if (apart.empty() || option.begin >= apart.back().end) apart.push_back(option);
  }
  return apart;
}

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// The end of an ending in brackets glued to a wording at `end` ("разведен(а)", "(-а)"), or `end`.
std::size_t after_glued_ending(std::string_view lower, std::size_t end) {
  constexpr std::size_t kLongestEnding = 3;  // characters between the brackets
  if (end >= lower.size() || lower[end] != '(') return end;
  std::size_t pos = end + 1;
  for (std::size_t n = 0; n < kLongestEnding && pos < lower.size() && lower[pos] != ')'; ++n) {
    std::size_t next = pos;
    const char32_t c = next_char(lower, next);
    if (c != '-' && (c < 0x0430 || c > 0x044F)) return end;  // a lower-case Cyrillic letter
    pos = next;
  }
  return pos < lower.size() && lower[pos] == ')' ? pos + 1 : end;
}

// True when only blanks and one '/' stand between `from` and `to`.
bool joined_by_slash(std::string_view lower, std::size_t from, std::size_t to) {
  int slashes = 0;
  for (std::size_t pos = from; pos < to; ++pos) {
    if (lower[pos] == '/') {
      ++slashes;
    } else if (!is_space_or_tab(lower[pos])) {
      return false;
    }
  }
  return slashes == 1;
}

// True when `wording` stands alone in round brackets that open just after byte `after`, blanks
// aside.
bool in_brackets_after(std::string_view lower, std::size_t after, const Option& wording) {
  std::size_t open = after;
  while (open < wording.begin && is_space_or_tab(lower[open])) ++open;
  if (open >= wording.begin || lower[open] != '(') return false;
  for (std::size_t pos = open + 1; pos < wording.begin; ++pos) {
    if (!is_space_or_tab(lower[pos])) return false;
  }
  std::size_t close = wording.end;
  while (close < lower.size() && is_space_or_tab(lower[close])) ++close;
  return close < lower.size() && lower[close] == ')';
}

// The options of `lower`: its wordings with their glued endings, those of one status joined by
// '/' made one.
std::vector<Option> options_in(std::string_view lower) {
  std::vector<Option> options;
  for (Option wording : wordings_in(lower)) {
    // A wording in brackets just after an option is a note on it ("не состоит в браке (гражданский
    // брак)"), no option of its own.
    if (!options.empty() && in_brackets_after(lower, options.back().end, wording)) continue;
    wording.end = after_glued_ending(lower, wording.end);
    if (!options.empty() && options.back().status == wording.status &&
        joined_by_slash(lower, options.back().end, wording.begin)) {
      options.back().end = wording.end;
    } else {
      options.push_back(wording);
    }
  }
  return options;
}

enum class Mark { none, tick, box };

bool is_tick(char32_t c) {
  switch (c) {
    case 'x':
    case 0x0445:  // Cyrillic "х"
    case 'v':
    case 0x2713:  // ✓
    case 0x2714:  // ✔
    case 0x2611:  // ☑
    case 0x2612:  // ☒
    case 0x25A0:  // ■
    case 0x2717:  // ✗
    case 0x2718:  // ✘
    case 0x22A0:  // ⊠
      return true;
    default:
      return false;
  }
}

bool is_box(char32_t c) {
  return c == 0x2610 || c == 0x25A1 || c == 0x25CB || c == 0x25EF;  // ☐ □ ○ ◯
}

// The mark that the token `token` (no white space in it but between brackets) is.
Mark mark_of(std::string_view token) {
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < token.size();) chars.push_back(next_char(token, pos));
  const bool bracketed = chars.size() >= 2 && (chars.front() == '[' || chars.front() == '(') &&
                         chars.back() == (chars.front() == '[' ? ']' : ')');
  if (bracketed) {
    std::vector<char32_t> inside;
    std::copy_if(chars.begin() + 1, chars.end() - 1, std::back_inserter(inside),
                 [](char32_t c) { return !is_unicode_space(c); });
    if (inside.empty()) return Mark::box;
    chars = inside;
  }
  if (chars.size() != 1) return Mark::none;
  if (is_tick(chars[0])) return Mark::tick;
  return is_box(chars[0]) ? Mark::box : Mark::none;
}

// True for the characters that part tokens: blanks and line breaks.
bool parts_tokens(char c) { return is_space_or_tab(c) || c == '\n' || c == '\r'; }

enum class Side { before, after };

// The most bytes a token that is a mark may have ("[✔]" has five). Longer tokens are not read to
// their end, so a text of long words is not read again for every option in it.
constexpr std::size_t kLongestMark = 8;

// Where the token beside byte `at` on `side` starts and ends, blanks between skipped, within its
// line; empty at `at` when the line ends there or the token is longer than any mark.
std::pair<std::size_t, std::size_t> token_beside(std::string_view lower, std::size_t at,
                                                 Side side) {
  const bool back = side == Side::before;
  auto more = [&](std::size_t pos) { return back ? pos > 0 : pos < lower.size(); };
  auto next_to = [&](std::size_t pos) { return lower[back ? pos - 1 : pos]; };
  auto step = [&](std::size_t& pos) { pos = back ? pos - 1 : pos + 1; };
  while (more(at) && is_space_or_tab(next_to(at))) step(at);
  std::size_t far = at;
  for (std::size_t length = 0; more(far) && !parts_tokens(next_to(far)); ++length) {
    if (length == kLongestMark) return {at, at};
    step(far);
  }
  return back ? std::pair{far, at} : std::pair{at, far};
}

// The mark beside `option` on `side`. An empty box written with a blank inside ("[ ]") is two
// tokens, read here as one.
Mark mark_beside(std::string_view lower, const Option& option, Side side) {
  auto [from, to] = token_beside(lower, side == Side::before ? option.begin : option.end, side);
  const std::string_view token = lower.substr(from, to - from);
  for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"(", ")"}}) {
    const std::string_view near = side == Side::before ? close : open;
    if (token != near) continue;
    auto [far_from, far_to] = token_beside(lower, side == Side::before ? from : to, side);
    const std::string_view far = lower.substr(far_from, far_to - far_from);
    if (far == (side == Side::before ? open : close)) {
      from = std::min(from, far_from);
      to = std::max(to, far_to);
    }
  }
  return mark_of(lower.substr(from, to - from));
}

// True when the marks of `options` (in the order they stand) read as standing before their
// options: on every line, nothing marks the last option from after, and on a line of several
// options one marks the first.
bool marks_stand_before(std::string_view lower, const std::vector<Option>& options) {
  const Option* first = nullptr;  // the first and the last option of the line read
  const Option* last = nullptr;
  auto line_reads_before = [&] {
    return first == nullptr ||
           (mark_beside(lower, *last, Side::after) == Mark::none &&
            (first == last || mark_beside(lower, *first, Side::before) != Mark::none));
  };
  std::size_t scanned = 0;
  for (const Option& option : options) {
    const bool new_line = std::find(lower.begin() + scanned, lower.begin() + option.begin, '\n') !=
                          lower.begin() + option.begin;
    scanned = option.begin;
    if (new_line) {
      if (!line_reads_before()) return false;
      first = nullptr;
    }
    if (first == nullptr) first = &option;
    last = &option;
  }
  return line_reads_before();
}

// The first phrase, in the order of kMaritalPhrases, of status `status` that `options` hold.
std::optional<std::string> phrase_of(std::string_view lower, const std::vector<Option>& options,
                                     Status status) {
  for (std::string_view phrase : kMaritalPhrases) {
    if (status_of(phrase) != status) continue;
    for (const Option& option : options) {
      if (option.status != status) continue;
      if (lower.substr(option.begin, option.end - option.begin).find(phrase) !=
          std::string_view::npos) {
        return std::string(phrase);
      }
    }
  }
  return std::nullopt;
}

// The one status of `options`; nullopt when they name none or several.
std::optional<Status> the_one_status(const std::vector<Option>& options) {
  if (options.empty()) return std::nullopt;
  for (const Option& option : options) {
    if (option.status != options.front().status) return std::nullopt;
  }
  return options.front().status;
}

}  // namespace

std::optional<std::string> find_marital_status(std::string_view lower) {
  const std::vector<Option> options = options_in(lower);
  std::vector<Option> ticked;
  std::copy_if(
      options.begin(), options.end(), std::back_inserter(ticked),
      [&](const Option& option) { return mark_beside(lower, option, Side::before) == Mark::tick; });
  if (ticked.empty()) {
    const bool boxed = std::any_of(options.begin(), options.end(), [&](const Option& option) {
      return mark_beside(lower, option, Side::before) == Mark::box ||
             mark_beside(lower, option, Side::after) == Mark::box;
    });
    auto status = the_one_status(options);
    if (!status || boxed) return std::nullopt;
    return phrase_of(lower, options, *status);
  }
  auto status = the_one_status(ticked);
  if (!status || !marks_stand_before(lower, options)) return std::nullopt;
  return phrase_of(lower, ticked, *status);
}

}  // namespace vellumark
