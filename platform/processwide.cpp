/*
 * Defines the process-wide objects; downloadslots starts with ten free permits.
 */
#include "platform/processwide.h"

autoresetevent downloadwakeevent;
autoresetevent movieloadedevent;
QSemaphore downloadslots(10);
