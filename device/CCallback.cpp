/*
 * Hands out the listener's interfaces by id and forwards event texts to the window handler.
 */
#include "device/CCallback.h"

namespace calden {

void* CCallback::findInterface(const Guid& iid) {
    // The cast picks the right base address before it becomes void*.
    if (iid == ICallback::kIid)
        return static_cast<ICallback*>(this);
    if (iid == IEventListener::kIid)
        return static_cast<IEventListener*>(this);
    return nullptr;
}

HRESULT CCallback::OnEvent(std::string_view eventXml) {
    if (window_)
        window_(eventXml);
    return S_OK;
}

} // namespace calden
