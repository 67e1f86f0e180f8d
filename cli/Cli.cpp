#include "Cli.h"

#include "Commands.h"

#include <ostream>

void printUsage(std::ostream& err)
{
    err << "usage: pomi parse STATION [FILE] [--repeat N]\n"
           "       pomi now [STATION] [--json] [--widget] [--artwork-out FILE]\n"
           "STATION is jWave, tokyoFM or interFM.\n";
}

int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err, const Environment& environment)
{
    if (arguments.empty()) {
        printUsage(err);
        return exitUsage;
    }
    const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments.front() == "parse") {
        return runParseCommand(rest, in, out, err, environment);
    }
    if (arguments.front() == "now") {
        return runNowCommand(rest, out, err, environment);
    }
    err << "pomi: unknown command \"" << arguments.front() << "\"\n";
    printUsage(err);
    return exitUsage;
}
