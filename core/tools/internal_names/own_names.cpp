#include "internal_names/own_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace internal_names {

namespace {

bool is(const Token& token, std::string_view text) { return token.text == text; }

bool is_word(const Token& token) { return token.kind == TokenKind::identifier; }

// A macro's name as this repository writes them: capitals, digits and underscores.
bool is_macro_name(const Token& token) {
  if (!is_word(token) || !std::isupper(static_cast<unsigned char>(token.text[0]))) return false;
  return std::all_of(token.text.begin(), token.text.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Words after which a parenthesis is no parameter list.
bool is_operator_word(std::string_view word) {
  return word == "decltype" || word == "alignas" || word == "__attribute__" || word == "noexcept" ||
         word == "sizeof" || word == "alignof" || word == "requires" || word == "static_assert" ||
         word == "throw" || word == "explicit";
}

// Reads the declarations at namespace scope of one source's tokens, keeping the names that are
// the source's own.
class OwnNameReader {
 public:
  explicit OwnNameReader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::vector<OwnName> names() {
    while (at_ < tokens_.size()) {
      const Token& token = tokens_[at_];
      if (is(token, "}")) {
        if (scopes_.empty()) fail("a } closes nothing", token.line);
        scopes_.pop_back();
        ++at_;
      } else if (is(token, ";")) {
        ++at_;
      } else {
        read_declaration();
      }
    }
    if (!scopes_.empty()) fail("a namespace is never closed", scopes_.back().line);
    return std::move(found_);
  }

 private:
  struct Scope {
    bool anonymous;  // inside an anonymous namespace, at any depth
    int line;        // where it opens
  };

  // What a declaration declares, as far as this check is concerned.
  enum class Kind { none, function, variable, type, alias };

  [[noreturn]] static void fail(const std::string& what, int line) {
    throw ReadFault{"line " + std::to_string(line) + ": " + what};
  }

  bool in_anonymous() const { return !scopes_.empty() && scopes_.back().anonymous; }

  const Token& token_at(std::size_t index, int line) const {
    if (index >= tokens_.size()) fail("a declaration is never finished", line);
    return tokens_[index];
  }

  // The index after the group that opens at `open` ("(", "[" or "{"), nested groups included.
  std::size_t after_group(std::size_t open) const {
    const int line = tokens_[open].line;
    std::vector<char> closers;
    std::size_t index = open;
    do {
      const Token& token = token_at(index, line);
      if (is(token, "(")) closers.push_back(')');
      if (is(token, "[")) closers.push_back(']');
      if (is(token, "{")) closers.push_back('}');
      if (token.text.size() == 1 && (is(token, ")") || is(token, "]") || is(token, "}"))) {
        if (closers.empty() || closers.back() != token.text[0]) {
          fail("a " + token.text + " closes no group", token.line);
        }
        closers.pop_back();
      }
      ++index;
    } while (!closers.empty());
    return index;
  }

  void add(std::string name, int line, std::string aliased = "") {
    found_.push_back({std::move(name), line, std::move(aliased)});
  }

  // One declaration from `at_`: up to its ";", or its body's "}" for a function, or the "{" that
  // opens a namespace or a linkage block.
  void read_declaration() {
    const int line = tokens_[at_].line;
    if (is_macro_name(tokens_[at_]) && at_ + 1 < tokens_.size() && is(tokens_[at_ + 1], "(")) {
      read_macro_use();
      return;
    }
    bool templated = false;
    bool specialization = false;
    if (is(tokens_[at_], "template")) {
      templated = true;
      ++at_;
      if (at_ < tokens_.size() && is(tokens_[at_], "<")) {
        specialization = at_ + 1 < tokens_.size() && is(tokens_[at_ + 1], ">");
        skip_angles();
      } else {
        specialization = true;  // an explicit instantiation
      }
    }
    std::vector<Token> head;
    bool initializers = false;  // among a constructor's member initializers, after its ":"
    while (true) {
      const Token& token = token_at(at_, line);
      if (is(token, ";")) {
        ++at_;
        if (!specialization) record(head, shape_of(head, false), templated, false, {});
        return;
      }
      // A member's braced initializer ("Job::Job() : state_{} {") is no body.
      const bool braced_member =
          initializers && !head.empty() && (is_word(head.back()) || is(head.back(), ">"));
      if (is(token, "{") && !braced_member) {
        open_brace(head, templated, specialization);
        return;
      }
      if (is(token, "}")) fail("a declaration ends without its ;", token.line);
      if (is(token, ":") && !head.empty() && is(head.back(), ")")) initializers = true;
      if (is(token, "(") || is(token, "[") || is(token, "{")) {
        const std::size_t end = after_group(at_);
        head.insert(head.end(), tokens_.begin() + at_, tokens_.begin() + end);
        at_ = end;
      } else {
        head.push_back(token);
        ++at_;
      }
    }
  }

  // `template <...>`: `at_` is on the "<"; parentheses inside are skipped as groups.
  void skip_angles() {
    const int line = tokens_[at_].line;
    int depth = 0;
    do {
      const Token& token = token_at(at_, line);
      if (is(token, "(") || is(token, "[") || is(token, "{")) {
        at_ = after_group(at_);
        continue;
      }
      if (is(token, "<")) ++depth;
      if (is(token, ">")) --depth;
      ++at_;
    } while (depth > 0);
  }

  // NAME(...) with an optional body or ";": a macro's use. A test of GoogleTest defines the class
  // Suite_Name_Test.
  void read_macro_use() {
    const Token& macro = tokens_[at_];
    const std::size_t open = at_ + 1;
    at_ = after_group(open);
    const bool two_words = at_ - open >= 5 && is_word(tokens_[open + 1]) &&
                           is(tokens_[open + 2], ",") && is_word(tokens_[open + 3]);
    if (two_words && (macro.text == "TEST" || macro.text == "TEST_F" || macro.text == "TEST_P")) {
      add(tokens_[open + 1].text + "_" + tokens_[open + 3].text + "_Test", macro.line);
    }
    if (two_words && macro.text == "INSTANTIATE_TEST_SUITE_P") {
      // It defines functions named after both words, internal to the source.
      add(macro.text + "(" + tokens_[open + 1].text + ", " + tokens_[open + 3].text + ")",
          macro.line);
    }
    if (at_ < tokens_.size() && is(tokens_[at_], "{")) {
      at_ = after_group(at_);
    } else if (at_ < tokens_.size() && (is(tokens_[at_], "->") || is(tokens_[at_], "."))) {
      // A use that goes on as an expression, BENCHMARK(f)->Arg(1);, ends at its ";".
      while (!is(token_at(at_, macro.line), ";")) {
        at_ = is(tokens_[at_], "(") || is(tokens_[at_], "[") || is(tokens_[at_], "{")
                  ? after_group(at_)
                  : at_ + 1;
      }
      ++at_;
    } else if (at_ < tokens_.size() && is(tokens_[at_], ";")) {
      ++at_;
    }
  }

  // A "{" at the end of a declaration's head (`at_` is on it): a namespace or linkage block opens,
  // or a body or an initializer follows.
  void open_brace(const std::vector<Token>& head, bool templated, bool specialization) {
    const int line = tokens_[at_].line;
    std::size_t first = 0;
    if (!head.empty() && is(head[0], "inline")) first = 1;
    if (first < head.size() && is(head[first], "namespace")) {
      scopes_.push_back({in_anonymous() || head.size() == first + 1, line});
      ++at_;
      return;
    }
    if (head.size() == 2 && is(head[0], "extern") && head[1].kind == TokenKind::literal) {
      scopes_.push_back({in_anonymous(), line});
      ++at_;
      return;
    }
    const Range body{at_, after_group(at_)};
    at_ = body.end;
    const Shape shape = shape_of(head, true);
    if (!specialization) record(head, shape, templated, true, body);
    if (shape.kind == Kind::function) return;
    // A type's body or a variable's initializer: the declaration goes on to its ";". After a
    // type's body, the first word names a variable of that type ("const struct {...} kCases[]").
    const Token* declarator = nullptr;
    while (true) {
      const Token& token = token_at(at_, line);
      if (is(token, ";")) {
        ++at_;
        break;
      }
      if (shape.kind == Kind::type && declarator == nullptr && is_word(token)) declarator = &token;
      at_ = is(token, "(") || is(token, "[") || is(token, "{") ? after_group(at_) : at_ + 1;
    }
    if (declarator != nullptr && !specialization) {
      Shape variable;
      variable.kind = Kind::variable;
      variable.name = declarator;
      variable.is_static = holds(head, "static");
      variable.is_constexpr = holds(head, "constexpr");
      variable.is_const = holds(head, "const");
      record(head, variable, templated, false, {});
    }
  }

  struct Range {
    std::size_t begin = 0;  // the "{"
    std::size_t end = 0;    // after the "}"
  };

  // What a declaration declares and how.
  struct Shape {
    Kind kind = Kind::none;
    // The name it declares; null when it declares none of its own here (a qualified name, a
    // forward declaration, a using-directive).
    const Token* name = nullptr;
    std::string operator_name;  // for an operator: "operator==", "operator()", ...
    bool is_static = false;
    bool is_inline = false;
    bool is_constexpr = false;  // constexpr or consteval
    bool is_const = false;      // const itself: no "*" after the last const, no reference
    bool is_enum = false;       // an enum without `class`
    bool is_reference = false;
    std::string aliased;         // for an alias, what it names
    std::size_t parameters = 0;  // for a function, the index of its "(" in the head
  };

  // The tokens of `head` from `from` on, spaced only between words.
  static std::string joined(const std::vector<Token>& head, std::size_t from) {
    std::string out;
    for (std::size_t k = from; k < head.size(); ++k) {
      if (k > from && is_word(head[k - 1]) && is_word(head[k])) out += ' ';
      out += head[k].text;
    }
    return out;
  }

  static bool is_class_key(const Token& token) {
    return is(token, "class") || is(token, "struct") || is(token, "union") || is(token, "enum");
  }

  static bool holds(const std::vector<Token>& head, std::string_view word) {
    return std::any_of(head.begin(), head.end(), [&](const Token& t) { return is(t, word); });
  }

  // The shape of the declaration `head` (its tokens before the ";" or the body's "{").
  static Shape shape_of(const std::vector<Token>& head, bool has_body) {
    std::size_t i = 0;
    while (i < head.size() && is(head[i], "[")) i = skip_in(head, i) + 1;  // attributes
    Shape shape;
    if (i >= head.size()) return shape;
    const Token& first = head[i];
    if (is(first, "using")) {
      shape.kind = Kind::alias;
      if (i + 2 < head.size() && is_word(head[i + 1]) && is(head[i + 2], "=")) {
        shape.name = &head[i + 1];
        shape.aliased = joined(head, i + 3);
      }
      return shape;
    }
    if (is(first, "namespace")) {
      shape.kind = Kind::alias;
      if (i + 2 < head.size() && is(head[i + 2], "=")) {
        shape.name = &head[i + 1];
        shape.aliased = joined(head, i + 3);
      }
      return shape;
    }
    if (is(first, "static_assert") || is(first, "friend")) return shape;
    if (is(first, "extern")) {
      // Declared for another source, or defined for other sources (extern "C"): the linker's.
      const std::size_t after =
          i + 1 < head.size() && head[i + 1].kind == TokenKind::literal ? 2 : 1;
      shape = function_or_variable_shape(head, i + after, has_body);
      shape.name = nullptr;
      return shape;
    }
    if (holds(head, "typedef")) return typedef_shape(head);
    if (holds(head, "concept")) {
      shape.kind = Kind::type;
      for (std::size_t k = i; k + 1 < head.size(); ++k) {
        if (is(head[k], "concept")) shape.name = &head[k + 1];
      }
      return shape;
    }
    std::size_t key = i;
    while (key < head.size() && (is(head[key], "static") || is(head[key], "inline") ||
                                 is(head[key], "const") || is(head[key], "constexpr"))) {
      ++key;
    }
    if (key < head.size() && is_class_key(head[key])) {
      const Shape type = class_shape(head, key, has_body);
      if (type.kind != Kind::none) return type;
    }
    return function_or_variable_shape(head, i, has_body);
  }

  // typedef ... Name; or typedef ... (*Name)(...);
  static Shape typedef_shape(const std::vector<Token>& head) {
    Shape shape;
    shape.kind = Kind::alias;
    for (std::size_t k = 0; k + 2 < head.size(); ++k) {
      if (is(head[k], "(") && is(head[k + 1], "*") && is_word(head[k + 2])) {
        shape.name = &head[k + 2];
        return shape;
      }
    }
    for (std::size_t k = head.size(); k-- > 0;) {
      if (is_word(head[k])) {
        shape.name = &head[k];
        break;
      }
    }
    return shape;
  }

  // struct Name [final] [: bases] { ... }, enum [class] Name [: type] { ... }. A qualified name or
  // a specialization defines no name of its own here, nor does a forward declaration. None when
  // the class key only names the type of a function or a variable ("struct stat info;").
  static Shape class_shape(const std::vector<Token>& head, std::size_t key, bool has_body) {
    Shape shape;
    std::size_t at = key + 1;
    const bool is_enum = is(head[key], "enum");
    const bool scoped =
        is_enum && at < head.size() && (is(head[at], "class") || is(head[at], "struct"));
    if (scoped) ++at;
    while (at < head.size() && is(head[at], "[")) at = skip_in(head, at) + 1;
    if (at >= head.size() || !is_word(head[at])) {
      if (has_body) shape.kind = Kind::type;  // an unnamed class or enum
      shape.is_enum = is_enum && !scoped;
      return shape;
    }
    const std::size_t next = at + 1;
    if (next < head.size() && (is(head[next], "::") || is(head[next], "<"))) {
      shape.kind = Kind::type;  // a member class or a specialization, defined here
      return shape;
    }
    const bool whole_head = next == head.size() || is(head[next], ":") || is(head[next], "final");
    if (!whole_head) return shape;
    shape.kind = Kind::type;
    if (has_body) shape.name = &head[at];
    shape.is_enum = is_enum && !scoped;
    return shape;
  }

  // A function's or a variable's declaration, from its first token `first`.
  static Shape function_or_variable_shape(const std::vector<Token>& head, std::size_t first,
                                          bool has_body) {
    Shape shape;
    shape.kind = Kind::variable;
    int angles = 0;
    for (std::size_t k = first; k < head.size(); ++k) {
      const Token& token = head[k];
      if (is(token, "operator")) {
        shape.kind = Kind::function;
        std::size_t open = k + 1;
        std::string name = "operator";
        if (open + 1 < head.size() && is(head[open], "(") && is(head[open + 1], ")")) {
          name += "()";
          open += 2;
        }
        while (open < head.size() && !is(head[open], "(")) name += head[open++].text;
        if (open < head.size() && !(k >= 1 && is(head[k - 1], "::"))) {
          shape.name = &token;
          shape.operator_name = name;
          shape.parameters = open;
        }
        return shape;
      }
      if (angles == 0 && is(token, "(") && k > first && is_word(head[k - 1]) &&
          !is_operator_word(head[k - 1].text)) {
        // The parameter list of the word before it, or that word's parenthesised initializer.
        const bool qualified = k >= 2 && is(head[k - 2], "::");
        const bool initializer =
            !has_body &&
            (shape.is_constexpr || (k + 1 < head.size() && head[k + 1].kind == TokenKind::literal));
        if (!initializer) {
          shape.kind = Kind::function;
          shape.parameters = k;
        }
        if (!qualified) shape.name = &head[k - 1];
        return shape;
      }
      if (is(token, "(") || is(token, "[") || is(token, "{")) {
        // An array's bounds end the declarator; other groups (attributes, a pointer to a
        // function's "(*name)", decltype's operand) are skipped.
        if (angles == 0 && is(token, "[") && !(k + 1 < head.size() && is(head[k + 1], "["))) {
          break;
        }
        k = skip_in(head, k);
        continue;
      }
      if (is(token, "<")) ++angles;
      if (is(token, ">") && angles > 0) --angles;
      if (angles > 0) continue;
      if (is(token, "=")) break;
      if (is(token, "static")) shape.is_static = true;
      if (is(token, "inline")) shape.is_inline = true;
      if (is(token, "constexpr") || is(token, "consteval")) shape.is_constexpr = true;
      if (is(token, "const")) shape.is_const = true;
      if (is(token, "*")) shape.is_const = false;
      if (is(token, "&")) shape.is_reference = true;
      if (is_word(token)) shape.name = k >= 1 && is(head[k - 1], "::") ? nullptr : &token;
    }
    return shape;
  }

  // The index of the last token of the group that opens at `open` in `head`.
  static std::size_t skip_in(const std::vector<Token>& head, std::size_t open) {
    int depth = 0;
    for (std::size_t k = open; k < head.size(); ++k) {
      if (is(head[k], "(") || is(head[k], "[") || is(head[k], "{")) ++depth;
      if (is(head[k], ")") || is(head[k], "]") || is(head[k], "}")) --depth;
      if (depth == 0) return k;
    }
    return head.size() - 1;
  }

  // Adds the name `shape` declares when it is one of the source's own: internal, or one whose
  // repetition the linker would let pass.
  void record(const std::vector<Token>& head, const Shape& shape, bool templated, bool has_body,
              Range body) {
    if (shape.is_enum && has_body) add_enumerators(body);
    if (shape.name == nullptr) return;
    bool own = in_anonymous();
    switch (shape.kind) {
      case Kind::none:
        return;
      case Kind::type:
      case Kind::alias:
        own = true;
        break;
      case Kind::variable:
        own = own || shape.is_static ||
              ((shape.is_constexpr || shape.is_const) && !shape.is_inline && !shape.is_reference);
        break;
      case Kind::function:
        own = own || shape.is_static ||
              (has_body && (shape.is_inline || shape.is_constexpr || templated));
        break;
    }
    if (!own) return;
    if (shape.kind == Kind::function &&
        (!shape.operator_name.empty() || shape.name->text == "PrintTo")) {
      const std::string name = shape.operator_name.empty() ? shape.name->text : shape.operator_name;
      add(name + "(" + parameter_types(head, shape.parameters) + ")", shape.name->line);
      return;
    }
    add(shape.name->text, shape.name->line, shape.aliased);
  }

  // The enumerators of an enum's body: the first word of each item.
  void add_enumerators(Range body) {
    bool item_start = true;
    for (std::size_t k = body.begin + 1; k + 1 < body.end; ++k) {
      const Token& token = tokens_[k];
      if (is(token, "(") || is(token, "[") || is(token, "{")) {
        k = after_group(k) - 1;
        continue;
      }
      if (item_start && is_word(token)) add(token.text, token.line);
      item_start = is(token, ",");
    }
  }

  // The parameter types of the list that opens at `open` in `head`: each parameter without its
  // name and default, its tokens joined by spaces, the parameters by ", ".
  static std::string parameter_types(const std::vector<Token>& head, std::size_t open) {
    std::vector<std::vector<std::string>> parameters(1);
    int depth = 0;
    bool in_default = false;
    for (std::size_t k = open + 1; k < head.size(); ++k) {
      const Token& token = head[k];
      if (depth == 0 && is(token, ")")) break;
      if (is(token, "(") || is(token, "[") || is(token, "{") || is(token, "<")) ++depth;
      if (is(token, ")") || is(token, "]") || is(token, "}") || is(token, ">")) --depth;
      if (depth == 0 && is(token, ",")) {
        parameters.emplace_back();
        in_default = false;
      } else if (depth == 0 && is(token, "=")) {
        in_default = true;
      } else if (!in_default) {
        parameters.back().push_back(token.text);
      }
    }
    std::string out;
    for (std::vector<std::string>& parameter : parameters) {
      // The last word is the parameter's name when a type stands before it.
      if (parameter.size() > 1 && is_identifier_start(parameter.back()[0]) &&
          parameter[parameter.size() - 2] != "::") {
        parameter.pop_back();
      }
      if (!out.empty()) out += ", ";
      // Words are spaced, as they must be; punctuation is not ("const Case&", "std::ostream*").
      for (std::size_t w = 0; w < parameter.size(); ++w) {
        const bool spaced = w > 0 && is_identifier_char(parameter[w - 1].back()) &&
                            is_identifier_char(parameter[w][0]);
        out += (spaced ? " " : "") + parameter[w];
      }
    }
    return out;
  }

  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  std::vector<Scope> scopes_;
  std::vector<OwnName> found_;
};

}  // namespace

std::vector<OwnName> own_names(std::vector<Token> tokens) {
  return OwnNameReader(std::move(tokens)).names();
}

}  // namespace internal_names
