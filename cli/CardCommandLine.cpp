// SPDX-License-Identifier: MIT
// The card command's options live apart from its drawing, so that pomi's help lists them without
// loading the card module.
#include "Commands.h"

#include <array>

namespace {

// Describes the card command's options, operand and help text as constant data, handed out as one
// shared Command. The command's own argument reading and the program's command list both take it
// from cardCommandLine. The option names must match the strings that parseArguments in
// CardCommand.cpp looks up, since nothing ties the two together at build time.
constexpr std::array options{
    CommandLine::Option{"--widget", "", "fetch with the widget's shorter time limits"},
    CommandLine::Option{"--loading", "",
                        "show the placeholder that comes before the first reading"},
    CommandLine::Option{"--compact", "", "the compact card of the small widget"},
    CommandLine::Option{"--version", "TEXT", "put TEXT in the footer as the version"},
    CommandLine::Option{"--app-version", "", "put this program's version in the footer"},
    CommandLine::Option{"--tinted", "", "draw it as a tinted widget does"},
    CommandLine::Option{"--png", "FILE", "draw the card into FILE"},
    CommandLine::Option{"--scale", "N", "device pixels per point of the picture (default 2)"},
    CommandLine::Option{"--json", "", "print the card's content as one line of JSON"},
};

} // namespace

const CommandLine::Command& cardCommandLine()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const CommandLine::Command command{
        .program = "pomi",
        .name = "card",
        .operands = "[STATION]",
        .summary = "Read the station as pomi now does and show it through the reading card: its "
                   "lines, its content as JSON, or a picture. It needs no display.",
        .options = options,
        .maximumOperands = 1,
        .notes = "A picture holds the full card in a 320 x 150 point frame, or the compact card "
                 "in 170 x 170.",
    };
    return command;
}
