// Preloaded into the program under test: from the Nth allocation of at least SIZE bytes on
// (VELORIN_FAIL_ALLOC="SIZE:N"), every such allocation fails as it would with the memory
// gone, and the first failure says so on standard error. Small allocations still succeed, so
// that what fails is the program's own buffers, not the libraries' bookkeeping.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);

namespace {

std::atomic<std::size_t> seen{0};
std::atomic<bool> told{false};

// No allocation here: this runs inside malloc.
bool Fails(std::size_t size) {
    static const char* setting = std::getenv("VELORIN_FAIL_ALLOC");
    if (!setting) return false;
    char* rest = nullptr;
    const unsigned long long least = std::strtoull(setting, &rest, 10);
    const unsigned long long nth = *rest == ':' ? std::strtoull(rest + 1, nullptr, 10) : 1;
    if (least == 0 || size < least) return false;
    if (seen.fetch_add(1) + 1 < nth) return false;
    if (!told.exchange(true)) {
        constexpr char text[] = "fail_alloc: an allocation failed\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    }
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    return Fails(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    return count != 0 && Fails(count * size) ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    return Fails(size) ? nullptr : __libc_realloc(block, size);
}

// The aligned ways, which large pixel buffers take.
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Fails(size) ? nullptr : __libc_memalign(alignment, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    return Fails(size) ? nullptr : __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (Fails(size)) return ENOMEM;
    void* const got = __libc_memalign(alignment, size);
    if (!got) return ENOMEM;
    *block = got;
    return 0;
}
