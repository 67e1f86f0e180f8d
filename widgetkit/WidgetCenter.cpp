#include "WidgetCenter.h"

#include "WidgetHostProtocol.h"

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

LocalWidgetCenter::LocalWidgetCenter(std::filesystem::path socketPath)
    : m_socketPath(std::move(socketPath))
{
}

LocalWidgetCenter::LocalWidgetCenter(const Environment& environment)
    : LocalWidgetCenter(socketPath(environment))
{
}

std::filesystem::path LocalWidgetCenter::socketPath(const Environment& environment)
{
    if (auto runtime = environment("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        return std::filesystem::path(*runtime) / "pomi-widget-host.socket";
    }
    std::error_code ignored;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(ignored);
    if (temporary.empty()) {
        temporary = "/tmp";
    }
    return temporary / ("pomi-widget-host-" + std::to_string(getuid()) + ".socket");
}

void LocalWidgetCenter::reloadTimelines(const std::string& kind)
{
    const std::string path = m_socketPath.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int socketDescriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socketDescriptor < 0) {
        return;
    }
    // A non-blocking connect to a local socket either connects at once or fails at once (no host,
    // or its backlog is full); a short line then fits the fresh socket's buffer whole.
    if (connect(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
        0) {
        const std::string line = WidgetHostProtocol::reloadLine(kind);
        [[maybe_unused]] const ssize_t written =
            send(socketDescriptor, line.data(), line.size(), MSG_NOSIGNAL);
    }
    close(socketDescriptor);
}
