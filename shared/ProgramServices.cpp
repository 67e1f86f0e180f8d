// SPDX-License-Identifier: MIT
#include "ProgramServices.h"

#include "CurlTransport.h"
#include "SessionDefaultsStore.h"
#include "SqliteDefaultsStore.h"

#include <chrono>
#include <ostream>

// Assembles the shared services a program's RadioClient works with. The store is opened normally,
// else read-only, else replaced by one in memory, so defaults is set on each path, as
// RadioClient's constructor demands. Failures to open the store or history come back as text
// beside usable services; programServices wraps this and prints the store's.
OpenedServices openProgramServices(std::string_view program, RadioSettings settings,
                                   const Environment& environment, WithHistory withHistory)
{
    OpenedServices opened;
    const std::filesystem::path path = SqliteDefaultsStore::pathForProgram(program, environment);
    auto store = SqliteDefaultsStore::open(path);
    std::shared_ptr<DefaultsStore> defaults;
    if (store) {
        defaults = std::move(*store);
    } else if (auto readOnly = SqliteDefaultsStore::openToRead(path)) {
        // What was saved still counts; only new choices are lost.
        opened.storeProblem = store.error() + " (read it only)";
        defaults = std::move(readOnly);
    } else {
        opened.storeProblem = store.error();
        defaults = std::make_shared<SessionDefaultsStore>();
    }
    // Starts as a success holding a null pointer, not as an error, so WithHistory::no leaves both
    // the history and historyProblem empty.
    std::expected<std::shared_ptr<SongHistory>, std::string> history = nullptr;
    if (withHistory == WithHistory::yes) {
        history = openSongHistory(environment, std::chrono::system_clock::now());
    }
    if (!history) {
        opened.historyProblem = history.error();
    }
    // The services are const once built, and clients share them through this pointer.
    opened.services = std::make_shared<const RadioServices>(RadioServices{
        .settings = std::move(settings),
        .transport =
            std::make_shared<CurlTransport>(CurlTransportOptions::fromEnvironment(environment)),
        .defaults = std::move(defaults),
        .environment = environment,
        .history = history ? std::move(*history) : nullptr});
    return opened;
}

std::shared_ptr<const RadioServices> programServices(std::string_view program,
                                                     RadioSettings settings,
                                                     const Environment& environment,
                                                     std::ostream& err)
{
    // Leaves withHistory at its default, so the history is opened too; historyProblem is not
    // printed.
    OpenedServices opened = openProgramServices(program, std::move(settings), environment);
    if (opened.storeProblem) {
        err << program << ": " << *opened.storeProblem << "; running without its saved state\n";
    }
    // A member of a local is not moved implicitly on return, so std::move saves a reference count
    // update.
    return std::move(opened.services);
}
