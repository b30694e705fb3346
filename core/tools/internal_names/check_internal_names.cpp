// Build-time check: no two sources of one target define the same name of their own. The build
// compiles a target's sources in batches (CMake's unity build), and a batch is one translation
// unit: two helpers of one name in it are a redefinition, or worse, an overload that makes one
// file's call bind to the other file's helper. Which sources share a batch follows the order of
// the lists and the batch size, so such a pair stays hidden until a source is added or moved;
// this check names it at once, with the place of each definition.
//
// Usage: check_internal_names <core folder> <target sources file>...
//   Each target sources file holds one "<target> <source>" a line, as build_inputs.cmake writes
//   it when the build is configured (target_sources.txt); a source is relative to the core
//   folder or absolute. Several files (the test build's and the fuzzing build's) are read as one
//   list.
//
// What a source defines for itself is own_names.h's to say. A name counts once per target
// whatever namespace holds it. An alias repeated with the same text (`namespace fs =
// std::filesystem;`, `using Call = FakeOpener::Call;`) is valid C++ and no fault, since the names
// in that text are held by this check too; one name for two different things is. Headers are not
// read: a batch reads each header once, behind its #pragma once. Sources that the build names
// through generator expressions are not listed.
//
// Fails with exit code 1 and a line per repeated name on standard error; 2 when an input cannot
// be read (a source whose braces do not pair among them).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "internal_names/own_names.h"
#include "internal_names/tokens.h"

namespace fs = std::filesystem;
using internal_names::OwnName;
using internal_names::ReadFault;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ReadFault{"cannot open " + path.string()};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The names `source` (as the build lists it) defines for itself, read from `path`.
std::vector<OwnName> own_names_of(const std::string& source, const fs::path& path) {
  try {
    const std::string text = read_file(path);
    return internal_names::own_names(internal_names::read_tokens(text));
  } catch (const ReadFault& fault) {
    throw ReadFault{"cannot read " + source + ": " + fault.message};
  }
}

// Each target's sources, as the build lists them, from the files the build wrote. A file that
// lists nothing is refused: the check would pass without reading a source.
std::map<std::string, std::set<std::string>> read_targets(const std::vector<fs::path>& files) {
  std::map<std::string, std::set<std::string>> targets;
  for (const fs::path& file : files) {
    std::istringstream lines(read_file(file));
    std::string line;
    bool listed = false;
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      const std::size_t space = line.find(' ');
      if (space == std::string::npos || space == 0 || space + 1 == line.size()) {
        throw ReadFault{file.string() + ": not \"<target> <source>\": " + line};
      }
      targets[line.substr(0, space)].insert(line.substr(space + 1));
      listed = true;
    }
    if (!listed) throw ReadFault{file.string() + " lists no source"};
  }
  return targets;
}

// "a, b and c".
std::string listing(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out += k + 1 == items.size() ? " and " : ", ";
    out += items[k];
  }
  return out;
}

// The names each source defines for itself, each source read once whatever the targets that
// compile it.
class SourceNames {
 public:
  explicit SourceNames(fs::path root) : root_(std::move(root)) {}

  const std::vector<OwnName>& of(const std::string& source) {
    auto found = read_.find(source);
    if (found == read_.end()) {
      const fs::path path = fs::path(source).is_absolute() ? fs::path(source) : root_ / source;
      found = read_.emplace(source, own_names_of(source, path)).first;
    }
    return found->second;
  }

 private:
  fs::path root_;
  std::map<std::string, std::vector<OwnName>> read_;
};

// A line for each name that two or more of the target's sources define for themselves:
// "name (target): a.cpp:3 and b.cpp:9", each source at its first definition of the name.
std::vector<std::string> repeats_in(const std::string& target, const std::set<std::string>& sources,
                                    SourceNames& names) {
  std::map<std::string, std::vector<std::pair<std::string, OwnName>>> places;
  for (const std::string& source : sources) {
    std::set<std::string> seen;
    for (const OwnName& own : names.of(source)) {
      if (seen.insert(own.name).second) places[own.name].emplace_back(source, own);
    }
  }
  std::vector<std::string> repeats;
  for (const auto& [name, defined] : places) {
    if (defined.size() < 2) continue;
    const bool same_alias = std::all_of(defined.begin(), defined.end(), [&](const auto& place) {
      return !place.second.aliased.empty() && place.second.aliased == defined[0].second.aliased;
    });
    if (same_alias) continue;
    std::vector<std::string> where;
    for (const auto& [source, own] : defined)
      where.push_back(source + ":" + std::to_string(own.line));
    repeats.push_back(name + " (" + target + "): " + listing(where));
  }
  return repeats;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: check_internal_names <core folder> <target sources file>...\n";
    return 2;
  }
  try {
    SourceNames names(argv[1]);
    std::vector<std::string> faults;
    for (const auto& [target, sources] : read_targets({argv + 2, argv + argc})) {
      for (std::string& repeat : repeats_in(target, sources, names)) faults.push_back(repeat);
    }
    if (faults.empty()) return 0;
    std::cerr << "names of a source's own repeat within a target, so a build that compiles those "
                 "sources in one batch fails, or binds one file's use to the other's definition; "
                 "give the helper one home, or each a name that says what it does:\n";
    for (const std::string& fault : faults) std::cerr << "  " << fault << "\n";
    return 1;
  } catch (const ReadFault& fault) {
    std::cerr << "check_internal_names: " << fault.message << "\n";
    return 2;
  }
}
