// Fonts of the system for characters the built-in face lacks, found with fontconfig. A font file
// is mapped into memory once, when it is first needed, and stays mapped while the process runs, so
// every font atlas can draw from it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dorva {

struct SystemFont {
  std::string path;
  int index = 0;  // the face within a font collection
  std::span<const unsigned char> bytes;
};

// The fonts found so far, in the order found. Only the user-interface thread uses it.
class SystemFonts {
 public:
  // The one instance of the process; fontconfig is started when a character is first looked up.
  static SystemFonts& instance();

  // A scalable font of the system that has a glyph for `c`: one found earlier when it has one,
  // else the best one fontconfig knows (sans-serif first). Null when no installed font has it or
  // fontconfig cannot be started.
  const SystemFont* font_for(char32_t c);

  const std::vector<const SystemFont*>& found() const { return found_; }

  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

 private:
  SystemFonts() = default;
  ~SystemFonts();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<const SystemFont*> found_;
};

}  // namespace dorva
