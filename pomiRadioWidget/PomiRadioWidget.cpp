#include "WidgetCli.h"
#include "WidgetLog.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runWidgetCli(arguments, std::cout, std::cerr, processEnvironment(), widgetLog());
}
