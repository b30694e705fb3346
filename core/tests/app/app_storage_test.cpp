#include "app/app_storage.h"

#include <gtest/gtest.h>

#include "app/app_context.h"

namespace vellumark {
namespace {

TEST(AppStorage, MissingDataFolderSettingFailsWithoutTouchingTheDisk) {
  AppContext app;
  const std::string message = "папка данных приложения не определена";
  auto db = open_storage(app);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(), message);
  auto root = clients_root(app);
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error(), message);
}

}  // namespace
}  // namespace vellumark
