/*
 * Takes a named lock at the start and records in PreviousInstance whether another copy already had
 * it. The component's constructor reads that record later, hands over to the running copy and
 * posts the quit. TakeInstanceLock has to come first: without a record the constructor does
 * nothing.
 */
#include "saver/single_instance.h"

#include "vcl/application.h"

namespace app {

TPreviousInstance* PreviousInstance = nullptr;

void TakeInstanceLock() {
    PreviousInstance = new TPreviousInstance;
    auto& platform = port::Current();
    const std::string title = vcl::Application->Title();
    bool alreadyExisted = false;
    PreviousInstance->LockHandle = platform.createNamedLock(title, alreadyExisted);
    // No handle means no evidence of another copy, so this one runs on.
    if (PreviousInstance->LockHandle && alreadyExisted) {
        PreviousInstance->PreviousInstance = true;
        platform.closeLock(PreviousInstance->LockHandle);
        // Zeroed so that ReleaseInstanceLock does not close it twice.
        PreviousInstance->LockHandle = 0;
    }
}

void ReleaseInstanceLock() {
    if (!PreviousInstance) return;
    if (PreviousInstance->LockHandle) port::Current().closeLock(PreviousInstance->LockHandle);
    delete PreviousInstance;
    PreviousInstance = nullptr;
}

TJustOne32::TJustOne32(vcl::TComponent* owner) : vcl::TComponent(owner) {
    if (!PreviousInstance || !PreviousInstance->PreviousInstance) return;
    auto& platform = port::Current();
    platform.handOverToRunningCopy(vcl::Application->Title());
    platform.postQuit(0);
}

} // namespace app
