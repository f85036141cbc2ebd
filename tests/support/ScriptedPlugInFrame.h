#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device/PlugInFrame.h"
#include "device/PlugInFrameInterfaces.h"
#include "localization/TranslationInterfaces.h"
#include "platform/ComObject.h"
#include "platform/Variant.h"

namespace calden::test {

// A plug-in frame control for tests: it records every call, answers from a script and sends
// event texts to the registered listener when the test says so, also from inside a call.
// Hold it in a std::shared_ptr (std::make_shared); frame() hands out that same object.
//
// Recorded call texts, one per call in the order the calls arrive (a call made from inside an
// event comes after the call that sent the event):
//   ShowProjectWindow(false)   ShowStatusBar(true)   SetSchemaPath(/schemas/)
//   RegisterEventListener      RegisterEventListener(null)
//   OpenProject(/a/b.pfr)      SaveProjectAs(/a/c.pfr)   CloseProject
//   ExecuteFunction(TAG,Connect)   ExecuteFunction(,Connect)   (an empty tag is an empty text)
//   ExecuteCommand(SetLanguage,1031)   ExecuteCommand(PrintSel,<empty>)
//   ExecuteCommand(PrintEx,[TAG,OfflineDialog])   ExecuteCommand(Upload,TAG\n)
//   ExecuteCommand(Upload,TAG,reserved=7)   (the reserved argument is shown only when not 0)
//   OnLanguageChanged(1031)
// VARIANT_BOOL arguments read "true" (-1) and "false" (0); any other value is shown as its number,
// so a C++ `true` passed as 1 stands out. Texts are shown as they are, with a backslash doubled
// and a line feed, carriage return and tab written \n, \r and \t. Variants as RenderVariant says.
// The exact Variant of each ExecuteCommand, with its type, is kept in `commands`.
class ScriptedPlugInFrame : public ComObject,
                            public IPlugInFrameView,
                            public IPlugInFrameEvents,
                            public IPlugInFrameProject,
                            public IPlugInFrameDtm,
                            public IPlugInFrameCommand,
                            public IZetFdtTranslationEvent {
public:
    // How a method answers. Every method returns `result`; methods with an output flag write
    // `flag` whatever the result, so a caller that reads only one of them can be caught. `during`
    // runs inside every call of the method, after the events sent by sendDuring and before the
    // answer is read, so it can also change the answer.
    struct Script {
        HRESULT result = S_OK;
        VARIANT_BOOL flag = VARIANT_TRUE;
        std::function<void()> during;
    };

    struct Command {
        std::string command;
        Variant argument;
        std::int32_t reserved = 0;
    };

    // The interfaces the scripted control can offer: the five plug-in frame interfaces and
    // IZetFdtTranslationEvent. It is no event listener.
    static std::set<Guid> AllInterfaces();

    // "<empty>" and "<null>" for no value, decimal numbers for both integer types, "true" and
    // "false", texts as described above, arrays as "[first,second]" (nested alike).
    static std::string RenderVariant(const Variant& value);

    // The control embedded in a plain widget owned by `parent` (which must not be null).
    PlugInFrame frame(QWidget* parent);

    // The script of a method, named as in the interfaces ("OpenProject", "ExecuteCommand",
    // "OnLanguageChanged", ...). An unknown name throws std::invalid_argument.
    Script& script(std::string_view method);

    // Sends `eventXml` to the listener during the next call of `method`, before it returns.
    // Texts given for the same method are all sent during that one call, in the order given.
    void sendDuring(std::string_view method, std::string eventXml);

    // Sends `eventXml` to the listener at once and gives back what OnEvent returned. Without a
    // registered listener this reports a test failure and returns E_FAIL; a call with texts
    // from sendDuring and no listener to take them reports a test failure too.
    HRESULT sendNow(std::string_view eventXml);

    // The object last registered successfully as event listener, or nullptr.
    const std::shared_ptr<ComObject>& listener() const { return listenerObject_; }

    void* findInterface(const Guid& iid) override;

    // IPlugInFrameView
    HRESULT ShowProjectWindow(VARIANT_BOOL show) override;
    HRESULT ShowStatusBar(VARIANT_BOOL show) override;
    HRESULT SetSchemaPath(std::string_view directory) override;
    // IPlugInFrameEvents: a null listener gives E_POINTER, one without IEventListener
    // E_NOINTERFACE; otherwise the scripted result. A listener that is accepted replaces the
    // previous one and already receives the texts sent during its own registration.
    HRESULT RegisterEventListener(std::shared_ptr<ComObject> listener) override;
    // IPlugInFrameProject
    HRESULT OpenProject(std::string_view path, VARIANT_BOOL* ok) override;
    HRESULT SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) override;
    HRESULT CloseProject(VARIANT_BOOL* ok) override;
    // IPlugInFrameDtm
    HRESULT ExecuteFunction(std::string_view deviceTag, std::string_view function,
                            VARIANT_BOOL* ok) override;
    // IPlugInFrameCommand
    HRESULT ExecuteCommand(std::string_view command, const Variant& argument, std::int32_t reserved,
                           VARIANT_BOOL* ok) override;
    // IZetFdtTranslationEvent
    HRESULT OnLanguageChanged(std::uint32_t lcid) override;

    // The interfaces findInterface answers; all of AllInterfaces() unless a test narrows it.
    std::set<Guid> offered = AllInterfaces();
    // Every call, rendered as above, in order. A null flag pointer is recorded too (E_POINTER).
    std::vector<std::string> calls;
    // Every ExecuteCommand with its exact arguments.
    std::vector<Command> commands;
    // Every text sent to the listener, in order.
    std::vector<std::string> events;

private:
    // Records `call`, sends the texts waiting for `method` and runs its `during`; gives back the
    // script to answer from.
    const Script& enter(std::string_view method, std::string call);
    // The answer of a method with an output flag.
    static HRESULT answer(const Script& script, VARIANT_BOOL* flag);
    HRESULT deliver(std::string_view eventXml);

    std::map<std::string, Script, std::less<>> scripts_ = {
        {"ShowProjectWindow", {}},     {"ShowStatusBar", {}},   {"SetSchemaPath", {}},
        {"RegisterEventListener", {}}, {"OpenProject", {}},     {"SaveProjectAs", {}},
        {"CloseProject", {}},          {"ExecuteFunction", {}}, {"ExecuteCommand", {}},
        {"OnLanguageChanged", {}}};
    std::map<std::string, std::deque<std::string>, std::less<>> pending_;
    std::shared_ptr<ComObject> listenerObject_;
    std::shared_ptr<IEventListener> listener_;
};

} // namespace calden::test
