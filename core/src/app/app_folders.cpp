/*
 * Works out the program's data and state folders from an environment lookup. An XDG variable
 * counts only when it holds an absolute path; otherwise its default is joined onto the home
 * folder, which comes from HOME, then from the password database, then falls back to the root.
 */
#include "app/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vellumark {
namespace {

std::filesystem::path home_folder(const EnvLookup& env) {
  if (auto home = env("HOME"); home && !home->empty()) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    return found->pw_dir;
  }
  // This is reached when HOME is unset or empty and getpwuid_r fails or finds no entry. For
  // example, the data folder then becomes /.local/share/ru.vellumark.desktop.
  return "/";
}

std::filesystem::path base_folder(const EnvLookup& env, std::string_view variable,
                                  const std::filesystem::path& fallback) {
  if (auto value = env(variable); value && !value->empty() && value->front() == '/') return *value;
  return home_folder(env) / fallback;
}

}  // namespace

std::optional<std::string> process_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

AppFolders app_folders(const EnvLookup& env) {
  return {base_folder(env, "XDG_DATA_HOME", ".local/share") / kAppIdentifier,
          base_folder(env, "XDG_STATE_HOME", ".local/state") / kAppIdentifier};
}

}  // namespace vellumark
