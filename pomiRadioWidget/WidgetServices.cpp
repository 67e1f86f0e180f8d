// SPDX-License-Identifier: MIT
#include "WidgetServices.h"

#include "ProgramServices.h"

#include <ostream>

// Reads the host settings before it asks for the program's services, so an unusable setting is
// reported under the store's name and returns null with no store touched.
std::shared_ptr<const RadioServices> widgetServices(const Environment& environment,
                                                    std::ostream& err)
{
    std::expected<RadioSettings, std::string> settings =
        RadioSettings::fromEnvironment(environment);
    if (!settings) {
        err << widgetStoreName << ": " << settings.error() << '\n';
        return nullptr;
    }
    return programServices(widgetStoreName, std::move(*settings), environment, err);
}
