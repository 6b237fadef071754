// Recording stand-ins for the desktop's services.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/platform/folder_chooser.h"
#include "main/platform/secret_store.h"
#include "main/platform/url_opener.h"

namespace dorva::testing {

// Secrets live in a map keyed by service and user, and reads and writes are counted so tests can
// show that nothing was stored; each method holds the mutex while tests read the public fields
// afterwards.
class MemorySecretStore final : public SecretStore {
 public:
  using Key = std::pair<std::string, std::string>;  // service, user

  std::optional<std::string> read(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    // Counted even when no secret is found.
    ++reads;
    auto it = secrets.find(Key(service, user));
    if (it == secrets.end())
      return std::nullopt;
    return it->second;
  }
  bool write(std::string_view service, std::string_view user, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    ++writes;
    secrets[Key(service, user)] = std::string(secret);
    return true;
  }
  // Reports whether a secret was there; removals are not counted.
  bool remove(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    return secrets.erase(Key(service, user)) > 0;
  }

  std::map<Key, std::string> secrets;
  int reads = 0;
  int writes = 0;

 private:
  std::mutex mutex_;
};

// Keeps every URL in call order and always reports success.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// Answers every showing with `answer`: the folder the player picks, or none for a cancel.
class ScriptedFolderChooser final : public FolderChooser {
 public:
  std::optional<std::filesystem::path> choose_folder() override {
    // Counts each showing so tests can tell whether the chooser was opened.
    ++shown;
    return answer;
  }
  std::optional<std::filesystem::path> answer;
  int shown = 0;
};

}  // namespace dorva::testing
