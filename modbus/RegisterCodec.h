#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/DeviceDescription.h"

namespace calden::modbus {

using Registers = std::vector<std::uint16_t>;

// Why a value could not be converted, as data: the caller names the parameter and looks the
// reason up in the user's language.
struct CodecError {
    enum class Kind {
        NotANumber,    // a text that is no plain decimal number, or a float register that holds
                       // no finite number
        DoesNotFit,    // a number the register's raw type cannot hold
        UnknownChoice, // a text that is none of the choices' ids
        UnknownRaw,    // a raw value the choices do not know (the device answered it)
        TooLong,       // a text longer than its registers hold
        NotText,       // a character a string register cannot keep (not printable ASCII)
    };
    Kind kind = Kind::NotANumber;
    std::string value; // the text refused, or the raw value read, in decimal
};

// A value's text as a parameter set keeps it (a plain decimal number with the point, a choice's
// id, or a string) to the registers it takes. Integer types store (value - offset) / scale
// rounded to the nearest whole number; a number the raw type cannot hold is refused, never
// wrapped. Strings take two ASCII characters per register, high byte first, padded with NUL.
std::optional<Registers> EncodeValue(const RegisterValue& value, const std::vector<Choice>& choices,
                                     std::string_view text, CodecError* error);

// The registers of a value (exactly registerCount() of them) to its canonical text: a scaled
// integer with as many decimals as its scale and offset have ("12.3" for scale 0.1), a float the
// shortest text that reads back to the same float, never "-0" nor an exponent; a choice's id.
// Strings drop their padding (from the first NUL, and trailing spaces); a byte that is no
// printable ASCII reads as '?', so that one stray byte does not make a whole set unreadable.
std::optional<std::string> DecodeValue(const RegisterValue& value,
                                       const std::vector<Choice>& choices,
                                       std::span<const std::uint16_t> registers, CodecError* error);

// Whether two texts give the same registers ("1.0" and "1" of a float, "12.30" and "12.3" of a
// scaled integer), so that spelling alone is no change. Texts that do not encode are the same
// only when equal.
bool SameInDevice(const RegisterValue& value, const std::vector<Choice>& choices,
                  std::string_view first, std::string_view second);

} // namespace calden::modbus
