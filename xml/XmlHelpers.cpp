/*
 * Formats printf-style text into strings or a message box, and reads single values from an XML
 * tree by XPath. The formatting half retries with a larger heap buffer until the text fits, while
 * the message box uses one fixed buffer and cuts. The typed readers share one chain: argument
 * checks, an existence test through HasNode, then ReadNodeValue, which selects the node again and
 * converts it. Results travel through out parameters and failures through HRESULT codes.
 */
#include "xml/XmlHelpers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace calden {

namespace detail {

// Calls the formatter again for each capacity, so it must give the same text every time. With
// formatLength 20 and a text of 600 characters, the first try has 532 bytes and fails, the second
// has 1044 and succeeds.
HRESULT FormatWithGrowingBuffer(std::size_t formatLength,
                                const std::function<int(char*, std::size_t)>& format,
                                std::string* out) {
    if (out == nullptr)
        return E_POINTER;
    std::size_t extra = 512;
    for (;;) {
        std::size_t capacity = kMaxFormatCapacity;
        // Comparing against the difference avoids the sum formatLength + extra, which could wrap
        // around; the first test keeps the subtraction from wrapping too.
        if (formatLength < kMaxFormatCapacity && extra < kMaxFormatCapacity - formatLength)
            capacity = formatLength + extra;
        const std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
        if (!buffer)
            return E_OUTOFMEMORY;
        const int length = format(buffer.get(), capacity);
        // The terminator needs a byte as well, so a length equal to the capacity means the text
        // was cut.
        if (length >= 0 && static_cast<std::size_t>(length) < capacity) {
            out->assign(buffer.get(), static_cast<std::size_t>(length));
            return S_OK;
        }
        // A negative length also leads here: an error is retried like a short buffer until the
        // largest capacity has failed.
        if (capacity >= kMaxFormatCapacity)
            return E_FAIL;
        extra *= 2;
    }
}

HRESULT FormatStringC(std::string* out, const char* format, ...) {
    if (out == nullptr)
        return E_POINTER;
    if (format == nullptr)
        return E_INVALIDARG;
    va_list args;
    va_start(args, format);
    const HRESULT hr = FormatWithGrowingBuffer(
        std::strlen(format),
        [&](char* buffer, std::size_t capacity) {
            // Each attempt reads the arguments anew.
            va_list attempt;
            // vsnprintf uses up the list it is given, so a second attempt on args itself would be
            // undefined.
            va_copy(attempt, args);
            const int length = std::vsnprintf(buffer, capacity, format, attempt);
            va_end(attempt);
            return length;
        },
        out);
    va_end(args);
    return hr;
}

} // namespace detail

