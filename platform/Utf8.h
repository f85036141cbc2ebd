#pragma once

#include <cstddef>
#include <string_view>

namespace calden {

// The length of the UTF-8 sequence at the start of `text` with its code point in `cp`; 0 when
// it is not a valid sequence (cut short, overlong, a surrogate or beyond U+10FFFF). `text` must
// not be empty.
std::size_t DecodeUtf8(std::string_view text, char32_t& cp);

} // namespace calden
