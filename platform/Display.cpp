#include "platform/Display.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/Design.h"
#include "platform/Console.h"
#include "platform/DisplayLoss.h"

// The X headers define macros (Bool, Status, ...) that clash with the toolkit's names:
// they must come after every toolkit header.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace platform {
namespace {

// Files the program opens before and while its window starts (standard streams, the
// display, the toolkit's plugins, the event loop's wake-up pipes), measured on X11: with
// fewer, the toolkit's event loop aborts, or a plugin fails to load with a message.
constexpr rlim_t kWindowNeeds = 8;
// Enough for the window, the music and its sound server, with room to spare.
constexpr rlim_t kComfortable = 256;

}  // namespace

bool EnoughFileDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;  // nothing known: go on
  if (limit.rlim_cur < kComfortable && limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = std::min(kComfortable, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur >= kWindowNeeds) return true;
  std::fprintf(stderr, "varlo: only %llu files may be open at once; the window needs %llu\n",
               static_cast<unsigned long long>(limit.rlim_cur),
               static_cast<unsigned long long>(kWindowNeeds));
  return false;
}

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

namespace {

// Factors above this count as 1: no screen is 100 times the window's 247 pixels tall.
constexpr double kLargestFactor = 100;

// The overall factor under which screens' factors are set at twice their size.
constexpr char kHalf[] = "0.5";

// A setting's whole factor: rounded halves away from zero, at least 1; 1 for what is not
// a number, is not above zero or is absurdly large.
int WholeFactor(double factor) {
  if (!std::isfinite(factor) || factor <= 0.0 || factor > kLargestFactor) return 1;
  return std::max(1, static_cast<int>(std::lround(factor)));
}

int WholeFactor(const QByteArray& text) {
  bool isNumber = false;
  const double factor = text.trimmed().toDouble(&isNumber);
  return isNumber ? WholeFactor(factor) : 1;
}

// QT_SCREEN_SCALE_FACTORS lists factors separated by ';', each alone (screens in order) or
// as name=factor; every factor becomes whole, the names stay.
QByteArray WholeScreenFactors(const QByteArray& list) {
  QList<QByteArray> entries = list.split(';');
  for (QByteArray& entry : entries) {
    const qsizetype equals = entry.lastIndexOf('=');
    const QByteArray name = equals >= 0 ? entry.left(equals + 1) : QByteArray();
    entry = name + QByteArray::number(WholeFactor(entry.mid(equals + 1)));
  }
  return entries.join(';');
}

// Whether the window fits the screen's free area at the screen's factor. Both sizes are
// in pixels before scaling, the screen's being its device pixels divided by the factor.
bool Fits(const QScreen& screen) {
  const QSize available = screen.availableGeometry().size();
  return design::kClientWidth <= available.width() && design::kClientHeight <= available.height();
}

}  // namespace

void UseWholeScaleFactors() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // The toolkit would apply this policy instead of the one set above.
  qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
  // The toolkit rounds only the display's own factor; those set by hand are made whole
  // here.
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
    qputenv("QT_SCALE_FACTOR", QByteArray::number(WholeFactor(qgetenv("QT_SCALE_FACTOR"))));
  if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
    qputenv("QT_SCREEN_SCALE_FACTORS", WholeScreenFactors(qgetenv("QT_SCREEN_SCALE_FACTORS")));
}

bool ScaleFactorsFitScreens() {
  bool allFit = true;
  QList<QByteArray> doubled;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const qreal factor = screen->devicePixelRatio();
    const int whole = WholeFactor(factor);
    // At factor 1 the window is placed on a screen too small for it as well as it can be.
    const bool fits = whole == factor && (whole == 1 || Fits(*screen));
    allFit = allFit && fits;
    doubled.append(QByteArray::number(2 * (fits ? whole : 1)));
  }
  if (allFit) return true;
  // A screen's factor set by hand takes the place of the display's own, but the toolkit
  // takes a factor of 1 set so for none set at all. So each is set at twice its size,
  // under an overall factor of one half: the products are exact.
  qputenv("QT_SCREEN_SCALE_FACTORS", doubled.join(';'));
  qputenv("QT_SCALE_FACTOR", kHalf);
  return false;
}

namespace {

// The line is made before the wait starts: the signal handler may only write it.
char gLine[256];
int gLineLength = 0;

void DisplayDidNotAnswer(int) {
  (void)!::write(STDERR_FILENO, gLine, static_cast<size_t>(gLineLength));
  ::_exit(EXIT_FAILURE);
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The display the toolkit connects to: the Wayland one when its platform is asked for, or
// when no X display is set.
const char* DisplayName() {
  const std::string_view platform = Variable("QT_QPA_PLATFORM");
  const char* x11 = Variable("DISPLAY");
  if (platform.starts_with("wayland") || (*x11 == '\0' && !platform.starts_with("xcb")))
    return Variable("WAYLAND_DISPLAY");
  return x11;
}

// Until the toolkit sets its own handler, a connection the X library finds broken ends
// the program as the toolkit's message of a lost display does.
int LostWhileConnecting(Display*) { EndForLostDisplay(); }

}  // namespace

std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv) {
  gLineLength = std::snprintf(gLine, sizeof gLine, "varlo: the display %s did not answer within %u seconds\n",
                              DisplayName(), kDisplaySeconds);
  if (gLineLength < 0 || gLineLength >= static_cast<int>(sizeof gLine)) {  // cut short, still one line
    gLineLength = sizeof gLine - 1;
    gLine[gLineLength - 1] = '\n';
  }
  std::signal(SIGALRM, &DisplayDidNotAnswer);
  ::alarm(kDisplaySeconds);
  std::unique_ptr<QApplication> application;
  for (bool refitted = false;; refitted = true) {
    XSetIOErrorHandler(&LostWhileConnecting);
    application = std::make_unique<QApplication>(argc, argv);
    // Scale factors the window cannot be shown at are known only once the toolkit has
    // read the screens: it reads them again with the factors replaced.
    if (refitted || ScaleFactorsFitScreens()) break;
    application.reset();
  }
  ::alarm(0);
  std::signal(SIGALRM, SIG_DFL);
  StartupSucceeded();
  return application;
}

namespace {

// Bits per pixel the window needs: 15- and 16-bit displays draw every frame exactly, in
// their fewer shades.
constexpr int kMinDepth = 15;

}  // namespace

bool DisplayCanShowTheDemo() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fputs("varlo: the display has no screen to show the window on\n", stderr);
    return false;
  }
  if (screen->depth() < kMinDepth) {
    std::fprintf(stderr, "varlo: the display shows %d-bit colour; the window needs at least %d-bit colour\n",
                 screen->depth(), kMinDepth);
    return false;
  }
  return true;
}

}  // namespace platform
