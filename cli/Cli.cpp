#include "Cli.h"

#include <ostream>

int runCli(const std::vector<std::string>& arguments, std::istream&, std::ostream&,
           std::ostream& err, const Environment&)
{
    (void)arguments;
    err << "usage: pomi parse STATION [FILE] [--repeat N]\n";
    return 2;
}
