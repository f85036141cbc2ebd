#include "modbus/DeviceDescription.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <libxml/xmlerror.h>

#include "modbus/DescriptionChecks.h"
#include "modbus/DescriptionReader.h"
#include "modbus/DescriptionSchemaText.h"
#include "xml/XmlSchema.h"

namespace calden::modbus {

namespace {

// Descriptions of a few hundred parameters take a few hundred kilobytes; anything far larger
// is refused before it is read.
constexpr std::uintmax_t kMaximumFileMegabytes = 1;
constexpr std::uintmax_t kMaximumFileSize = kMaximumFileMegabytes << 20;

const XmlSchema& descriptionSchema() {
    static const XmlSchema schema(kDeviceDescriptionSchema);
    return schema;
}

// Reads a regular file of at most kMaximumFileSize bytes (never a device or a pipe, which
// might never end).
std::optional<Refusal> readFile(const std::string& path, std::string* content) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (failure)
        return Refusal{0, reason::kUnreadable, {}, failure.message()};
    if (!std::filesystem::is_regular_file(status))
        return Refusal{0, reason::kUnreadable, {}, "Not a regular file"};
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure)
        return Refusal{0, reason::kUnreadable, {}, failure.message()};
    if (size > kMaximumFileSize)
        return Refusal{0, reason::kTooLarge, {std::to_string(kMaximumFileMegabytes)}, {}};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Refusal{0, reason::kUnreadable, {}, "The file cannot be opened"};
    // One byte more than the size tells whether the file grew meanwhile.
    content->resize(static_cast<std::size_t>(size) + 1);
    file.read(content->data(), static_cast<std::streamsize>(content->size()));
    if (file.bad())
        return Refusal{0, reason::kUnreadable, {}, "The file cannot be read to its end"};
    content->resize(static_cast<std::size_t>(file.gcount()));
    if (content->size() > kMaximumFileSize)
        return Refusal{0, reason::kTooLarge, {std::to_string(kMaximumFileMegabytes)}, {}};
    return std::nullopt;
}

// The line of the document type declaration: the parser keeps none for it.
long documentTypeLine(const std::string& text) {
    const std::size_t at = text.find("<!DOCTYPE");
    if (at == std::string::npos)
        return 0;
    return 1 +
           static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

std::optional<Refusal> parse(const std::string& text, XmlDocument* document) {
    if (!document->loadXml(text)) {
        XmlParseError error;
        document->getParseError(&error);
        // The loader refuses entity references that would expand beyond its budget.
        if (error.code == XML_ERR_ENTITY_LOOP)
            return Refusal{documentTypeLine(text), reason::kDocumentType, {}, error.reason};
        return Refusal{error.line,
                       reason::kNotXml,
                       {std::to_string(error.line), std::to_string(error.column)},
                       error.reason};
    }
    // Entities are no part of the format, and the schema validator cannot read through them.
    if (document->hasDocumentType())
        return Refusal{documentTypeLine(text), reason::kDocumentType, {}, {}};
    return std::nullopt;
}

// A description of a later format is named as such rather than as breaking the schema.
std::optional<Refusal> checkFormatVersion(const XmlNode& root) {
    if (root.localName() != "DeviceDescription")
        return std::nullopt;
    const std::optional<std::string> version = root.attribute("formatVersion");
    if (!version || *version == "1")
        return std::nullopt;
    return Refusal{root.line(), reason::kFormatVersion, {*version, "1"}, {}};
}

std::optional<Refusal> load(const std::string& path, DeviceDescription* description) {
    std::string text;
    if (auto refused = readFile(path, &text))
        return refused;
    XmlDocument document;
    if (auto refused = parse(text, &document))
        return refused;
    const XmlNode root = document.documentElement();
    if (auto refused = checkFormatVersion(root))
        return refused;
    if (const std::optional<SchemaViolation> violation = descriptionSchema().validate(document))
        return Refusal{violation->line, reason::kNotValid, {}, violation->reason};
    SourceLines lines;
    if (auto refused = ReadDescription(root, description, &lines))
        return refused;
    return FindContradiction(*description, lines);
}

} // namespace

int RegisterCount(DataType type, int stringLength) {
    switch (type) {
    case DataType::Int16:
    case DataType::UInt16:
        return 1;
    case DataType::Int32:
    case DataType::UInt32:
    case DataType::Float32:
        return 2;
    case DataType::String:
        return stringLength;
    }
    return 1;
}

const ParameterDescription* DeviceDescription::findParameter(std::string_view id) const {
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const ParameterDescription& p) { return p.id == id; });
    return found == parameters.end() ? nullptr : &*found;
}

const MeasuredValueDescription* DeviceDescription::findMeasuredValue(std::string_view id) const {
    const auto found = std::find_if(measuredValues.begin(), measuredValues.end(),
                                    [&](const MeasuredValueDescription& v) { return v.id == id; });
    return found == measuredValues.end() ? nullptr : &*found;
}

bool LoadDeviceDescription(const std::string& path, DeviceDescription* description,
                           DescriptionError* error) {
    DeviceDescription loaded;
    const std::optional<Refusal> refused = load(path, &loaded);
    if (refused) {
        if (error != nullptr)
            *error = {path, static_cast<int>(refused->line), refused->reasonId, refused->arguments,
                      refused->detail};
        return false;
    }
    if (description != nullptr)
        *description = std::move(loaded);
    return true;
}

} // namespace calden::modbus
