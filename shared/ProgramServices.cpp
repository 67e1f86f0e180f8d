#include "ProgramServices.h"

#include "CurlTransport.h"
#include "EmptyDefaultsStore.h"
#include "SqliteDefaultsStore.h"

#include <chrono>
#include <ostream>

std::shared_ptr<const RadioServices> programServices(std::string_view program,
                                                     RadioSettings settings,
                                                     const Environment& environment,
                                                     std::ostream& err)
{
    auto opened =
        SqliteDefaultsStore::open(SqliteDefaultsStore::pathForProgram(program, environment));
    std::shared_ptr<DefaultsStore> store;
    if (opened) {
        store = std::move(*opened);
    } else {
        err << program << ": " << opened.error() << "; running without its saved state\n";
        store = std::make_shared<EmptyDefaultsStore>();
    }
    return std::make_shared<const RadioServices>(RadioServices{
        .settings = std::move(settings),
        .transport =
            std::make_shared<CurlTransport>(CurlTransportOptions::fromEnvironment(environment)),
        .defaults = std::move(store),
        .environment = environment,
        .history = openSongHistory(environment, std::chrono::system_clock::now())});
}
