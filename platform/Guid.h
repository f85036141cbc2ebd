/*
 * Holds a 16-byte identifier with its parser and comparisons. Bytes are stored in the order they
 * are written, with no swapping inside the groups, so parsing the output of toString gives back
 * the same value. Parsing is constexpr, which lets one routine serve both run-time text and
 * identifiers fixed in the source.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace calden {

// A class or interface identifier, written "{8-4-4-4-12}" in hexadecimal.
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    // Reads "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional, any case).
    static constexpr std::optional<Guid> parse(std::string_view text) {
        if (text.size() == 38 && text.front() == '{' && text.back() == '}')
            text = text.substr(1, 36);
        if (text.size() != 36)
            return std::nullopt;
        Guid guid;
        std::size_t byte = 0;
        for (std::size_t i = 0; i < text.size();) {
            // The four dash positions in the 36 characters; the groups between them have even
            // length, so a digit pair never starts at the last index and reading text[i + 1] stays
            // in range.
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (text[i] != '-')
                    return std::nullopt;
                ++i;
                continue;
            }
            const int high = hexValue(text[i]);
            const int low = hexValue(text[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            guid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
            i += 2;
        }
        return guid;
    }

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    std::string toString() const;

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    // Orders byte by byte from the first, which lets an identifier be the key of a std::map.
    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

private:
    static constexpr int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
};

// A identifier written in the source; a malformed text does not compile.
consteval Guid MakeGuid(std::string_view text) {
    const std::optional<Guid> guid = Guid::parse(text);
    // A throw cannot be part of a constant expression, so reaching it stops the build.
    if (!guid)
        throw std::invalid_argument("malformed identifier");
    return *guid;
}

} // namespace calden
