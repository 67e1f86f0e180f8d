// SPDX-License-Identifier: MIT
// Serves the sample J-WAVE page and its cover over HTTPS from 127.0.0.1 under the built-in host
// names, so that a program can be measured against a real exchange without leaving this
// computer. Prints the environment that sends a program there, one NAME=VALUE a line, then
// serves until SIGTERM or SIGINT. The other stations' hosts are sent to a closed port.
//
//   loopback_station [jpeg|png]   (the cover's format; default jpeg)
#include "LoopbackStation.h"

#include <csignal>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    const std::string_view format = argc > 1 ? argv[1] : "jpeg";
    if (format != "jpeg" && format != "png") {
        std::cerr << "usage: loopback_station [jpeg|png]\n";
        return 2;
    }
    // Blocked before the server's threads start, so that they inherit the mask and the signal
    // reaches sigwait below.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    LoopbackStation station;
    if (format == "png") {
        station.cover = TestImages::encode(TestImages::plain(640, 640, 128), ".png");
    }
    const CurlTransportOptions options = station.server.transportOptions();
    std::string connectTo;
    for (const std::string& rule : options.connectTo) {
        connectTo += rule + ",";
    }
    connectTo += "tokyofm.test:443:127.0.0.1:9,interfm.test:443:127.0.0.1:9";
    std::cout << "POMIRADIO_CA_FILE=" << *options.caFile << '\n'
              << "POMIRADIO_CONNECT_TO=" << connectTo << '\n'
              << "POMIRADIO_TOKYOFM_HOST=tokyofm.test\n"
              << "POMIRADIO_INTERFM_HOST=interfm.test\n"
              << std::flush;
    int signal = 0;
    sigwait(&stopping, &signal);
    return 0;
}
