#pragma once

#include <functional>
#include <memory>

#include <QtGlobal>

#include "device/PlugInFrameInterfaces.h"
#include "localization/TranslationInterfaces.h"
#include "platform/ComObject.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace calden {

// The plug-in frame as the main window embeds it (control 1001): the widget it places in its
// layout and the control object it asks for the plug-in frame interfaces.
struct PlugInFrame {
    QWidget* widget = nullptr;          // owned by its Qt parent
    std::shared_ptr<ComObject> control; // asked for the interfaces; may answer none
};

// Makes the plug-in frame inside `parent`, which owns the widget.
using PlugInFrameFactory = std::function<PlugInFrame(QWidget* parent)>;

// Asks the control of `frame` for interface I anew; nullptr when there is no control or it does
// not offer I (the caller then skips the step). The result keeps the control alive.
template <typename I>
std::shared_ptr<I> PlugInFrameInterface(const PlugInFrame& frame) {
    std::shared_ptr<I> found;
    QueryInterface(frame.control, &found);
    return found;
}

// For the findInterface of a control class that implements the five plug-in frame interfaces
// and IZetFdtTranslationEvent: `control` as interface `iid`, or nullptr for any other.
template <typename Control>
void* PlugInFrameInterfaceOf(Control* control, const Guid& iid) {
    if (iid == IPlugInFrameView::kIid)
        return static_cast<IPlugInFrameView*>(control);
    if (iid == IPlugInFrameEvents::kIid)
        return static_cast<IPlugInFrameEvents*>(control);
    if (iid == IPlugInFrameProject::kIid)
        return static_cast<IPlugInFrameProject*>(control);
    if (iid == IPlugInFrameDtm::kIid)
        return static_cast<IPlugInFrameDtm*>(control);
    if (iid == IPlugInFrameCommand::kIid)
        return static_cast<IPlugInFrameCommand*>(control);
    if (iid == IZetFdtTranslationEvent::kIid)
        return static_cast<IZetFdtTranslationEvent*>(control);
    return nullptr;
}

} // namespace calden
