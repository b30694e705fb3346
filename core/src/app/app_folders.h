#pragma once
// Where the program keeps its files, from the environment: the XDG base folders with their
// usual defaults under $HOME. Nothing is created here; commands create folders when they need them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

inline constexpr std::string_view kAppIdentifier = "ru.vellumark.desktop";

// The two folders of the program.
struct AppFolders {
  std::filesystem::path app_data_dir;    // $XDG_DATA_HOME/ru.vellumark.desktop
  std::filesystem::path local_data_dir;  // $XDG_STATE_HOME/ru.vellumark.desktop
};

// Looks up one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> process_env(std::string_view name);

// The folders for an environment. An XDG variable that is unset, empty or not an absolute path
// is ignored, as the base-directory rules say, and the default under HOME applies
// (~/.local/share, ~/.local/state). Without HOME the user's home from the password database is
// used.
AppFolders app_folders(const EnvLookup& env = process_env);

}  // namespace vellumark
