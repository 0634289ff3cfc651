// The hand-over between copies. The copy that holds the program's lock listens on a unix socket
// beside it, in the user's private folder; a second copy that finds the lock taken gets an
// activation token from the compositor and passes it through the socket, and the running copy
// activates its window with it. Only the user's own processes are heard. Without xdg-activation
// there is nothing to pass, and the second copy just ends.
#include "port/posix/lock_folder.h"
#include "port/wayland/wayland_impl.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace port {
namespace {

// Room for "/proc/self/fd/<folder>/" before the name in a socket address.
constexpr std::size_t SocketNameLimit = 80;
constexpr std::size_t MostTokenBytes = 512;
constexpr std::string_view Request = "activate ";

std::string SocketName(std::string_view lockName) {
    std::string name = posix::LockFileName(lockName, posix::DisplaySession(), SocketNameLimit);
    const std::string_view lockSuffix = ".lock";
    if (name.ends_with(lockSuffix)) name.resize(name.size() - lockSuffix.size());
    return name + ".sock";
}

// The socket's address through the open folder, so that no one can swap the folder under us.
bool AddressOf(int folder, const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const int length = std::snprintf(address.sun_path, sizeof address.sun_path,
                                     "/proc/self/fd/%d/%s", folder, name.c_str());
    return length > 0 && static_cast<std::size_t>(length) < sizeof address.sun_path;
}

// The user's private folder the lock lives in, walked the way the lock walks.
int OpenChannelFolder() {
    if (const int folder = posix::OpenUserLockFolder(posix::UserHome()); folder >= 0)
        return folder;
    if (const int folder = posix::OpenSystemRuntimeFolder(); folder >= 0) return folder;
    return posix::OpenFallbackFolder();
}

bool PlausibleToken(std::string_view token) {
    if (token.empty() || token.size() > MostTokenBytes) return false;
    for (const char c : token) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

} // namespace

bool WaylandPlatform::Impl::openChannel(std::string_view name) {
    closeChannel();
    const int folder = OpenChannelFolder();
    if (folder < 0) return false;
    sockaddr_un address{};
    const std::string file = SocketName(name);
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0 || !AddressOf(folder, file, address)) {
        if (listening >= 0) close(listening);
        close(folder);
        return false;
    }
    // We hold the lock: a socket left there is a dead copy's.
    unlinkat(folder, file.c_str(), 0);
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 4) != 0) {
        close(listening);
        close(folder);
        return false;
    }
    channel.folder = folder;
    channel.name = file;
    channel.listening = listening;
    return true;
}

void WaylandPlatform::Impl::closeChannel() {
    for (const auto& peer : channel.peers) close(peer.fd);
    channel.peers.clear();
    if (channel.listening >= 0) {
        close(channel.listening);
        unlinkat(channel.folder, channel.name.c_str(), 0);
    }
    if (channel.folder >= 0) close(channel.folder);
    channel = {};
}

void WaylandPlatform::Impl::serveChannel(short, int fd) {
    if (fd == channel.listening) {
        const int peer = accept4(channel.listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) return;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // Only another copy of the user's may ask us to come forward.
        if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != getuid() || channel.peers.size() >= 4) {
            close(peer);
            return;
        }
        channel.peers.push_back({peer, {}});
        return;
    }
    for (auto it = channel.peers.begin(); it != channel.peers.end(); ++it) {
        if (it->fd != fd) continue;
        char bytes[256];
        const ssize_t got = read(fd, bytes, sizeof bytes);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got > 0) it->received.append(bytes, static_cast<std::size_t>(got));
        const std::size_t end = it->received.find('\n');
        const bool finished = got <= 0 || end != std::string::npos ||
                              it->received.size() > MostTokenBytes + Request.size();
        if (!finished) return;
        const std::string line = it->received.substr(0, end);
        close(fd);
        channel.peers.erase(it);
        if (end != std::string::npos && line.starts_with(Request)) {
            const std::string token = line.substr(Request.size());
            if (PlausibleToken(token)) activate(token);
        }
        return;
    }
}

// Our window to come forward: the message box while it is up, else the main window.
void WaylandPlatform::Impl::activate(const std::string& token) {
    if (!activation) return;
    wl_surface* surface = nullptr;
    if (const wayland::OwnWindow* box = own(modalWindow)) surface = box->shell.surface;
    for (const auto& entry : windows) {
        const wayland::OwnWindow& window = *entry.second;
        if (surface) break;
        if (window.kind == WindowKind::Application) {
            if (const wayland::OwnWindow* main = own(window.mainWindow)) {
                surface = main->shell.surface;
            }
        }
    }
    for (const auto& entry : windows) {
        if (surface) break;
        surface = entry.second->shell.surface;
    }
    if (!surface) return;
    xdg_activation_v1_activate(activation, token.c_str(), surface);
    flush();
}

namespace {

struct TokenWait {
    std::string token;
    bool done = false;
};

const xdg_activation_token_v1_listener tokenListener{
    .done =
        [](void* data, xdg_activation_token_v1*, const char* token) {
            auto& wait = *static_cast<TokenWait*>(data);
            wait.token = token;
            wait.done = true;
        },
};

} // namespace

void WaylandPlatform::Impl::handOver() {
    if (!activation || lockName.empty() || lost) return;
    TokenWait wait;
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(request, &tokenListener, &wait);
    xdg_activation_token_v1_set_app_id(request, "velorin");
    if (seat && inputSerial) xdg_activation_token_v1_set_serial(request, inputSerial, seat);
    xdg_activation_token_v1_commit(request);
    while (!wait.done && !lost) roundtrip();
    xdg_activation_token_v1_destroy(request);
    if (!wait.done || !PlausibleToken(wait.token)) return;

    const int folder = OpenChannelFolder();
    if (folder < 0) return;
    sockaddr_un address{};
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer >= 0 && AddressOf(folder, SocketName(lockName), address) &&
        ::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = std::string(Request) + wait.token + "\n";
        [[maybe_unused]] const ssize_t sent = send(peer, line.data(), line.size(), MSG_NOSIGNAL);
    }
    if (peer >= 0) close(peer);
    close(folder);
}

LockHandle WaylandPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    const LockHandle lock = HostPlatform::createNamedLock(name, alreadyExisted);
    if (lock && alreadyExisted) {
        impl_->lockName = std::string(name);
    } else if (lock && impl_->activation) {
        impl_->openChannel(name);
    }
    return lock;
}

void WaylandPlatform::closeLock(LockHandle lock) {
    if (lock && impl_->channel.listening >= 0) impl_->closeChannel();
    HostPlatform::closeLock(lock);
}

} // namespace port
