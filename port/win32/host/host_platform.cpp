#include "port/host.h"
#include "port/win32/host/text_renderer.h"

#include <float.h>

#include <utility>

namespace port {

// The star field computes in x87 extended precision. The MinGW start-up code sets the FPU to
// 64-bit mantissas, but a DLL loaded into the process may have lowered it to 53 bits: setting
// it here makes every platform start from the same arithmetic.
HostPlatform::HostPlatform(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), text_(std::make_unique<TextRenderer>()) {
#if defined(__i386__)
    _control87(_PC_64, _MCW_PC);
#endif
}

HostPlatform::~HostPlatform() = default;

} // namespace port
