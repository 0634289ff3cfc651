#include "port/host.h"
#include "port/win32/windows_headers.h"

#include <string>

namespace port {

// A named mutex, owned from the start, marks a running copy. It is never waited on: whether it
// existed before is all that counts, and the system frees it when the process ends, however
// it ends.
LockHandle HostPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    const std::string zeroTerminated(name);
    SetLastError(ERROR_SUCCESS);
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, zeroTerminated.c_str());
    alreadyExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex == nullptr) return 0;
    return reinterpret_cast<LockHandle>(mutex);
}

void HostPlatform::closeLock(LockHandle lock) {
    if (lock != 0) CloseHandle(reinterpret_cast<HANDLE>(lock));
}

} // namespace port
