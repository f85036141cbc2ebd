#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xml/XmlDocument.h"

struct _xmlSchema;

namespace calden {

// Where a document breaks its schema first, in the validator's own (English) words.
struct SchemaViolation {
    long line = 0; // 1-based; 0 when the validator names no place
    std::string reason;
};

// A W3C XML Schema, compiled once from its text and then used to check any number of documents
// (also from several threads: each check has a validation context of its own). Compiling never
// reads a file or the network: imports and includes are refused like every external entity.
class XmlSchema {
public:
    explicit XmlSchema(std::string_view text);

    // False when the text is not a schema; every document is then refused.
    bool compiled() const { return schema_ != nullptr; }
    // The first violation, or none when the document is valid.
    std::optional<SchemaViolation> validate(const XmlDocument& document) const;

private:
    std::shared_ptr<_xmlSchema> schema_;
};

} // namespace calden
