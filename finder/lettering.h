// Glyph lettering on the main screen: always white on dark blue.
#pragma once

#include <string>

namespace vexa::finder {

void Letter(const std::string& text, float top, float left);

}  // namespace vexa::finder
