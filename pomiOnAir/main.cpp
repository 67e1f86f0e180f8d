/*
 * Runs the application with the process environment and default-constructed views.
 */
#include "OnAirApplication.h"

int main(int argc, char** argv)
{
    return runOnAir(argc, argv, processEnvironment(), OnAirViews{});
}
