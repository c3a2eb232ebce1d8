#pragma once

#include <QByteArray>

// What the client asks of the web engine, merged into what the user set in
// the environment; a choice the user made wins.
struct engineoptions
{
    // QTWEBENGINE_CHROMIUM_FLAGS
    QByteArray chromiumflags;
    // QT_QUICK_BACKEND, which draws the web views in this process.
    QByteArray quickbackend;
    // QT_XCB_GL_INTEGRATION: "none" keeps OpenGL, and the emulated driver
    // it loads, out of this process.
    QByteArray glintegration;
};

// BASELINEWASM: this processor runs WebAssembly, vector instructions
// included, with the engine's baseline compiler alone.
engineoptions engineoptionsfor(const engineoptions &user, bool baselinewasm);

bool cpurunsbaselinewasm();

// Reads the environment and sets the merged options. Must run before the
// QApplication is constructed.
void applyengineoptions();

// Keeps the notices that there is no OpenGL out of the terminal, once we
// have turned it off ourselves; every other message goes on as before.
void quietwithoutgl();
