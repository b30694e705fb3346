/*
 * Handles program updates. The check builds a manifest address, either the page's or the default
 * on the server origin, and asks check_for_update whether something newer is offered. The download
 * decodes the built-in public key and fetches the installer into the updates folder under
 * app.updates_lock. It then hands the installer to the starter and asks the program to exit.
 */
#include "commands/update_commands.h"

#include <mutex>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "app/build_config.h"
#include "base/text.h"
#include "json/records_json.h"
#include "updater/update_check.h"
#include "updater/update_download.h"

namespace vellumark {

std::string default_manifest_url(std::string_view server_origin) {
  // Plain concatenation: an origin "X" gives "X/promo/update-manifest.json", and no slash is
  // trimmed from the origin.
  return std::string(server_origin) + "/promo/update-manifest.json";
}

Result<Reply> check_for_update_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> current_version = args.text("currentVersion");
  if (!current_version) return fail(current_version.error());
  Result<std::optional<std::string>> manifest_url = args.optional_text("manifestUrl");
  if (!manifest_url) return fail(manifest_url.error());
  const std::string url =
      choose_manifest_url(*manifest_url, default_manifest_url(app.server_origin));
  Result<std::optional<UpdateManifest>> offered = check_for_update(app.http, url, *current_version);
  if (!offered) return fail(offered.error());
  if (!*offered) return Json(nullptr);
  return to_json(**offered);
}

Result<Reply> download_update_command(AppContext& app, const CommandArgs& args) {
  Result<UpdateManifest> manifest = read_input<UpdateManifest>(args, "manifest");
  if (!manifest) return fail(manifest.error());
  // The key is decoded from the built-in hex text on every download, with Unicode spaces trimmed
  // first. A badly sized key fails with kUpdateKeySizeMessage before any download starts.
  Result<PublicKey> key =
      decode_public_key(trim_unicode_space(kPublicKeyHex), kUpdateKeySizeMessage);
  if (!key) return fail(key.error());
  Result<std::filesystem::path> updates = updates_folder(app);
  if (!updates) return fail(updates.error());

  InstallerDownload download;
  download.http = app.http;
  download.updates_dir = *updates;
  download.key = *key;
  Result<std::filesystem::path> installer = [&] {
    // The lock makes downloads run one at a time in the updates folder. It is released as the
    // lambda returns, before the installer is started.
    std::lock_guard downloading(app.updates_lock);
    return download_installer(*manifest, download);
  }();
  if (!installer) return fail(installer.error());

  if (app.installer_starter == nullptr) {
    return fail("не удалось запустить установщик: программа запуска недоступна");
  }
  if (Result<void> started = app.installer_starter->start_after_exit(*installer); !started) {
    return fail(started.error().prefixed("не удалось запустить установщик: "));
  }
  // The program ends through its window; the page may be gone before this reply arrives.
  if (app.exit_request != nullptr) app.exit_request->request_exit(0);
  return Json(installer->string());
}

}  // namespace vellumark
