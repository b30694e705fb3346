#pragma once
// The application form as the form writer receives it: header texts and titled sections of
// label and value rows, laid out in the order given. Nothing is filtered: empty texts are laid
// out like any other.

#include <string>
#include <vector>

namespace vellumark {

struct BlankRow {
  std::string label;  // left column
  std::string value;  // right column
};

struct BlankSection {
  std::string title;  // printed in upper case
  std::vector<BlankRow> rows;
};

struct BlankForm {
  std::string bank_name;  // first header line and the PDF's document title
  std::string title;      // the form's title line
  std::string form_note;  // the edition line under the bank's name
  std::vector<BlankSection> sections;
};

}  // namespace vellumark
