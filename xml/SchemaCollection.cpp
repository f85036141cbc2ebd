/*
 * Parses into a local document first, so a failed load keeps the schema already held for that
 * namespace; success replaces it.
 */
#include "xml/SchemaCollection.h"

namespace calden {

HRESULT SchemaCollection::add(const std::string& namespaceUri, const std::string& path) {
    XmlDocument schema;
    if (!schema.load(path))
        return E_FAIL;
    schemas_.insert_or_assign(namespaceUri, std::move(schema));
    return S_OK;
}

bool SchemaCollection::contains(const std::string& namespaceUri) const {
    return schemas_.contains(namespaceUri);
}

} // namespace calden
