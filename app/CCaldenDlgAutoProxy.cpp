/*
 * Ties an automation object to the main window from construction until DetachWindow() or
 * destruction, whichever comes first.
 */
#include "app/CCaldenDlgAutoProxy.h"

#include "mainwindow/CCaldenDlg.h"

namespace calden {

CCaldenDlgAutoProxy::CCaldenDlgAutoProxy(ApplicationLock& lock, CCaldenDlg* window)
    : lock_(lock), window_(window) {
    if (window_ != nullptr)
        window_->AttachAutomationProxy(this);
}

CCaldenDlgAutoProxy::~CCaldenDlgAutoProxy() {
    DetachWindow();
}

void* CCaldenDlgAutoProxy::findInterface(const Guid& iid) {
    return iid == kIid ? this : nullptr;
}

void CCaldenDlgAutoProxy::DetachWindow() {
    // Clearing the member first makes a repeated or nested call do nothing, so the window is told
    // once.
    CCaldenDlg* const window = window_;
    window_ = nullptr;
    if (window != nullptr)
        window->DetachAutomationProxy(this);
}

} // namespace calden
