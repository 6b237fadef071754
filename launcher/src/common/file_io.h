// The launcher's file primitives: an owned descriptor, whole-file reads, complete writes and the
// atomic replacement of a file. Every descriptor is opened close-on-exec, so a started game
// inherits none of them.
//
// Errors are the operating system's own description of the failure (strerror's text), with
// nothing added.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace dorva {

// Owns one file descriptor and closes it when it goes; move-only. -1 owns nothing.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd();
  OwnedFd(OwnedFd&& other) noexcept;
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes now and reports what the kernel says about the data written (a full disk on some file
  // systems shows only here). Owns nothing afterwards, whatever the result.
  std::expected<void, std::string> close();

 private:
  int fd_ = -1;
};

// Opens `path` for reading.
std::expected<OwnedFd, std::string> open_for_reading(const std::filesystem::path& path);

// Opens `path` for writing: created with `mode` (before the file-creation mask) when missing,
// emptied when present.
std::expected<OwnedFd, std::string> create_for_writing(const std::filesystem::path& path,
                                                       mode_t mode = 0666);

// Every byte of the file; fails when it cannot be opened or read to its end (a folder included).
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Writes all of `bytes`, continuing after short writes and repeating writes a signal interrupted.
std::expected<void, std::string> write_all(int fd, std::string_view bytes);

// Flushes the written file `file` to disk, closes it, renames `temporary` (the file's path, in
// `target`'s folder) onto `target` in one step, and flushes the folder, so that after a crash
// `target` holds either what it held before or the new contents whole. On an error before the
// rename `temporary` is removed and `target` is untouched.
std::expected<void, std::string> commit_file(OwnedFd file, const std::filesystem::path& temporary,
                                             const std::filesystem::path& target);

// Replaces the file at `target` with `contents` through a temporary of a name of its own beside
// it (`commit_file`). A new file gets 0666 before the file-creation mask; an existing regular file
// keeps its permission bits. `target` must be the file itself, not a link to it. On any error
// `target` keeps what it held and no temporary is left.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view contents);

}  // namespace dorva
