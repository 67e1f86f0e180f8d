// SPDX-License-Identifier: MIT
#include "WidgetLog.h"

#include "BundleInfo.h"

// Keeps the logger in a function static, so the returned reference stays valid between calls.
const Logger& widgetLog()
{
    static const Logger log(std::string(widgetIdentifier), "RadioTimeline", systemLogSink());
    return log;
}
