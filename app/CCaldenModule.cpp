#include "app/CCaldenModule.h"

#include "device/CCallback.h"

namespace calden {

CCaldenModule::CCaldenModule(ClassObjectTable& classes, const TranslationContext& translation)
    : classes_(classes), translation_(translation) {}

CCaldenModule::~CCaldenModule() {
    RevokeClassObjects();
}

bool CCaldenModule::RegisterClassObjects() {
    RegisterTranslateObjClass(classes_, translation_);
    // A listener made for another client has no window: it takes events and ignores them.
    classes_.registerClass(CLSID_Callback, [] { return std::make_shared<CCallback>(); });
    registered_ = true;
    return true;
}

void CCaldenModule::RevokeClassObjects() {
    if (!registered_)
        return;
    classes_.revokeClass(CLSID_TranslateObj);
    classes_.revokeClass(CLSID_Callback);
    registered_ = false;
}

} // namespace calden
