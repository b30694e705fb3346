#include "base/log_names.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/longest_matches.h"
#include "base/utf8.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// The marks around a private name in a trail: "shift out" and "shift in".
constexpr char kOpen = '\x0E';
constexpr char kClose = '\x0F';
// What the log shows in place of what it hides.
constexpr std::string_view kHidden = "…";
// A part of a name shorter than this many characters is hidden only inside the whole name: a
// single letter or digit names no one, and hiding it everywhere would blot out the line.
constexpr std::size_t kShortestHiddenPart = 2;

// One name of a path, as bytes of the path's text.
struct Part {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The names of `path` split at "/", without empty names and ".".
std::vector<Part> parts_of(std::string_view path) {
  std::vector<Part> parts;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(begin, end - begin);
    if (!name.empty() && name != ".") parts.push_back({begin, end});
    begin = end + 1;
  }
  return parts;
}

std::string_view text_of(std::string_view path, const Part& part) {
  return path.substr(part.begin, part.end - part.begin);
}

// How many names of `path` the folder `folder` takes when it holds `path` (both absolute,
// compared name by name); nullopt when it does not hold it.
std::optional<std::size_t> names_taken_by(std::string_view path, const std::vector<Part>& parts,
                                          const fs::path& folder) {
  const std::string& folder_text = folder.native();
  if (!path.starts_with('/') || !folder_text.starts_with('/')) return std::nullopt;
  const std::vector<Part> folder_parts = parts_of(folder_text);
  if (folder_parts.size() > parts.size()) return std::nullopt;
  for (std::size_t i = 0; i < folder_parts.size(); ++i) {
    if (text_of(folder_text, folder_parts[i]) != text_of(path, parts[i])) return std::nullopt;
  }
  return folder_parts.size();
}

// A text to hide wherever it stands in a line, and what stands there instead.
struct Hidden {
  std::string text;
  std::string shown;
};

// How a marked name shows: its own form in the line, and what else of it is hidden.
struct Shown {
  std::string form;
  std::vector<Hidden> hidden;
};

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_char(text, pos);
  return count;
}

void hide_part(std::vector<Hidden>& hidden, std::string_view part) {
  if (char_count(part) >= kShortestHiddenPart) {
    hidden.push_back({std::string(part), std::string(kHidden)});
  }
}

Shown shown_name(std::string_view name, const LogFolders& folders) {
  const std::vector<Part> parts = parts_of(name);
  // The deepest known folder that holds the name decides.
  std::optional<std::size_t> taken;
  bool own = false;
  const auto consider = [&](const std::vector<fs::path>& list, bool program_own) {
    for (const fs::path& folder : list) {
      const std::optional<std::size_t> names = names_taken_by(name, parts, folder);
      if (names && (!taken || *names > *taken)) {
        taken = names;
        own = program_own;
      }
    }
  };
  consider(folders.naming_clients, false);
  consider(folders.program_own, true);

  Shown shown;
  if (taken && (own || *taken == parts.size())) {
    shown.form = std::string(name);
    return shown;
  }
  if (!taken) {
    shown.form = std::string(kHidden);
    if (!name.empty()) shown.hidden.push_back({std::string(name), shown.form});
    if (!parts.empty()) hide_part(shown.hidden, text_of(name, parts.back()));
    return shown;
  }
  const Part& first_hidden = parts[*taken];
  const std::size_t kept_end = *taken == 0 ? 1 : parts[*taken - 1].end;
  shown.form = std::string(name.substr(0, kept_end));
  if (!shown.form.ends_with('/')) shown.form.push_back('/');
  shown.form.append(kHidden);
  shown.hidden.push_back({std::string(name), shown.form});
  shown.hidden.push_back({std::string(name.substr(first_hidden.begin)), std::string(kHidden)});
  for (std::size_t i = *taken; i < parts.size(); ++i)
    hide_part(shown.hidden, text_of(name, parts[i]));
  return shown;
}

// `line` with every text of `hidden` replaced where it stands, from the start: at each place the
// longest text that starts there (of equal ones, the first in `hidden`), the line going on after
// it. Linear in the line and the texts, however many texts and however alike.
std::string replaced(std::string_view line, const std::vector<Hidden>& hidden) {
  std::vector<std::string> texts;
  texts.reserve(hidden.size());
  for (const Hidden& h : hidden) texts.push_back(h.text);
  const LongestMatches matches(texts, line);
  std::string out;
  out.reserve(line.size());
  for (std::size_t pos = 0; pos < line.size();) {
    if (const std::optional<std::size_t> found = matches.at(pos)) {
      out.append(hidden[*found].shown);
      pos += hidden[*found].text.size();
    } else {
      out.push_back(line[pos++]);
    }
  }
  return out;
}

}  // namespace

std::string private_name(std::string_view name) {
  std::string marked(1, kOpen);
  for (char c : repair_utf8(name)) {
    if (c == kOpen || c == kClose) {
      marked.append("\uFFFD");
    } else {
      marked.push_back(c);
    }
  }
  marked.push_back(kClose);
  return marked;
}

std::string private_name(const fs::path& path) { return private_name(path.native()); }

Failure naming(std::string_view text, std::string_view name) {
  std::string shown(text);
  return Failure(shown + std::string(name), shown + private_name(name));
}

Failure naming(std::string_view text, const fs::path& path) { return naming(text, path.native()); }

std::string without_private_names(std::string_view line, const LogFolders& folders) {
  std::string composed;
  composed.reserve(line.size());
  std::vector<Hidden> hidden;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t mark = line.find_first_of(std::string_view("\x0E\x0F", 2), pos);
    composed.append(line.substr(pos, mark == std::string_view::npos ? mark : mark - pos));
    if (mark == std::string_view::npos) break;
    pos = mark + 1;
    if (line[mark] == kClose) continue;  // a mark that closes nothing: no part of any name
    const std::size_t close = line.find(kClose, pos);
    if (close == std::string_view::npos) {
      composed.append(kHidden);
      break;
    }
    Shown shown = shown_name(line.substr(pos, close - pos), folders);
    composed.append(shown.form);
    for (Hidden& h : shown.hidden) hidden.push_back(std::move(h));
    pos = close + 1;
  }
  return hidden.empty() ? composed : replaced(composed, hidden);
}

}  // namespace vellumark
