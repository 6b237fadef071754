/*
 * Looks up installed fonts through fontconfig for given characters and keeps each chosen font file
 * memory-mapped for the life of the process. font_for first checks the character sets of fonts
 * already kept, then a set of characters known to have no font, and only then asks fontconfig
 * through Impl::find, which sorts candidate fonts and maps the first usable one through add. Impl
 * owns the fontconfig configuration, each mapping and each copied character set, and releases them
 * in its destructor. found_ lists the kept fonts in the order they were first found.
 */
#include "main/system_fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <unordered_set>

namespace dorva {
namespace {

// A read-only mapping of a whole file, or none when it cannot be read.
std::optional<std::span<const unsigned char>> map_file(const char* path) {
  // O_CLOEXEC keeps the descriptor from passing into a child process started meanwhile.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  void* data = MAP_FAILED;
  // An empty file is not mapped: data stays MAP_FAILED and the result is none, since mmap cannot
  // map zero bytes.
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (data == MAP_FAILED)
    return std::nullopt;
  return std::span(static_cast<const unsigned char*>(data), static_cast<std::size_t>(st.st_size));
}

bool has_char(FcPattern* font, char32_t c) {
  FcCharSet* chars = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
         FcCharSetHasChar(chars, c);
}

// The atlas's rasteriser needs outlines it can scale: no bitmap-only fonts.
bool is_scalable(FcPattern* font) {
  FcBool scalable = FcFalse, outline = FcFalse;
  // Both properties must be present and true; a font lacking either counts as not scalable.
  return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
         FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

}  // namespace

struct SystemFonts::Impl {
  struct Entry {
    SystemFont font;
    FcCharSet* chars = nullptr;
  };

  FcConfig* config = nullptr;
  bool started = false;
  std::vector<std::unique_ptr<Entry>> entries;
  // Characters for which no font was found, so a repeat lookup skips the fontconfig search.
  std::unordered_set<char32_t> in_no_font;

  ~Impl() {
    for (const auto& entry : entries) {
      FcCharSetDestroy(entry->chars);
      ::munmap(const_cast<unsigned char*>(entry->font.bytes.data()), entry->font.bytes.size());
    }
    if (config)
      FcConfigDestroy(config);
  }

  FcConfig* fontconfig() {
    if (!started) {
      started = true;
      // Started at most once: a failed start is remembered through `started` and config stays
      // null, so every later lookup returns null.
      config = FcInitLoadConfigAndFonts();
    }
    return config;
  }

  // The first font in fontconfig's order of preference that can draw `c`, mapped and kept.
  const Entry* find(char32_t c) {
    FcConfig* fc = fontconfig();
    if (!fc)
      return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration substitution and then default substitution complete the pattern before
    // sorting, in the order fontconfig's matching expects.
    FcConfigSubstitute(fc, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // With trimming off, every font is returned in order of preference, and the loop takes the
    // first that passes the checks.
    FcFontSet* fonts = FcFontSort(fc, pattern, FcFalse, nullptr, &result);
    const Entry* entry = nullptr;
    for (int i = 0; fonts && i < fonts->nfont && !entry; ++i) {
      FcPattern* font = fonts->fonts[i];
      FcChar8* file = nullptr;
      int index = 0;
      if (!has_char(font, c) || !is_scalable(font) ||
          FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        continue;
      // A font without an index property stays at face 0.
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      // A file that cannot be mapped leaves entry null, so the loop goes on to the next candidate.
      entry = add(reinterpret_cast<const char*>(file), index, font);
    }
    if (fonts)
      FcFontSetDestroy(fonts);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return entry;
  }

  const Entry* add(const char* path, int index, FcPattern* font) {
    const auto bytes = map_file(path);
    if (!bytes)
      return nullptr;
    FcCharSet* chars = nullptr;
    FcPatternGetCharSet(font, FC_CHARSET, 0, &chars);
    // The character set is copied because the pattern it comes from is destroyed with the font set
    // at the end of find.
    auto entry = std::make_unique<Entry>(Entry{
        .font = {.path = path, .index = index, .bytes = *bytes}, .chars = FcCharSetCopy(chars)});
    entries.push_back(std::move(entry));
    return entries.back().get();
  }
};

SystemFonts& SystemFonts::instance() {
  static SystemFonts fonts;
  return fonts;
}

SystemFonts::~SystemFonts() = default;

const SystemFont* SystemFonts::font_for(char32_t c) {
  if (!impl_)
    impl_ = std::make_unique<Impl>();
  for (const auto& entry : impl_->entries) {
    // Kept fonts are tried in the order they were added, so a character one of them covers never
    // reaches fontconfig.
    if (FcCharSetHasChar(entry->chars, c))
      return &entry->font;
  }
  if (impl_->in_no_font.contains(c))
    return nullptr;
  const Impl::Entry* entry = impl_->find(c);
  if (!entry) {
    impl_->in_no_font.insert(c);
    return nullptr;
  }
  found_.push_back(&entry->font);
  return &entry->font;
}

}  // namespace dorva
