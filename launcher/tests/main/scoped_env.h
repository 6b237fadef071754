// Environment variables set (or unset) for one test and restored afterwards.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorva::testing {

// Each set records the variable's value from before that call, and the destructor applies the
// records newest first. Example: setting X twice saves its first-set value and then X's interim
// value; restoring in reverse puts the interim value back, then the first-set one, so X ends as it
// was before the object existed.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values)
      set(name, value);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      apply(it->first, it->second);
  }
  // Copying is deleted, so only one object restores each saved value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // `value` none unsets the variable.
  void set(const char* name, const std::optional<std::string>& value) {
    // The old value is copied into the saved list before apply, because setenv or unsetenv may
    // invalidate the pointer that getenv returned.
    const char* old = ::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace dorva::testing
