/*
 * Checks that app_folders takes its data and state folders from the XDG variables, falling back to
 * HOME's .local folders, by feeding it a map as the environment.
 */
#include "app/app_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace vellumark {
namespace {

TEST(AppFolders, XdgFoldersWithTheirDefaultsUnderHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data;
    std::string state;
  };
  const Case cases[] = {
      {{{"HOME", "/home/b"}},
       "/home/b/.local/share/ru.vellumark.desktop",
       "/home/b/.local/state/ru.vellumark.desktop"},
      {{{"HOME", "/home/b"}, {"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}},
       "/d/ru.vellumark.desktop",
       "/s/ru.vellumark.desktop"},
      // Empty and relative values do not count.
      {{{"HOME", "/home/b"}, {"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", "rel/state"}},
       "/home/b/.local/share/ru.vellumark.desktop",
       "/home/b/.local/state/ru.vellumark.desktop"},
  };
  for (const Case& c : cases) {
    // A name missing from the map reads as unset, which is how the first case leaves both XDG
    // variables out.
    AppFolders folders = app_folders([&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    // app_data_dir follows XDG_DATA_HOME and local_data_dir follows XDG_STATE_HOME.
    EXPECT_EQ(folders.app_data_dir, c.data);
    EXPECT_EQ(folders.local_data_dir, c.state);
  }
}

}  // namespace
}  // namespace vellumark
