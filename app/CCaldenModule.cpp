#include "app/CCaldenModule.h"

namespace calden {

CCaldenModule::CCaldenModule(ClassObjectTable& classes, const TranslationContext& translation)
    : classes_(classes), translation_(translation) {}

CCaldenModule::~CCaldenModule() {
    RevokeClassObjects();
}

bool CCaldenModule::RegisterClassObjects() {
    RegisterTranslateObjClass(classes_, translation_);
    registered_ = true;
    return true;
}

void CCaldenModule::RevokeClassObjects() {
    if (!registered_)
        return;
    classes_.revokeClass(CLSID_TranslateObj);
    registered_ = false;
}

} // namespace calden
