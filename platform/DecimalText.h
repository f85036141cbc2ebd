#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calden {

// How a parameter's number is written wherever it is kept as text (project files, backups,
// device descriptions, the values a device is sent): an optional minus, one or more digits, and
// optionally a point with one or more digits ("-12.50", "0.5", "7"). Nothing else is a number:
// no plus, blanks, comma, group separators, a bare point (".5", "5."), "inf" or "nan". Files
// are written in this form; a file written by hand is read by the same rule, so that a value
// taken anywhere is taken everywhere.
//
// An exponent after the number ("1.5e1", "2E-3") is taken where a value may stay as the user
// typed it (a parameter set); a register is only ever sent the plain form.
enum class DecimalExponent { Refused, Taken };

// The finite number `text` writes, all of it read; nothing when it is no such number.
std::optional<double> ParseDecimalText(std::string_view text,
                                       DecimalExponent exponent = DecimalExponent::Refused);

// `text` as a register is sent it: a number with an exponent ("1.5e1") in the plain form of the
// same value ("15"); anything else as it is, for whoever reads it to take or refuse.
std::string PlainDecimalText(std::string_view text);

} // namespace calden
