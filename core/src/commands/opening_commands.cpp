#include "commands/opening_commands.h"

#include "app/app_context.h"
#include "app/app_storage.h"
#include "desktop/opening.h"
#include "documents/client_folders.h"
#include "json/json.h"
#include "paths/path_rules.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// Stands in for a program built without a desktop: every request that passes the checks opens
// nothing. Keeps no state.
class NoDesktop final : public Opener {
 public:
  Result<void> reveal(const fs::path&, RevealKind) override { return nothing(); }
  Result<void> open_url(const std::string&) override { return nothing(); }
  Result<void> open_file(const fs::path&) override { return nothing(); }

 private:
  static Result<void> nothing() { return fail(std::string(kNoDesktopMessage)); }
};

// The canonical form of `path` under the first allowed root that holds it: the clients folder,
// then the application-data folder. Both roots are looked up before either is tried; when
// neither holds the path, the failure is the last root's.
Result<fs::path> confine_to_allowed_roots(const AppContext& app, const std::string& path) {
  const Result<fs::path> roots[] = {clients_root(app), app_data_folder(app)};
  std::optional<Failure> last_failure;
  for (const Result<fs::path>& root : roots) {
    if (!root) {
      last_failure = root.error();
      continue;
    }
    Result<fs::path> confined = confine_to_root(*root, path);
    if (confined) return confined;
    last_failure = confined.error();
  }
  return fail(*last_failure);
}

}  // namespace

Opener& opener_of(AppContext& app) {
  static NoDesktop no_desktop;
  return app.opener != nullptr ? *app.opener : no_desktop;
}

Result<Reply> open_in_explorer_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> path = args.text("path");
  if (!path) return fail(path.error());
  Result<std::string> stripped = strip_verbatim_prefix(*path);
  if (!stripped) return fail(stripped.error());
  if (Result<void> syntax = check_path_syntax(*stripped); !syntax) return fail(syntax.error());
  Result<fs::path> confined = confine_to_allowed_roots(app, *stripped);
  if (!confined) return fail(confined.error());
  if (Result<void> shown = show_in_file_manager(opener_of(app), *confined); !shown) {
    return fail(shown.error());
  }
  return Json(nullptr);
}

Result<Reply> open_external_url_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> url = args.text("url");
  if (!url) return fail(url.error());
  if (Result<void> opened = open_allowed_url(opener_of(app), *url); !opened) {
    return fail(opened.error());
  }
  return Json(nullptr);
}

}  // namespace vellumark
