// The launcher's typeface, DejaVu Sans, built into the program.
#pragma once

#include <span>

namespace dorva {

// The TrueType file's bytes; they live as long as the program.
std::span<const unsigned char> dejavu_sans_ttf();

}  // namespace dorva
