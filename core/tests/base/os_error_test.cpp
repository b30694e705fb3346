#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vellumark {
namespace {

TEST(OsErrorText, NamesTheSystemMessageAndItsCodeAlikeForBothForms) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::error_code(ENOENT, std::generic_category())), os_error_text(ENOENT));
}

}  // namespace
}  // namespace vellumark
