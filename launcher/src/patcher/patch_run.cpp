#include "patcher/patch_run.h"

#include <limits>
#include <system_error>

#include "net/api_client.h"
#include "patcher/digest.h"
#include "patcher/path_safety.h"
#include "patcher/version_file.h"
#include "patcher/workers.h"

namespace dorva {
namespace {

// Sizes are what the server declares; a sum that would wrap stays at the largest value instead.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t declared_bytes(std::span<const ManifestFile> files) {
  std::uint64_t total = 0;
  for (const ManifestFile& file : files)
    total = saturating_add(total, file.size);
  return total;
}

void publish_up_to_date(const std::filesystem::path& install_dir, SharedPatchState& state,
                        const std::string& version) {
  // Written before UpToDate is published, so a reader that sees it finds the new build recorded.
  write_installed_version(install_dir, version);
  set_patch_state(state, {PatchState::UpToDate{version}});
}

// The refusal names the path as the build list writes it; a NUL, which would end the message on
// the screen, is shown as the list's own escape.
std::string unsafe_path_error(std::string_view path) {
  std::string message = "Refusing this update: the build list contains an unsafe file path (";
  for (const char c : path)
    message += c == '\0' ? std::string_view("\\u0000") : std::string_view(&c, 1);
  message += "). Nothing was downloaded. Please report this.";
  return message;
}

}  // namespace

bool needs_fetch(const std::filesystem::path& install_dir, bool force, const ManifestFile& entry) {
  if (force)
    return true;
  const auto digest = sha256_file(install_dir / entry.path);
  return !digest || *digest != entry.sha256;
}

std::vector<ManifestFile> files_to_fetch(std::span<const ManifestFile> files,
                                         const std::filesystem::path& install_dir, bool force) {
  std::vector<ManifestFile> fetch;
  for (const ManifestFile& entry : files)
    if (needs_fetch(install_dir, force, entry))
      fetch.push_back(entry);
  return fetch;
}

std::expected<void, std::string> run_patch(ApiClient& client,
                                           const std::filesystem::path& install_dir,
                                           SharedPatchState& state, bool apply, bool force) {
  set_patch_state(state, {PatchState::Checking{}});

  auto manifest = client.manifest();
  if (!manifest)
    return std::unexpected("No published build available: " + manifest.error());

  // Every path is tested before anything touches the disk or the network.
  for (const ManifestFile& entry : manifest->files) {
    if (!is_safe_path(entry.path))
      return std::unexpected(unsafe_path_error(entry.path));
  }

  std::vector<ManifestFile> fetch = files_to_fetch(manifest->files, install_dir, force);
  if (fetch.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(install_dir, ignored);
    publish_up_to_date(install_dir, state, manifest->version);
    return {};
  }

  const std::uint64_t bytes = declared_bytes(fetch);
  if (!apply) {
    set_patch_state(state, {PatchState::UpdateAvailable{bytes, fetch.size(), manifest->version}});
    return {};
  }

  PatchRun run;
  run.total = bytes;
  // A game file is never used as another file's temporary.
  for (const ManifestFile& entry : manifest->files)
    run.temporaries.reserve(install_dir / entry.path);
  const std::size_t file_count = fetch.size();
  run.queue = std::move(fetch);
  run_download_workers(run, file_count,
                       RunInputs{client, state, install_dir, std::move(manifest->base)});

  if (run.first_error)
    return std::unexpected(std::move(*run.first_error));
  publish_up_to_date(install_dir, state, manifest->version);
  return {};
}

}  // namespace dorva
