// SPDX-License-Identifier: MIT
#include "PomiRadioWidget.h"

// Hands the process arguments on and exits with the result.
int main(int argc, char** argv)
{
    return pomiRadioWidgetMain(argc, argv);
}
