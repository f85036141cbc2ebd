#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/Result.h"

namespace calden {

// The type tags a Variant can carry. Null is what a DOM element yields as its node value; it
// converts to nothing.
enum class VariantType { Empty, Null, Int32, UInt32, Bool, String, Array };

// A tagged value as passed between the window, the plug-in frame and the translation service.
class Variant {
public:
    using Array = std::vector<Variant>;

    Variant() = default;
    static Variant null();
    Variant(std::int32_t value) : value_(value) {}
    Variant(std::uint32_t value) : value_(value) {}
    Variant(bool value) : value_(value) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(Array value) : value_(std::move(value)) {}

    VariantType type() const;
    bool isEmpty() const { return type() == VariantType::Empty; }

    // Typed access; each requires the matching type().
    std::int32_t toInt32() const { return std::get<std::int32_t>(value_); }
    std::uint32_t toUInt32() const { return std::get<std::uint32_t>(value_); }
    bool toBool() const { return std::get<bool>(value_); }
    const std::string& toString() const { return std::get<std::string>(value_); }
    const Array& toArray() const { return std::get<Array>(value_); }

    // Converts the value in place. A value of the requested type stays as it is; an empty
    // string becomes 0 as a number; other texts are read as numbers in the neutral locale
    // ("42" gives 42, a text that is not a number gives DISP_E_TYPEMISMATCH, a number out of
    // range DISP_E_OVERFLOW). On failure the value is left unchanged.
    HRESULT changeType(VariantType target);

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    explicit Variant(NullTag tag) : value_(tag) {}

    std::variant<std::monostate, NullTag, std::int32_t, std::uint32_t, bool, std::string, Array>
        value_;
};

} // namespace calden
