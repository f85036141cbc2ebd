#pragma once

#include <memory>

#include "platform/Guid.h"
#include "platform/Result.h"

namespace calden {

// Base of every object that is created by class identifier and asked for interfaces by
// identifier. Interfaces are abstract classes that name their identifier as `kIid`.
class ComObject : public std::enable_shared_from_this<ComObject> {
public:
    virtual ~ComObject() = default;

    // The object's implementation of the interface `iid`, or nullptr when the object does not
    // answer that interface to callers.
    virtual void* findInterface(const Guid& iid) = 0;

protected:
    ComObject() = default;
};

// Asks `object` for interface I. The result shares ownership of the object.
template <typename I>
HRESULT QueryInterface(const std::shared_ptr<ComObject>& object, std::shared_ptr<I>* out) {
    if (out == nullptr)
        return E_POINTER;
    out->reset();
    if (!object)
        return E_POINTER;
    void* found = object->findInterface(I::kIid);
    if (found == nullptr)
        return E_NOINTERFACE;
    *out = std::shared_ptr<I>(object, static_cast<I*>(found));
    return S_OK;
}

} // namespace calden
