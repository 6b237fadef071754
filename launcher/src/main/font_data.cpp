#include "main/font_data.h"

#include <cstddef>

// The assembler copies the font file into read-only data at build time.
asm(R"(
  .section .rodata
  .balign 16
  .type dorva_dejavu_sans_begin, @object
dorva_dejavu_sans_begin:
  .incbin ")" DORVA_FONT_FILE R"("
dorva_dejavu_sans_end:
  .balign 8
dorva_dejavu_sans_size:
  .quad dorva_dejavu_sans_end - dorva_dejavu_sans_begin
  .previous
)");

extern "C" {
extern const unsigned char dorva_dejavu_sans_begin[];
extern const std::size_t dorva_dejavu_sans_size;
}

namespace dorva {

std::span<const unsigned char> dejavu_sans_ttf() {
  return {dorva_dejavu_sans_begin, dorva_dejavu_sans_size};
}

}  // namespace dorva
