// SPDX-License-Identifier: MIT
// Serves one saved J-WAVE page over HTTPS from 127.0.0.1 under a test host name, for tests that
// run the programs themselves. Prints the environment that sends them there, one NAME=VALUE a
// line, then serves until SIGTERM or SIGINT.
//
//   station_page_server PAGE_FILE
#include "HttpsTestServer.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: station_page_server PAGE_FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::ostringstream page;
    page << file.rdbuf();
    if (!file) {
        std::cerr << "station_page_server: cannot read " << argv[1] << '\n';
        return 1;
    }
    // Blocked before the server's threads start, so that they inherit the mask and the signal
    // reaches sigwait below.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    HttpsTestServer server{{"radio.test"}};
    const std::string text = page.str();
    server.https().Get("/songlist/", [&text](const httplib::Request&, httplib::Response& response) {
        response.set_content(text, "text/html; charset=utf-8");
    });
    std::string connectTo;
    for (const std::string& rule : server.transportOptions().connectTo) {
        connectTo += (connectTo.empty() ? "" : ",") + rule;
    }
    std::cout << "POMIRADIO_JWAVE_HOST=radio.test\n"
              << "POMIRADIO_CA_FILE=" << server.caFile().string() << '\n'
              << "POMIRADIO_CONNECT_TO=" << connectTo << '\n'
              << std::flush;
    int signal = 0;
    sigwait(&stopping, &signal);
    return 0;
}
