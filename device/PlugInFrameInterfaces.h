#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ComObject.h"
#include "platform/Guid.h"
#include "platform/Result.h"
#include "platform/Variant.h"

namespace calden {

// The interfaces of the plug-in frame control, the component that hosts the DTMs and their
// dialogs inside the main window. The window asks the control for each interface anew before
// every use; a control that does not offer one makes the step that needs it do nothing.
// "Flag" outputs are success flags; a call succeeded only when it returns a success code and,
// where the caller reads it, the flag is true.

// How the control presents itself: its own project window, its status bar, and where the
// schema files of the device descriptions lie.
class IPlugInFrameView {
public:
    static constexpr Guid kIid = MakeGuid("{AB78CC4E-87E6-433A-8435-2A800B9F633E}");
    virtual ~IPlugInFrameView() = default;

    virtual HRESULT ShowProjectWindow(VARIANT_BOOL show) = 0;
    virtual HRESULT ShowStatusBar(VARIANT_BOOL show) = 0;
    virtual HRESULT SetSchemaPath(std::string_view directory) = 0;
};

// Where the control sends its events. `listener` is asked for IEventListener by the control;
// events arrive as XML texts through IEventListener::OnEvent.
class IPlugInFrameEvents {
public:
    static constexpr Guid kIid = MakeGuid("{AC7A6550-E40B-4AE7-A1A5-F1EBA787F553}");
    virtual ~IPlugInFrameEvents() = default;

    virtual HRESULT RegisterEventListener(std::shared_ptr<ComObject> listener) = 0;
};

// The project the control has open: open a project data file, save it under another name,
// close it. Events may arrive while any of these runs.
class IPlugInFrameProject {
public:
    static constexpr Guid kIid = MakeGuid("{C430E459-1402-4FCF-BE24-0426CDA9F1FE}");
    virtual ~IPlugInFrameProject() = default;

    virtual HRESULT OpenProject(std::string_view path, VARIANT_BOOL* ok) = 0;
    virtual HRESULT SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) = 0;
    virtual HRESULT CloseProject(VARIANT_BOOL* ok) = 0;
};

// Runs a function of a DTM: "Connect" and "Disconnect" with an empty device tag, or the name of
// a device dialog with the tag of its device.
class IPlugInFrameDtm {
public:
    static constexpr Guid kIid = MakeGuid("{10EEC0D3-B458-4873-A7C1-E22979530E23}");
    virtual ~IPlugInFrameDtm() = default;

    virtual HRESULT ExecuteFunction(std::string_view deviceTag, std::string_view function,
                                    VARIANT_BOOL* ok) = 0;
};

// Runs a named command of the control with one argument ("Upload", "Download", "CloseActiveX",
// "SetLanguage", "PrintSel", "PrintEx"). `reserved` is always 0.
class IPlugInFrameCommand {
public:
    static constexpr Guid kIid = MakeGuid("{BBC236A6-304C-4472-B353-34C3F43B3421}");
    virtual ~IPlugInFrameCommand() = default;

    virtual HRESULT ExecuteCommand(std::string_view command, const Variant& argument,
                                   std::int32_t reserved, VARIANT_BOOL* ok) = 0;
};

// Implemented by the receiver of the control's events; each event is one XML text whose root
// element names the event in its attribute `name`.
class IEventListener {
public:
    static constexpr Guid kIid = MakeGuid("{FE43A8F6-32E2-4098-859B-E4E52DA53C7B}");
    virtual ~IEventListener() = default;

    virtual HRESULT OnEvent(std::string_view eventXml) = 0;
};

// The class of the plug-in frame control.
inline constexpr Guid CLSID_PlugInFrame = MakeGuid("{A8210ADA-25A0-4255-906F-FAC1C92B9E0A}");

} // namespace calden
