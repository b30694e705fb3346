#pragma once
// The names a C++ source defines for itself, read from its tokens at namespace scope (outside
// every class and function body):
//   - everything declared inside an anonymous namespace: functions, variables, constants, types,
//     the enumerators of an enum without `class`, aliases, templates of these;
//   - functions and variables declared `static`; const and constexpr variables that are neither
//     `extern` nor `inline` (these three have internal linkage whatever their namespace);
//   - types, aliases and concepts defined in the source, and inline, constexpr and template
//     functions defined in it: the linker refuses none of these when two sources repeat them;
//   - the class that a test of GoogleTest (TEST, TEST_F, TEST_P) defines, Suite_Name_Test, and
//     the functions INSTANTIATE_TEST_SUITE_P(Prefix, Suite) defines.
// Operators and PrintTo, which are overloaded for each type by design, are named with their
// parameter types ("operator<<(std::ostream&, const Row&)").
//
// Read as this repository writes C++ (formatted by clang-format): both sides of an #if are read.
// Not read: what a macro expands to (a use of a name of capitals followed by parentheses,
// `NAME(...)`, is taken as a macro's), the second name of a declaration of several (`int a, b;`
// gives `a`), explicit specializations and instantiations. External functions and variables are
// not the source's own: the linker refuses a repeated one in every build.

#include <string>
#include <vector>

#include "internal_names/tokens.h"

namespace internal_names {

// One name a source defines for itself.
struct OwnName {
  std::string name;  // the name, or for an operator or PrintTo its name and parameter types
  int line;
  // For an alias (of a type or of a namespace), what it names: an alias repeated for the same
  // thing is valid C++. Empty for every other name.
  std::string aliased;
};

// The names the source of `tokens` defines for itself, in the order they appear; a name defined
// twice in it (an overload, a declaration before its definition) appears twice. Throws ReadFault
// when the source's braces, brackets or parentheses do not pair, so that nothing goes unread.
std::vector<OwnName> own_names(std::vector<Token> tokens);

}  // namespace internal_names
