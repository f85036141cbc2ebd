/*
 * Converts tagged values in place from one type to another. changeType first settles equal types
 * and the targets Empty and Null, then refuses Null and Array, and only then chooses by target.
 * Strings are converted by parsing their text, while the other sources pass through one long long
 * that holds their number. The helpers write their result only when they succeed, and changeType
 * assigns value_ only after that, so a failed conversion keeps the old value.
 */
#include "platform/Variant.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace calden {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads a decimal number as the neutral locale writes it: blanks around, an optional sign,
// digits with an optional fraction and exponent. Fractions round half to even.
// Moves pos past the digits there and counts them.
std::size_t skipDigits(const std::string& text, std::size_t& pos, std::size_t end) {
    std::size_t digits = 0;
    while (pos < end && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        ++pos;
        ++digits;
    }
    return digits;
}

// Reads a decimal number as the neutral locale writes it: blanks around, an optional sign,
// digits with an optional fraction and exponent. Fractions round half to even.
std::optional<double> parseNeutralNumber(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    std::size_t pos = begin;
    if (pos < end && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    std::size_t digits = skipDigits(text, pos, end);
    if (pos < end && text[pos] == '.') {
        ++pos;
        digits += skipDigits(text, pos, end);
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "-" and "." are not.
    if (digits == 0)
        return std::nullopt;
    if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < end && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        // An exponent mark must be followed by digits: "1e3" gives 1000, "1e" is refused.
        if (skipDigits(text, pos, end) == 0)
            return std::nullopt;
    }
    if (pos != end)
        return std::nullopt;
    const std::string number = text.substr(begin, end - begin);
    // nearbyint follows the current rounding mode, by default to the nearest even: "2.5" gives 2
    // and "3.5" gives 4.
    return std::nearbyint(std::strtod(number.c_str(), nullptr));
}

// Only a wholly empty text counts as 0; a text of blanks holds no digits and is a type mismatch.
template <typename Int>
HRESULT toInteger(const std::string& text, Int& result) {
    if (text.empty()) {
        result = 0;
        return S_OK;
    }
    const std::optional<double> number = parseNeutralNumber(text);
    if (!number)
        return DISP_E_TYPEMISMATCH;
    // The range is checked after rounding and before the cast, because casting a double that does
    // not fit is undefined. For Int32, "2147483647.4" passes, while "2147483647.5" rounds to
    // 2147483648 and overflows.
    if (*number < static_cast<double>(std::numeric_limits<Int>::min()) ||
        *number > static_cast<double>(std::numeric_limits<Int>::max()))
        return DISP_E_OVERFLOW;
    result = static_cast<Int>(*number);
    return S_OK;
}

template <typename Int>
HRESULT fromInteger(long long value, Int& result) {
    if (value < static_cast<long long>(std::numeric_limits<Int>::min()) ||
        value > static_cast<long long>(std::numeric_limits<Int>::max()))
        return DISP_E_OVERFLOW;
    result = static_cast<Int>(value);
    return S_OK;
}

// Only `text` is folded, so `word` must be given in lower case. Both must end together: "tru" and
// "truer" do not match "true".
bool equalsIgnoringCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    }
    return i == text.size() && word[i] == '\0';
}

// A string as a truth value: "true" or "false" in any case, or a number other than zero.
HRESULT boolFromText(const std::string& text, bool& result) {
    if (equalsIgnoringCase(text, "true") || equalsIgnoringCase(text, "false")) {
        result = equalsIgnoringCase(text, "true");
        return S_OK;
    }
    // An empty text is a type mismatch here, unlike in toInteger.
    const std::optional<double> parsed = parseNeutralNumber(text);
    if (!parsed)
        return DISP_E_TYPEMISMATCH;
    result = *parsed != 0.0;
    return S_OK;
}

// An integer target: a string converts by its text, anything else by its number view.
template <typename Int>
HRESULT integerFrom(const Variant& source, long long number, Int& result) {
    return source.type() == VariantType::String ? toInteger(source.toString(), result)
                                                : fromInteger(number, result);
}

} // namespace

Variant Variant::null() {
    return Variant(NullTag{});
}

// The case numbers are the positions of the alternatives in value_, so reordering those means
// changing this switch as well.
VariantType Variant::type() const {
    switch (value_.index()) {
    case 0:
        return VariantType::Empty;
    case 1:
        return VariantType::Null;
    case 2:
        return VariantType::Int32;
    case 3:
        return VariantType::UInt32;
    case 4:
        return VariantType::Bool;
    case 5:
        return VariantType::String;
    default:
        return VariantType::Array;
    }
}

HRESULT Variant::changeType(VariantType target) {
    const VariantType source = type();
    if (source == target)
        return S_OK;
    if (target == VariantType::Empty) {
        value_ = std::monostate{};
        return S_OK;
    }
    if (target == VariantType::Null) {
        value_ = NullTag{};
        return S_OK;
    }
    // This comes after the Empty and Null targets, so a Null or an Array can still be turned into
    // either of them.
    if (source == VariantType::Null || source == VariantType::Array || target == VariantType::Array)
        return DISP_E_TYPEMISMATCH;

    // A number view of the source, for the numeric targets.
    long long number = 0;
    switch (source) {
    case VariantType::Int32:
        number = toInt32();
        break;
    case VariantType::UInt32:
        number = toUInt32();
        break;
    case VariantType::Bool:
        // True is -1, as in COM's VARIANT_TRUE. It therefore becomes -1 as an Int32 and is out of
        // range for a UInt32.
        number = toBool() ? -1 : 0;
        break;
    // Empty keeps the 0. A String keeps it too, but its number is not used, since its conversions
    // go by the text.
    default:
        break;
    }

    switch (target) {
    case VariantType::Int32: {
        std::int32_t result = 0;
        const HRESULT hr = integerFrom(*this, number, result);
        if (Succeeded(hr))
            value_ = result;
        return hr;
    }
    case VariantType::UInt32: {
        std::uint32_t result = 0;
        const HRESULT hr = integerFrom(*this, number, result);
        if (Succeeded(hr))
            value_ = result;
        return hr;
    }
    case VariantType::Bool: {
        if (source != VariantType::String) {
            value_ = number != 0;
            return S_OK;
        }
        bool result = false;
        const HRESULT hr = boolFromText(toString(), result);
        if (Succeeded(hr))
            value_ = result;
        return hr;
    }
    // A String source has already returned as an equal type, so what is left besides Empty and
    // Bool is a number. boolFromText can read "True" and "False" back.
    case VariantType::String:
        if (source == VariantType::Empty)
            value_ = std::string();
        else if (source == VariantType::Bool)
            value_ = std::string(toBool() ? "True" : "False");
        else
            value_ = std::to_string(number);
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace calden
