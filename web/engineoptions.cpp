#include "web/engineoptions.h"

#include <QList>
#include <QString>

namespace {

QtMessageHandler passedon = nullptr;

// Qt and the engine each say once at start that they found no OpenGL: true,
// and what we asked for.
void withoutglnotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled")
            || message == QLatin1String("No suitable graphics backend found")))
        return;
    passedon(type, context, message);
}

bool hasflag(const QList<QByteArray> &flags, const QByteArray &name)
{
    for (const QByteArray &flag : flags)
        if (flag == name || flag.startsWith(name + '='))
            return true;
    return false;
}

} // namespace

engineoptions engineoptionsfor(const engineoptions &user, bool baselinewasm)
{
    engineoptions out = user;
    const QList<QByteArray> flags = user.chromiumflags.simplified().split(' ');
    QList<QByteArray> added;
    // Our own pages (the side advertisement, the featured page, the loading
    // page) share one renderer process instead of one each; the player has a
    // profile of its own and so a process of its own.
    if (!hasflag(flags, "--renderer-process-limit"))
        added << "--renderer-process-limit=1";
    // The player's core is a large WebAssembly module of which a movie
    // calls a small part: compiled as it is called, it takes a fraction of
    // the memory and of the time before the first frame.
    // The baseline compiler's code is enough for a movie; the optimising
    // tier recompiles the hot parts of the core beside it and holds some
    // 50 MB more in the player's process for no frame we could see.
    // Quoted: the engine splits its flags at spaces outside quotes.
    if (!hasflag(flags, "--js-flags"))
        added << (baselinewasm ? QByteArray("--js-flags=\"--wasm-lazy-compilation --liftoff-only\"")
                               : QByteArray("--js-flags=--wasm-lazy-compilation"));
    // Sound goes out through the engine's own process instead of a utility
    // process of its own.
    if (!hasflag(flags, "--disable-features"))
        added << "--disable-features=AudioServiceOutOfProcess";
    for (const QByteArray &flag : std::as_const(added))
        out.chromiumflags += (out.chromiumflags.isEmpty() ? "" : " ") + flag;
    // Without a GPU the engine composites its pages in software; drawing
    // those frames through an emulated OpenGL here only costs memory and
    // CPU.
    // Nothing then needs OpenGL here at all, so its emulated driver (some
    // 30 MB) is never loaded either.
    if (user.quickbackend.isEmpty() && hasflag(flags, "--disable-gpu")) {
        out.quickbackend = "software";
        if (user.glintegration.isEmpty())
            out.glintegration = "none";
    }
    return out;
}

bool cpurunsbaselinewasm()
{
    // The baseline compiler needs SSE4.1 for the core's vector code.
#if defined(__x86_64__)
    return __builtin_cpu_supports("sse4.1");
#elif defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

void applyengineoptions()
{
    const engineoptions merged = engineoptionsfor(
        {qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), qgetenv("QT_QUICK_BACKEND"), qgetenv("QT_XCB_GL_INTEGRATION")},
        cpurunsbaselinewasm());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", merged.chromiumflags);
    if (!merged.quickbackend.isEmpty())
        qputenv("QT_QUICK_BACKEND", merged.quickbackend);
    const bool ourchoice = qgetenv("QT_XCB_GL_INTEGRATION").isEmpty() && merged.glintegration == "none";
    if (!merged.glintegration.isEmpty())
        qputenv("QT_XCB_GL_INTEGRATION", merged.glintegration);
    if (ourchoice)
        quietwithoutgl();
}

void quietwithoutgl()
{
    if (!passedon)
        passedon = qInstallMessageHandler(withoutglnotices);
}
