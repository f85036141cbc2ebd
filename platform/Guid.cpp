/*
 * Writes the bytes in stored order as upper-case hexadecimal, with dashes before bytes 4, 6, 8 and
 * 10, counted from zero.
 */
#include "platform/Guid.h"

namespace calden {

std::string Guid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    text += '}';
    return text;
}

} // namespace calden
