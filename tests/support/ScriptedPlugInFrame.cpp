/*
 * Plays the plug-in frame control for tests: it records calls as text, sends scripted events to
 * the registered listener and returns scripted results. The interface methods go through enter(),
 * which records the call, delivers the events queued for it, runs the script's hook and yields the
 * script; answer() then turns that into a flag and a result. Events reach the listener through
 * deliver(), whether queued with sendDuring() or sent at once with sendNow().
 */
#include "support/ScriptedPlugInFrame.h"

#include <stdexcept>
#include <utility>

#include <QWidget>

#include <gtest/gtest.h>

namespace calden::test {

namespace {

// Escapes control characters so that a recorded call stays on one line. The backslash is doubled
// as well, or a path such as C:\new would look the same as one with a line break in it.
std::string renderText(std::string_view text) {
    std::string rendered;
    rendered.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            rendered += "\\\\";
            break;
        case '\n':
            rendered += "\\n";
            break;
        case '\r':
            rendered += "\\r";
            break;
        case '\t':
            rendered += "\\t";
            break;
        default:
            rendered += c;
        }
    }
    return rendered;
}

// VARIANT_TRUE is -1, so a caller that passes 1 shows up as "1" and not as "true".
std::string renderBool(VARIANT_BOOL value) {
    if (value == VARIANT_TRUE)
        return "true";
    if (value == VARIANT_FALSE)
        return "false";
    return std::to_string(value);
}

} // namespace

std::set<Guid> ScriptedPlugInFrame::AllInterfaces() {
    return {IPlugInFrameView::kIid, IPlugInFrameEvents::kIid,  IPlugInFrameProject::kIid,
            IPlugInFrameDtm::kIid,  IPlugInFrameCommand::kIid, IZetFdtTranslationEvent::kIid};
}

// Arrays are rendered recursively: the number 1 and a true value give [1,true]. Strings get no
// quotes, so the text 1 and the number 1 look alike here.
std::string ScriptedPlugInFrame::RenderVariant(const Variant& value) {
    switch (value.type()) {
    case VariantType::Empty:
        return "<empty>";
    case VariantType::Null:
        return "<null>";
    case VariantType::Int32:
        return std::to_string(value.toInt32());
    case VariantType::UInt32:
        return std::to_string(value.toUInt32());
    case VariantType::Bool:
        return value.toBool() ? "true" : "false";
    case VariantType::String:
        return renderText(value.toString());
    case VariantType::Array: {
        std::string rendered = "[";
        for (std::size_t i = 0; i < value.toArray().size(); ++i) {
            if (i > 0)
                rendered += ',';
            rendered += RenderVariant(value.toArray()[i]);
        }
        return rendered + ']';
    }
    }
    // Reached by a type that has no case above.
    return "<?>";
}

PlugInFrame ScriptedPlugInFrame::frame(QWidget* parent) {
    auto* widget = new QWidget(parent); // owned by `parent`
    widget->setObjectName(QStringLiteral("ScriptedPlugInFrame"));
    // shared_from_this() needs this object to be held by a shared_ptr already.
    return {widget, shared_from_this()};
}

// An unknown name throws instead of adding an entry, so a misspelt method in a test cannot pass
// unnoticed.
ScriptedPlugInFrame::Script& ScriptedPlugInFrame::script(std::string_view method) {
    const auto found = scripts_.find(method);
    if (found == scripts_.end())
        throw std::invalid_argument("the plug-in frame has no method " + std::string(method));
    return found->second;
}

void ScriptedPlugInFrame::sendDuring(std::string_view method, std::string eventXml) {
    script(method); // checks the name
    // Texts queued for one method are all sent, in this order, during its next call.
    const auto found = pending_.find(method);
    if (found != pending_.end())
        found->second.push_back(std::move(eventXml));
    else
        pending_.emplace(std::string(method), std::deque<std::string>{std::move(eventXml)});
}

HRESULT ScriptedPlugInFrame::sendNow(std::string_view eventXml) {
    return deliver(eventXml);
}

HRESULT ScriptedPlugInFrame::deliver(std::string_view eventXml) {
    if (!listener_) {
        // Fails the running test without stopping it; the text is not added to `events`.
        ADD_FAILURE() << "no event listener registered to receive: " << eventXml;
        return E_FAIL;
    }
    // Recorded before the listener runs, so events sent from inside its handler come after this
    // one.
    events.emplace_back(eventXml);
    // The listener may register another one or release this control while it handles the text.
    const std::shared_ptr<IEventListener> listener = listener_;
    const std::shared_ptr<ComObject> self = shared_from_this();
    return listener->OnEvent(eventXml);
}

