/*
 * Turns SIGINT and SIGTERM into an event-loop exit through a non-blocking pipe. The handler stores
 * the signal number and writes one byte, and a QSocketNotifier on the read end drains the pipe and
 * calls QCoreApplication::exit. g_sinal and the pipe are shared by the handler, recebido, esquece
 * and the notifier.
 */
#include "Sinais.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcSinais, "cruorix.ui")

volatile std::sig_atomic_t g_sinal = 0;
int g_pipe[2] = {-1, -1};

void aoSinal(int sinal)
{
    // errno is saved and restored because write inside the handler could change it under the
    // interrupted code.
    const int salvo = errno;
    g_sinal = sinal;
    if (g_pipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    }
    errno = salvo;
}

} // namespace

namespace Sinais {

void instala(bool reiniciaChamadas)
{
    // The pipe is created only once. If pipe2 fails, both ends stay -1 and the handler records the
    // signal without writing.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = aoSinal;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART, a blocking read returns with EINTR when the signal arrives instead of
    // resuming.
    sa.sa_flags = reiniciaChamadas ? SA_RESTART : 0;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

int recebido() { return g_sinal; }

void esquece()
{
    g_sinal = 0;
    char buf[64];
    // The pipe is drained too, so a byte left by a forgotten signal does not wake the notifier
    // later.
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

int descritor() { return g_pipe[0]; }

void encerraLoopAoSinal(QCoreApplication *app)
{
    if (g_pipe[0] < 0)
        instala();
    if (g_pipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(qintptr(g_pipe[0]), QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char buf[64];
        // The read end is non-blocking, so this loop ends when the pipe is empty instead of
        // waiting.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        // A wake-up with no recorded signal, such as one after esquece cleared it, ends nothing.
        if (!g_sinal)
            return;
        qCInfo(lcSinais, "ending on signal %d", int(g_sinal));
        QCoreApplication::exit(0); // every event loop returns; the data module rolls back on the way out
    });
}

} // namespace Sinais
