/*
 * Checks that is_importable_file_name and document_type_of agree on each listed name: only the
 * extension after the last full stop counts, in any letter case, so "photo.jpg.exe" and "scan.pdf
 * " are refused.
 */
#include "documents/document_types.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

// The one rule that pickers, drops, folder listings and the store share.
TEST(DocumentTypes, JudgesANameByTheExtensionAfterItsLastFullStop) {
  const struct {
    const char* name;
    bool importable;
  } cases[] = {
      {"scan.pdf", true},   {"SCAN.PDF", true}, {"photo.JpEg", true},     {"a.b.tiff", true},
      {"x.Png", true},      {"page.TIF", true}, {"photo.jpg.exe", false}, {"notes.docx", false},
      {"name.", false},     {".pdf", false},    {"README", false},        {"bad.\xFF\xFE", false},
      {"scan.pdf ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_importable_file_name(c.name), c.importable) << c.name;
    EXPECT_EQ(document_type_of(c.name).has_value(), c.importable) << c.name;
  }
  // Upper-case extensions still give the lower-case type names, as "a.TIFF" gives "image".
  EXPECT_EQ(*document_type_of("A.PDF"), "pdf");
  EXPECT_EQ(*document_type_of("a.TIFF"), "image");
}

}  // namespace
}  // namespace vellumark