const ScriptedPlugInFrame::Script& ScriptedPlugInFrame::enter(std::string_view method,
                                                              std::string call) {
    calls.push_back(std::move(call));
    std::deque<std::string> texts;
    if (const auto found = pending_.find(method); found != pending_.end()) {
        // The queue is emptied before delivery: a handler that calls the same method again does
        // not get these texts twice, and what it queues waits for a later call.
        texts = std::move(found->second);
        pending_.erase(found);
    }
    for (const std::string& text : texts)
        deliver(text);
    // Looked up after the deliveries and returned by reference, so changes that a handler or the
    // hook makes to the script's result or flag still count for this call.
    const Script& current = script(method);
    if (current.during) {
        const std::function<void()> during = current.during; // may replace itself
        during();
    }
    return current;
}

// The script has been through enter() by now, so a null `flag` fails with E_POINTER although the
// call is recorded and its events are sent. The flag is written even when the scripted result is a
// failure.
HRESULT ScriptedPlugInFrame::answer(const Script& script, VARIANT_BOOL* flag) {
    if (flag == nullptr)
        return E_POINTER;
    *flag = script.flag;
    return script.result;
}

void* ScriptedPlugInFrame::findInterface(const Guid& iid) {
    // A test takes an interface out of `offered` to play a control that lacks it.
    return offered.contains(iid) ? PlugInFrameInterfaceOf(this, iid) : nullptr;
}

HRESULT ScriptedPlugInFrame::ShowProjectWindow(VARIANT_BOOL show) {
    return enter("ShowProjectWindow", "ShowProjectWindow(" + renderBool(show) + ")").result;
}

HRESULT ScriptedPlugInFrame::ShowStatusBar(VARIANT_BOOL show) {
    return enter("ShowStatusBar", "ShowStatusBar(" + renderBool(show) + ")").result;
}

HRESULT ScriptedPlugInFrame::SetSchemaPath(std::string_view directory) {
    return enter("SetSchemaPath", "SetSchemaPath(" + renderText(directory) + ")").result;
}

HRESULT ScriptedPlugInFrame::RegisterEventListener(std::shared_ptr<ComObject> listener) {
    std::shared_ptr<IEventListener> eventListener;
    const HRESULT asked = QueryInterface(listener, &eventListener);
    std::shared_ptr<ComObject> previousObject = listenerObject_;
    std::shared_ptr<IEventListener> previous = listener_;
    // Set before enter(), so events queued for this registration already reach the new listener.
    if (Succeeded(asked)) {
        listenerObject_ = listener;
        listener_ = eventListener;
    }
    const HRESULT result = enter("RegisterEventListener",
                                 listener ? "RegisterEventListener" : "RegisterEventListener(null)")
                               .result;
    // An object without the listener interface leaves the earlier listener in place, yet the call
    // is recorded and its script runs.
    if (Failed(asked))
        return asked;
    // A scripted refusal puts the earlier listener back, though the new one may have received
    // events meanwhile.
    if (Failed(result)) {
        listenerObject_ = std::move(previousObject);
        listener_ = std::move(previous);
    }
    return result;
}

HRESULT ScriptedPlugInFrame::OpenProject(std::string_view path, VARIANT_BOOL* ok) {
    return answer(enter("OpenProject", "OpenProject(" + renderText(path) + ")"), ok);
}

HRESULT ScriptedPlugInFrame::SaveProjectAs(std::string_view path, VARIANT_BOOL* ok) {
    return answer(enter("SaveProjectAs", "SaveProjectAs(" + renderText(path) + ")"), ok);
}

HRESULT ScriptedPlugInFrame::CloseProject(VARIANT_BOOL* ok) {
    return answer(enter("CloseProject", "CloseProject"), ok);
}

HRESULT ScriptedPlugInFrame::ExecuteFunction(std::string_view deviceTag, std::string_view function,
                                             VARIANT_BOOL* ok) {
    return answer(enter("ExecuteFunction", "ExecuteFunction(" + renderText(deviceTag) + "," +
                                               renderText(function) + ")"),
                  ok);
}

HRESULT ScriptedPlugInFrame::ExecuteCommand(std::string_view command, const Variant& argument,
                                            std::int32_t reserved, VARIANT_BOOL* ok) {
    // Keeps the argument with its type, which the rendered text loses.
    commands.push_back({std::string(command), argument, reserved});
    std::string call = "ExecuteCommand(" + renderText(command) + "," + RenderVariant(argument);
    // A reserved value other than 0 becomes visible: ExecuteCommand(Start,5) turns into
    // ExecuteCommand(Start,5,reserved=2).
    if (reserved != 0)
        call += ",reserved=" + std::to_string(reserved);
    return answer(enter("ExecuteCommand", call + ")"), ok);
}

HRESULT ScriptedPlugInFrame::OnLanguageChanged(std::uint32_t lcid) {
    // The language id is recorded in decimal, so 0x0407 reads OnLanguageChanged(1031).
    return enter("OnLanguageChanged", "OnLanguageChanged(" + std::to_string(lcid) + ")").result;
}

} // namespace calden::test
