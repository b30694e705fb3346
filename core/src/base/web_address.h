#pragma once
// An address of the web as the program reads it, before it is fetched, opened or logged: without
// the blanks pasted along with it, and with the scheme it begins with.

#include <string_view>

namespace vellumark {

// `url` as the web's URL standard reads it: the C0 control characters and spaces at either end
// are no part of it (a link pasted into the settings often brings a blank along).
std::string_view trimmed_web_address(std::string_view url);

// The scheme `url` begins with: an ASCII letter, then letters, digits, "+", "-" or ".", up to the
// first ":" (which it leaves out); empty when `url` begins with none.
std::string_view web_address_scheme(std::string_view url);

}  // namespace vellumark
