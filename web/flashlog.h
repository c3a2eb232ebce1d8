#pragma once

#include <QLoggingCategory>

// The Flash control and its page: warnings by default, debug lines with
// QT_LOGGING_RULES="sunnyleaf.flash.debug=true".
Q_DECLARE_LOGGING_CATEGORY(flashlog)
