#include "WidgetServices.h"

#include "CurlTransport.h"
#include "EmptyDefaultsStore.h"
#include "SqliteDefaultsStore.h"

#include <ostream>

std::shared_ptr<const RadioServices> widgetServices(const Environment& environment,
                                                    std::ostream& err)
{
    std::expected<RadioSettings, std::string> settings =
        RadioSettings::fromEnvironment(environment);
    if (!settings) {
        err << widgetStoreName << ": " << settings.error() << '\n';
        return nullptr;
    }
    auto opened = SqliteDefaultsStore::open(
        SqliteDefaultsStore::pathForProgram(widgetStoreName, environment));
    std::shared_ptr<DefaultsStore> store;
    if (opened) {
        store = std::move(*opened);
    } else {
        err << widgetStoreName << ": " << opened.error() << "; reading without the cache\n";
        store = std::make_shared<EmptyDefaultsStore>();
    }
    return std::make_shared<const RadioServices>(RadioServices{
        .settings = std::move(*settings),
        .transport =
            std::make_shared<CurlTransport>(CurlTransportOptions::fromEnvironment(environment)),
        .defaults = std::move(store),
        .environment = environment});
}
