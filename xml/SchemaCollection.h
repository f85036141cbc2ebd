#pragma once

#include <map>
#include <string>

#include "platform/Result.h"
#include "xml/XmlDocument.h"

namespace calden {

// The schemas the program keeps loaded for its whole run, by namespace. Documents are not
// validated against them: a schema counts as added when its file can be read and parses as XML.
class SchemaCollection {
public:
    // S_OK when the file at `path` was loaded under `namespaceUri`, E_FAIL otherwise.
    HRESULT add(const std::string& namespaceUri, const std::string& path);
    bool contains(const std::string& namespaceUri) const;
    std::size_t size() const { return schemas_.size(); }

private:
    std::map<std::string, XmlDocument> schemas_;
};

} // namespace calden
