#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Guid.h"
#include "platform/Result.h"
#include "platform/UserServices.h"
#include "platform/Variant.h"
#include "xml/XmlDocument.h"

namespace calden {

namespace detail {

// The growing-buffer loop of FormatString: tries capacities of formatLength + 512, + 1024, ...
// up to kMaxFormatCapacity; `format(buffer, capacity)` writes at most `capacity` bytes and
// returns the length of the full text (or a negative value on error).
inline constexpr std::size_t kMaxFormatCapacity = 524288;
HRESULT FormatWithGrowingBuffer(std::size_t formatLength,
                                const std::function<int(char*, std::size_t)>& format,
                                std::string* out);

HRESULT FormatStringC(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

inline const char* PrintfArgument(const std::string& value) {
    return value.c_str();
}
inline const char* PrintfArgument(std::string_view) = delete; // not terminated
inline const char* PrintfArgument(const char* value) {
    return value;
}
template <typename T>
requires std::is_arithmetic_v<T> T PrintfArgument(T value) {
    return value;
}

} // namespace detail

// printf-style formatting: `%s` takes a string, `%d` a 32-bit integer. E_POINTER for a null
// out address, E_FAIL when the text needs 524288 characters or more (out left untouched).
template <typename... Args>
HRESULT FormatString(std::string* out, const char* format, const Args&... args) {
    return detail::FormatStringC(out, format, detail::PrintfArgument(args)...);
}

// Shows a message box without owner, caption "TranslationError", OK only, no icon; the text is
// formatted and cut to 4095 characters. Pass a finished text as ShowTranslationError(s, "%s", t).
void ShowTranslationError(UserServices& services, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// A new, empty document of a known document class; nothing for any other class.
std::optional<XmlDocument> CreateDomDocument(const Guid& documentClass);
// A document parsed from the text; nothing when it does not parse.
std::optional<XmlDocument> LoadDomDocumentFromXml(std::string_view text);

// True when the XPath selects a node.
bool HasNode(const XmlNode& context, std::string_view xpath);
// Reads the selected node's value as Int32 or String. E_POINTER for a null context or value,
// E_INVALIDARG for an empty XPath, E_FAIL when nothing is selected, and the conversion's code
// (DISP_E_TYPEMISMATCH for a text that is not a number).
HRESULT ReadNodeValue(const XmlNode& context, std::string_view xpath, Variant* value,
                      VariantType type);
HRESULT ReadNodeLong(std::int32_t* out, const XmlNode& context, std::string_view xpath);
HRESULT ReadNodeString(std::string* out, const XmlNode& context, std::string_view xpath);
HRESULT ReadOptionalNodeString(std::string* out, bool* found, const XmlNode& context,
                               std::string_view xpath);
// The text of the selected node. E_INVALIDARG for a null context or out address, E_POINTER
// when nothing is selected.
HRESULT SelectNodeText(const XmlNode& context, std::string_view xpath, std::string* out);

} // namespace calden
