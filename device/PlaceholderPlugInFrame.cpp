#include "device/PlaceholderPlugInFrame.h"

#include <QFrame>

namespace calden {

namespace {

// A control without any interface.
class PlaceholderControl : public ComObject {
public:
    void* findInterface(const Guid&) override { return nullptr; }
};

} // namespace

PlugInFrame CreatePlaceholderPlugInFrame(QWidget* parent) {
    auto* panel = new QFrame(parent); // owned by `parent`
    panel->setObjectName(QStringLiteral("PlugInFramePlaceholder"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return {panel, std::make_shared<PlaceholderControl>()};
}

} // namespace calden
