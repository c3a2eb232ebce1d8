/*
 * Defines the logging category for the Flash control, printing warnings and worse unless logging
 * rules enable more.
 */
#include "web/flashlog.h"

Q_LOGGING_CATEGORY(flashlog, "sunnyleaf.flash", QtWarningMsg)