namespace {

// The length of the text without a trailing, incomplete UTF-8 sequence.
std::size_t completeUtf8Length(const char* text, std::size_t length) {
    std::size_t start = length;
    // Back to the lead byte of the last sequence (at most three continuation bytes).
    while (start > 0 && length - start < 4 &&
           (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return length;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // With length 4095 and a final E2 82, the lead sits at index 4093 and needs 3 bytes but has 2,
    // so 4093 is returned and both bytes go.
    return length - (start - 1) < needed ? start - 1 : length;
}

} // namespace

void ShowTranslationError(UserServices& services, const char* format, ...) {
    constexpr std::size_t kBufferSize = 4096;
    char buffer[kBufferSize] = {};
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(buffer, kBufferSize, format, args);
        va_end(args);
        // After an error the buffer's content is not reliable, so the message is shown empty.
        if (length < 0)
            buffer[0] = '\0';
    }
    // Measured in the buffer because vsnprintf returns the uncut length: a text of 5000 characters
    // gives 5000, yet 4095 are stored.
    std::size_t length = std::strlen(buffer);
    // A cut text must not end in the middle of a character.
    if (length == kBufferSize - 1)
        length = completeUtf8Length(buffer, length);

    MessageRequest request;
    request.owner = nullptr;
    request.caption = "TranslationError";
    request.text.assign(buffer, length);
    request.buttons = MessageButtons::Ok;
    request.icon = MessageIcon::None;
    services.showMessage(request);
}

std::optional<XmlDocument> CreateDomDocument(const Guid& documentClass) {
    if (documentClass == CLSID_DOMDocument30 || documentClass == CLSID_DOMDocument)
        return XmlDocument();
    return std::nullopt;
}

std::optional<XmlDocument> LoadDomDocumentFromXml(std::string_view text) {
    XmlDocument document;
    if (!document.loadXml(text))
        return std::nullopt;
    return document;
}

bool HasNode(const XmlNode& context, std::string_view xpath) {
    if (context.isNull() || xpath.empty())
        return false;
    XmlNode node;
    // A failed selection and an empty one both give false, so a caller cannot tell a bad XPath
    // from a missing node.
    return context.selectSingleNode(xpath, &node) == S_OK && !node.isNull();
}

// The value is overwritten before the conversion, so it may have changed even when the returned
// code is a failure.
HRESULT ReadNodeValue(const XmlNode& context, std::string_view xpath, Variant* value,
                      VariantType type) {
    if (context.isNull() || value == nullptr)
        return E_POINTER;
    if (xpath.empty())
        return E_INVALIDARG;
    XmlNode node;
    const HRESULT hr = context.selectSingleNode(xpath, &node);
    if (Failed(hr))
        return hr;
    if (node.isNull())
        return E_FAIL;
    // A string is the node's own value (an element has none); a number is read from its text.
    *value = type == VariantType::String ? node.nodeValue() : node.nodeTypedValue();
    return value->changeType(type);
}

namespace {

// What ReadNodeLong and ReadNodeString share: the checks, then the converted value.
HRESULT ReadRequiredNode(bool hasOut, const XmlNode& context, std::string_view xpath,
                         VariantType type, Variant* value) {
    if (context.isNull())
        return E_POINTER;
    if (xpath.empty())
        return E_INVALIDARG;
    // Checked after the context and the XPath, so an empty XPath with a null out address gives
    // E_INVALIDARG.
    if (!hasOut)
        return E_POINTER;
    // A selection error ends as E_FAIL here; its own code is not passed on.
    if (!HasNode(context, xpath))
        return E_FAIL;
    return ReadNodeValue(context, xpath, value, type);
}

} // namespace

HRESULT ReadNodeLong(std::int32_t* out, const XmlNode& context, std::string_view xpath) {
    Variant value;
    const HRESULT hr = ReadRequiredNode(out != nullptr, context, xpath, VariantType::Int32, &value);
    // The caller's variable is written on success only and keeps its old value otherwise.
    if (Succeeded(hr))
        *out = value.toInt32();
    return hr;
}

HRESULT ReadNodeString(std::string* out, const XmlNode& context, std::string_view xpath) {
    Variant value;
    const HRESULT hr =
        ReadRequiredNode(out != nullptr, context, xpath, VariantType::String, &value);
    if (Succeeded(hr))
        *out = value.toString();
    return hr;
}

HRESULT ReadOptionalNodeString(std::string* out, bool* found, const XmlNode& context,
                               std::string_view xpath) {
    if (out == nullptr || found == nullptr)
        return E_POINTER;
    *found = false;
    if (context.isNull())
        return E_POINTER;
    if (xpath.empty())
        return E_INVALIDARG;
    // Absence is a success with found false and out untouched; an XPath that fails to evaluate
    // takes the same path.
    if (!HasNode(context, xpath))
        return S_OK;
    const HRESULT hr = ReadNodeString(out, context, xpath);
    if (Succeeded(hr))
        *found = true;
    return hr;
}

HRESULT SelectNodeText(const XmlNode& context, std::string_view xpath, std::string* out) {
    if (context.isNull() || out == nullptr)
        return E_INVALIDARG;
    // Cleared before the selection, so a failure from here on leaves an empty string and not the
    // caller's old text.
    out->clear();
    XmlNode node;
    const HRESULT hr = context.selectSingleNode(xpath, &node);
    if (Failed(hr))
        return hr;
    if (node.isNull())
        return E_POINTER;
    *out = node.text();
    return S_OK;
}

} // namespace calden
