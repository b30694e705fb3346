#pragma once
// An object whose members are all texts, read straight into a map: the shape of the program's own
// small files (settings.json, export-folder.json). It is read by the core's cursor
// (json/text_reader.h), as downloaded text is: no JSON value is built on the way and nothing nested
// is followed. The JSON library reads only what has to become a value of free shape (a client's
// profile, a command's arguments).

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The members of `text` when it is exactly one JSON object whose every value is a string, with
// nothing but JSON white space around it; a repeated key keeps its last value. nullopt for
// anything else: malformed JSON or UTF-8, a byte-order mark, a value that is not a string, a
// second value after the object.
std::optional<std::map<std::string, std::string>> read_text_object(std::string_view text);

}  // namespace vellumark
