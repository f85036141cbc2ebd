#pragma once

#include <functional>
#include <string_view>

#include "device/PlugInFrameInterfaces.h"
#include "platform/ComObject.h"

namespace calden {

// The system's own interface of the event listener class; it has no methods of its own.
class ICallback {
public:
    static constexpr Guid kIid = MakeGuid("{2C2A95CD-54C8-4E83-B18A-FB89E6CCB41E}");
    virtual ~ICallback() = default;
};

inline constexpr Guid CLSID_Callback = MakeGuid("{90238734-3AF1-4C1A-A216-6422E5D2D2CF}");

// The event listener that the main window registers with the plug-in frame. It passes every
// event text to its window; one without a window (created by another client) ignores them.
class CCallback : public ComObject, public ICallback, public IEventListener {
public:
    using Handler = std::function<void(std::string_view eventXml)>;

    void* findInterface(const Guid& iid) override;
    // Always S_OK, whatever the event.
    HRESULT OnEvent(std::string_view eventXml) override;

    void setWindow(Handler handler) { window_ = std::move(handler); }

private:
    Handler window_;
};

} // namespace calden
