/*
 * Turns termination signals into a Qt signal. install() makes a non-blocking socket pair and
 * points each handled signal at onsignal, which writes the signal's number as one byte into one
 * end. A notifier on the other end runs drain() in the event loop, which emits received once per
 * byte. The destructor restores the saved handlers before it closes the pair.
 */
#include "platform/quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int handled[] = {SIGTERM, SIGHUP, SIGINT};

// Both ends of the socket pair; the handler writes into the first.
int pairfds[2] = {-1, -1};
// Cleared before the pair closes, so a late write fails instead of reaching a reused descriptor.
volatile sig_atomic_t writefd = -1;
struct sigaction previous[std::size(handled)];

void onsignal(int number)
{
    // Async-signal-safe only: one non-blocking write, errno left as it was.
    // A full pipe already holds a pending quit.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = ::write(writefd, &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

void closepair()
{
    for (int &fd : pairfds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

quitsignals::quitsignals(QObject *parent) : QObject(parent)
{
}

quitsignals::~quitsignals()
{
    if (!installed)
        return;
    for (size_t i = 0; i < std::size(handled); ++i)
        ::sigaction(handled[i], &previous[i], nullptr);
    writefd = -1;
    delete notifier;
    closepair();
}

bool quitsignals::install()
{
    // pairfds belongs to the whole file, so a second object is refused while one holds the pair.
    if (installed || pairfds[0] >= 0)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pairfds) != 0)
        return false;
    writefd = pairfds[0];

    struct sigaction action = {};
    action.sa_handler = onsignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : handled)
        sigaddset(&action.sa_mask, number);
    for (size_t i = 0; i < std::size(handled); ++i) {
        if (::sigaction(handled[i], &action, &previous[i]) != 0) {
            // The handlers set so far are restored before the pair is closed.
            while (i-- > 0)
                ::sigaction(handled[i], &previous[i], nullptr);
            writefd = -1;
            closepair();
            return false;
        }
    }
    installed = true;
    notifier = new QSocketNotifier(pairfds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &quitsignals::drain);
    return true;
}

void quitsignals::drain()
{
    unsigned char bytes[64];
    ssize_t count;
    // The socket is non-blocking, so the loop ends once it is empty.
    while ((count = ::read(pairfds[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}
