#pragma once

#include "localization/CTranslateObj.h"
#include "platform/ClassObjects.h"
#include "platform/Guid.h"

namespace calden {

// The program's own classes as other clients see them: the object map, which it registers in
// the class object table at start and revokes at the end.
class CCaldenModule {
public:
    static constexpr Guid kAppId = MakeGuid("{24AFA93B-A38A-4420-BA53-93E639C071F1}");
    static constexpr Guid kTypeLibrary = MakeGuid("{825640D2-7F34-4F59-B61A-16CDD8A4465E}");

    CCaldenModule(ClassObjectTable& classes, const TranslationContext& translation);
    ~CCaldenModule();
    CCaldenModule(const CCaldenModule&) = delete;
    CCaldenModule& operator=(const CCaldenModule&) = delete;

    // Makes the object map's classes creatable; false when that fails.
    bool RegisterClassObjects();
    void RevokeClassObjects();

private:
    ClassObjectTable& classes_;
    TranslationContext translation_;
    bool registered_ = false;
};

} // namespace calden
