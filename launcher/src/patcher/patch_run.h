// One patch run: fetch the build list, refuse unsafe paths, compare the install folder with it,
// and report, download or record the build.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "net/records.h"
#include "patcher/patch_state.h"

namespace dorva {

class ApiClient;

// `apply`: download what is needed (every command but Check); `force`: fetch every file (Repair).
// Publishes Checking first, and UpToDate or UpdateAvailable on success; the error text otherwise.
// Throws PatcherFault (workers.h) when a download worker faults.
std::expected<void, std::string> run_patch(ApiClient& client,
                                           const std::filesystem::path& install_dir,
                                           SharedPatchState& state, bool apply, bool force);

// Copies of the entries to fetch, in build-list order.
std::vector<ManifestFile> files_to_fetch(std::span<const ManifestFile> files,
                                         const std::filesystem::path& install_dir, bool force);

// True when `force`, or when the file cannot be hashed or its digest differs from the entry's text.
bool needs_fetch(const std::filesystem::path& install_dir, bool force, const ManifestFile& entry);

}  // namespace dorva
