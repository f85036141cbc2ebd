/*
 * Keeps a map from class identifier to factory and creates objects through it; the caller's
 * pointer is filled only after the factory and the interface check have both succeeded.
 */
#include "platform/ClassObjects.h"

namespace calden {

void ClassObjectTable::registerClass(const Guid& clsid, Factory factory) {
    factories_[clsid] = std::move(factory);
}

void ClassObjectTable::revokeClass(const Guid& clsid) {
    factories_.erase(clsid);
}

bool ClassObjectTable::isRegistered(const Guid& clsid) const {
    return factories_.contains(clsid);
}

HRESULT ClassObjectTable::createInstance(const Guid& clsid, const Guid& iid,
                                         std::shared_ptr<ComObject>* object) const {
    if (object == nullptr)
        return E_POINTER;
    // Cleared before the lookup, so each failure below leaves the caller with an empty pointer.
    object->reset();
    const auto found = factories_.find(clsid);
    if (found == factories_.end())
        return REGDB_E_CLASSNOTREG;
    std::shared_ptr<ComObject> created = found->second();
    if (!created)
        return E_OUTOFMEMORY;
    if (created->findInterface(iid) == nullptr)
        return E_NOINTERFACE;
    *object = std::move(created);
    return S_OK;
}

} // namespace calden
