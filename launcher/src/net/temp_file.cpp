#include "net/temp_file.h"

#include <string>

namespace dorva {
namespace {

std::filesystem::path key_of(const std::filesystem::path& path) {
  return path.lexically_normal();
}

// "{destination}.part", or "{destination}.{n}.part" for n > 0. Appended piece by piece: GCC 12
// at -O3 sees a false overlap in `"." + std::to_string(n)` (-Wrestrict).
std::filesystem::path with_suffix(const std::filesystem::path& destination, unsigned n = 0) {
  std::filesystem::path result = destination;
  if (n > 0) {
    result += ".";
    result += std::to_string(n);
  }
  result += ".part";
  return result;
}

}  // namespace

std::filesystem::path plain_temporary_path(const std::filesystem::path& destination) {
  // std::filesystem already reads ".cfg" as a stem without an extension.
  std::filesystem::path temporary = destination;
  temporary.replace_extension("part");
  return temporary;
}

std::filesystem::path lone_temporary_path(const std::filesystem::path& destination) {
  std::filesystem::path plain = plain_temporary_path(destination);
  if (key_of(plain) != key_of(destination))
    return plain;
  return with_suffix(destination);
}

void TempFileRegistry::reserve(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  reserved_.insert(key_of(path));
}

bool TempFileRegistry::taken(const std::filesystem::path& key) const {
  return reserved_.contains(key) || in_use_.contains(key);
}

std::filesystem::path TempFileRegistry::claim(const std::filesystem::path& destination) {
  const std::filesystem::path plain = plain_temporary_path(destination);
  const std::filesystem::path own = key_of(destination);
  std::lock_guard lock(mutex_);
  std::filesystem::path chosen = plain;
  if (key_of(plain) == own || taken(key_of(plain))) {
    chosen = with_suffix(destination);
    for (unsigned n = 1; taken(key_of(chosen)); ++n)
      chosen = with_suffix(destination, n);
  }
  in_use_.insert(key_of(chosen));
  return chosen;
}

void TempFileRegistry::release(const std::filesystem::path& temporary) {
  std::lock_guard lock(mutex_);
  in_use_.erase(key_of(temporary));
}

void TempFileRegistry::remove_other_temporary(const std::filesystem::path& destination,
                                              const std::filesystem::path& used) {
  const std::filesystem::path own = key_of(destination);
  const std::filesystem::path spent = key_of(used);
  // Under the lock, so that no download claims the name between the check and the removal.
  std::lock_guard lock(mutex_);
  for (const std::filesystem::path& other :
       {plain_temporary_path(destination), with_suffix(destination)}) {
    const std::filesystem::path key = key_of(other);
    if (key == own || key == spent || taken(key))
      continue;
    std::error_code ignored;  // usually there is none to remove
    std::filesystem::remove(other, ignored);
  }
}

}  // namespace dorva
