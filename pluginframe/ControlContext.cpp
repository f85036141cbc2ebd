/*
 * Carries messages, questions, file dialogs and events from the plug-in frame's classes to the
 * user services, the widget and the registered listener. Dialog filters and the write-protection
 * text come from texts_, which is built on a translator created from the host's class table. The
 * widget may disappear before the context does, so widget_ is read afresh on each use.
 */
#include "pluginframe/ControlContext.h"

#include "dtmui/DialogParts.h"
#include "localization/TranslationInterfaces.h"

namespace calden::pluginframe {

namespace {

std::shared_ptr<IZetFdtTranslation> createTranslator(const ClassObjectTable& classes) {
    std::shared_ptr<IZetFdtTranslation> translator;
    classes.createInstance(CLSID_TranslateObj, &translator);
    return translator;
}

} // namespace

ControlContext::ControlContext(const PlugInFrameServices& services, PlugInFrameWidget* widget)
    : services_(services), widget_(widget), texts_(createTranslator(services.classes)) {}

void ControlContext::setListener(std::shared_ptr<IEventListener> listener) {
    listener_ = std::move(listener);
}

void ControlContext::sendEvent(const std::string& eventXml) const {
    // The listener may call back into the control, or register another listener meanwhile.
    const std::shared_ptr<IEventListener> listener = listener_;
    // The local copy keeps the listener alive until OnEvent returns, even if listener_ is replaced
    // during the call.
    if (listener)
        listener->OnEvent(eventXml);
}

// Once the widget is gone the text is dropped without an error.
void ControlContext::showMessage(const std::string& text) const {
    if (widget_)
        widget_->showMessage(ToQString(text));
}

MessageResult ControlContext::ask(const std::string& caption, const std::string& text,
                                  MessageButtons buttons, MessageIcon icon,
                                  std::optional<MessageResult> defaultResult) const {
    MessageRequest request;
    // widget_ turns null when the widget is destroyed, and the box then has no owner.
    request.owner = widget_;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    request.defaultResult = defaultResult;
    return services_.user.showMessage(request);
}

std::optional<std::string> ControlContext::chooseFileToSave(std::string_view filterId,
                                                            std::string extension,
                                                            std::string initialName) const {
    FileDialogRequest request;
    request.owner = widget_;
    request.filter = texts_.message(filterId);
    request.defaultExtension = std::move(extension);
    request.initialName = std::move(initialName);
    request.promptOverwrite = true;
    request.rejectReadOnly = true;
    // The callback holds a bare `this` and looks the text up only when it is called, so it must
    // not be kept beyond the life of this context.
    request.describeReadOnly = [this](const std::string& file) {
        return texts_.message("FileWriteProtected", {file});
    };
    return services_.user.chooseFileToSave(request);
}

std::optional<std::string> ControlContext::chooseFileToOpen(std::string_view filterId,
                                                            std::string extension) const {
    FileDialogRequest request;
    request.owner = widget_;
    request.filter = texts_.message(filterId);
    request.defaultExtension = std::move(extension);
    request.fileMustExist = true;
    return services_.user.chooseFileToOpen(request);
}

} // namespace calden::pluginframe
