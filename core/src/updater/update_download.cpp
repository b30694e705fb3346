#include "updater/update_download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "base/os_error.h"
#include "files/file_ops.h"
#include "net/http_status.h"
#include "net/log_address.h"
#include "paths/file_names.h"
#include "updater/update_check.h"

namespace vellumark {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string installer_file_name(std::string_view version) {
  return "vellumark-" + sanitize_download_name(version) + "-setup.run";
}

namespace {

Result<fs::path> download_into_folder(const UpdateManifest& manifest,
                                      const InstallerDownload& settings) {
  HttpClientOptions options = settings.http;
  options.connect_timeout = 15s;
  options.timeout = 600s;
  Result<std::unique_ptr<HttpClient>> client = make_http_client(options);
  if (!client) return fail(client.error());
  if (Result<void> made = create_private_folders(settings.updates_dir); !made) {
    return fail(made.error());
  }

  // The temporary file removes itself on every return below until it is moved into place.
  Result<DownloadedFile> body =
      (*client)->download(manifest.url, settings.updates_dir, settings.max_bytes);
  if (!body) return fail(body.error());
  if (Result<void> success = check_success_status(body->status(), "установщик недоступен");
      !success) {
    return fail(success.error().within("GET " + address_for_log(manifest.url)));
  }
  // The bytes on disk are what will run, so they are what is checked.
  if (Result<void> verified =
          verify_artifact_file(body->path(), manifest.sha256, manifest.signature, settings.key);
      !verified) {
    return fail(
        verified.error().within("verify the installer from " + address_for_log(manifest.url)));
  }
  if (::chmod(body->path().c_str(), 0700) != 0) {
    return fail(os_failure(errno, "make executable " + body->path().string()));
  }
  const fs::path target = settings.updates_dir / installer_file_name(manifest.version);
  if (Result<void> moved = body->move_to(target); !moved) return fail(moved.error());
  return target;
}

}  // namespace

Result<fs::path> download_installer(const UpdateManifest& manifest,
                                    const InstallerDownload& settings) {
  // The page hands the manifest back; what the check would not have offered is not fetched.
  if (Result<void> offered = check_offered_installer(manifest); !offered) {
    return fail(offered.error());
  }
  std::error_code error;
  const bool had_folder = fs::exists(fs::symlink_status(settings.updates_dir, error));
  Result<fs::path> installer = download_into_folder(manifest, settings);
  // A refused download leaves nothing behind, not even the folder it made for itself (rmdir
  // removes only an empty one).
  if (!installer && !had_folder) ::rmdir(settings.updates_dir.c_str());
  return installer;
}

}  // namespace vellumark
