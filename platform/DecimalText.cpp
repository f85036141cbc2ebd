/*
 * Checks the spelling of a number by hand before from_chars converts it, so fewer forms are
 * accepted than the library would take. The plain form rests on the same parser, called first
 * without and then with an exponent. Only text that needs the exponent is rewritten.
 */
#include "platform/DecimalText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace calden {

namespace {

// The digits at the start of `text`, taken off it.
std::size_t TakeDigits(std::string_view& text) {
    std::size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9')
        ++count;
    text.remove_prefix(count);
    return count;
}

// Whether all of `text` follows the rule; from_chars alone would also take ".5", "5." and
// "infinity".
bool IsWrittenByTheRule(std::string_view text, DecimalExponent exponent) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    // "-12.50" loses "-", "12", "." and "50" in turn and ends empty; "5." fails because no digit
    // follows its point.
    if (TakeDigits(text) == 0)
        return false;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        if (TakeDigits(text) == 0)
            return false;
    }
    // When exponents are refused, the "e" stays in the text and the final test for emptiness
    // rejects it.
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E') &&
        exponent == DecimalExponent::Taken) {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            text.remove_prefix(1);
        if (TakeDigits(text) == 0)
            return false;
    }
    return text.empty();
}

} // namespace

std::optional<double> ParseDecimalText(std::string_view text, DecimalExponent exponent) {
    if (!IsWrittenByTheRule(text, exponent))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Correct spelling does not ensure a usable value: "1e999" passes the rule but is out of range
    // for a double.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string PlainDecimalText(std::string_view text) {
    if (ParseDecimalText(text, DecimalExponent::Refused))
        return std::string(text);
    const std::optional<double> value = ParseDecimalText(text, DecimalExponent::Taken);
    if (!value)
        return std::string(text);
    // The shortest plain text that reads back as the same double.
    char buffer[400];
    // Fixed notation writes out the zeros, so 5e-324 takes 326 characters, which the buffer still
    // holds.
    const auto [end, error] =
        std::to_chars(std::begin(buffer), std::end(buffer), *value, std::chars_format::fixed);
    return error == std::errc() ? std::string(std::begin(buffer), end) : std::string(text);
}

} // namespace calden
