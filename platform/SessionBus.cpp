#include "platform/SessionBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace platform {
namespace {

// An address the bus library gives up on at once: not a socket.
constexpr char kNoBus[] = "unix:path=/dev/null";

// A socket address: a path, or an abstract name (a leading NUL byte).
struct LocalAddress {
  std::string name;
  bool abstract = false;
};

// Undoes the %XX escapes of an address value.
std::string Unescape(const QByteArray& value) { return QByteArray::fromPercentEncoding(value).toStdString(); }

// The first of the address's entries, when it is a local socket. The bus library tries
// the entries in order; the first one is what it normally connects to.
bool FirstLocalAddress(const QByteArray& address, LocalAddress& local) {
  const QByteArray entry = address.split(';').front();
  if (!entry.startsWith("unix:")) return false;
  for (const QByteArray& pair : entry.mid(5).split(',')) {
    if (pair.startsWith("path=")) {
      local = {Unescape(pair.mid(5)), false};
      return true;
    }
    if (pair.startsWith("abstract=")) {
      local = {Unescape(pair.mid(9)), true};
      return true;
    }
  }
  return false;
}

// True unless the socket takes a connection and then says nothing within the time
// allowed to the first words of the bus's greeting. A socket that refuses the connection
// is no hold-up: the bus library gives up on it at once too.
bool Answers(const LocalAddress& local) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = local.abstract ? 1 : 0;
  if (local.name.size() + offset >= sizeof address.sun_path) return true;
  std::memcpy(address.sun_path + offset, local.name.data(), local.name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + local.name.size() +
                                             (local.abstract ? 0 : 1));
  const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (connection < 0) return true;
  bool answers = true;
  if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    // The client's greeting: a NUL byte, then a request to authenticate as this user. A bus
    // answers it at once (accepting, or naming the ways it takes).
    const std::string greeting = std::string(1, '\0') + "AUTH EXTERNAL " +
                                 QByteArray::number(::getuid()).toHex().toStdString() + "\r\n";
    pollfd wait{connection, POLLIN, 0};
    answers = ::send(connection, greeting.data(), greeting.size(), MSG_NOSIGNAL) < 0 ||
              ::poll(&wait, 1, kSessionBusSeconds * 1000) != 0;
  } else {
    answers = errno != EAGAIN;  // a socket whose queue of connections is full takes none
  }
  ::close(connection);
  return answers;
}

}  // namespace

void LeaveOutSilentSessionBus() {
  LocalAddress local;
  if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    if (!FirstLocalAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"), local)) return;
  } else {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return;
    local = {(runtime + "/bus").toStdString(), false};
  }
  if (!Answers(local)) qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
}

}  // namespace platform
