/*
 * Chooses a display backend and opens it. BackendsToTry turns the environment into an ordered list
 * of candidates, and OpenPlatform creates them one by one until one does not throw NoDisplayError,
 * keeping the messages of those that do. The checks on the environment only shortlist; creating
 * the platform is the real test.
 */
#include "port/common/backend_choice.h"

#include "port/common/no_display_error.h"

#include <algorithm>
#include <cctype>

namespace port {
namespace {

constexpr const char* ForcingVariable = "VELORIN_BACKEND";
constexpr std::string_view OwnPrefix = "velorin: ";

bool SameName(std::string_view a, std::string_view b) {
    // Given both ends, std::equal also compares the lengths, so a mere prefix such as "way" does
    // not match "wayland".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Names(std::span<const Backend> backends) {
    std::string names;
    for (const Backend& backend : backends) {
        if (!names.empty()) names += ", ";
        names += backend.name;
    }
    return names;
}

// A backend's message without our name in front, to go inside a sentence that has it.
std::string_view Unprefixed(std::string_view message) {
    if (message.starts_with(OwnPrefix)) message.remove_prefix(OwnPrefix.size());
    return message;
}

} // namespace

bool WaylandCompositorNamed(const BackendEnvironment& environment) {
    // A name that is set is enough; the socket is looked for only without one.
    if (!environment.variable("WAYLAND_DISPLAY").empty()) return true;
    const std::string runtime = environment.variable("XDG_RUNTIME_DIR");
    return !runtime.empty() && environment.isSocket(runtime + "/wayland-0");
}

bool X11DisplayNamed(const BackendEnvironment& environment) {
    return !environment.variable("DISPLAY").empty();
}

std::vector<const Backend*> BackendsToTry(std::span<const Backend> backends,
                                          const BackendEnvironment& environment) {
    const std::string forced = environment.variable(ForcingVariable);
    if (!forced.empty()) {
        for (const Backend& backend : backends) {
            // A forced backend is the sole candidate and is not asked whether it answers. The
            // pointers returned point into the caller's list, which must outlive them.
            if (SameName(forced, backend.name)) return {&backend};
        }
        throw NoDisplayError(std::string("velorin: ") + ForcingVariable + "=\"" + forced +
                             "\" names no display backend of this build; it has: " +
                             Names(backends) + " (unset, the first that answers is used)");
    }
    std::vector<const Backend*> chosen;
    for (const Backend& backend : backends) {
        if (backend.answers(environment)) chosen.push_back(&backend);
    }
    // With neither display named and a list of Wayland then X11, X11 is still tried, so the user
    // gets its message.
    if (chosen.empty() && !backends.empty()) chosen.push_back(&backends.back());
    return chosen;
}

std::unique_ptr<Platform> OpenPlatform(std::span<const Backend> backends,
                                       const BackendEnvironment& environment,
                                       const std::vector<std::string>& arguments) {
    const std::vector<const Backend*> candidates = BackendsToTry(backends, environment);
    std::string failures;
    for (const Backend* backend : candidates) {
        try {
            // Each attempt gets its own copy of the arguments, so a failed one leaves them whole
            // for the next. Exceptions other than NoDisplayError end the search.
            return backend->create(arguments);
        } catch (const NoDisplayError& error) {
            if (!failures.empty()) failures += '\n';
            failures += error.what();
        }
    }
    // When forced, candidates holds exactly one entry, so front() is the backend asked for and
    // failures is its message alone.
    if (const std::string forced = environment.variable(ForcingVariable); !forced.empty()) {
        throw NoDisplayError(std::string("velorin: ") + ForcingVariable + "=" + forced +
                             " asks for the " + candidates.front()->title +
                             " backend, which cannot start: " + std::string(Unprefixed(failures)));
    }
    if (failures.empty()) throw NoDisplayError("velorin: this build has no display backend");
    throw NoDisplayError(failures);
}

} // namespace port
