// SPDX-License-Identifier: MIT
#include "Cli.h"
#include "FileDescriptorInput.h"

#include <iostream>
#include <istream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Not std::cin: it reports a read error as the end of the input.
    FileDescriptorInput standardInput(STDIN_FILENO);
    std::istream in(&standardInput);
    return runCli(arguments, in, std::cout, std::cerr, processEnvironment());
}
