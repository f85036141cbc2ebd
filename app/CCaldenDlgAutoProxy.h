#pragma once

#include "platform/ClassObjects.h"
#include "platform/ComObject.h"
#include "platform/Guid.h"

namespace calden {

class CCaldenDlg;

// The automation object of "Calden.Application". While it lives it holds the application lock
// and is tied to the main window, whose close rule then only hides the window; when it ends,
// a window hidden that way ends too, and with it the program.
class CCaldenDlgAutoProxy : public ComObject {
public:
    static constexpr Guid kClsid = MakeGuid("{EA121A57-83F5-459B-8AD1-929253A01C34}");
    // ICalden: a dispatch interface without methods or properties.
    static constexpr Guid kIid = MakeGuid("{560A5322-6F53-4EB2-87AF-972391CDDD5B}");

    // Attaches to `window` when there is one.
    CCaldenDlgAutoProxy(ApplicationLock& lock, CCaldenDlg* window);
    ~CCaldenDlgAutoProxy() override;
    CCaldenDlgAutoProxy(const CCaldenDlgAutoProxy&) = delete;
    CCaldenDlgAutoProxy& operator=(const CCaldenDlgAutoProxy&) = delete;

    void* findInterface(const Guid& iid) override;

    CCaldenDlg* window() const { return window_; }
    // At shutdown: the window goes, and the object no longer refers to it.
    void DetachWindow();

private:
    ApplicationLock::Holder lock_;
    CCaldenDlg* window_ = nullptr;
};

} // namespace calden
