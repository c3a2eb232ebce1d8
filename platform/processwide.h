#pragma once

#include "platform/autoresetevent.h"

#include <QSemaphore>

// Objects that live for the whole process and exist before main() runs.

// Signalled by a download request; the download scheduler waits on it.
extern autoresetevent downloadwakeevent;
// Signalled whenever a movie is handed to the Flash control; the progress
// thread waits on it.
extern autoresetevent movieloadedevent;
// At most ten downloads run at once.
extern QSemaphore downloadslots;
