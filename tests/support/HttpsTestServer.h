// SPDX-License-Identifier: MIT
#pragma once

#include "CurlTransport.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

// An HTTPS server on 127.0.0.1 for network tests, with a plain-HTTP companion on a second port.
// Its certificate names the given hosts and is signed by a CA made for this server alone, so a
// transport built from transportOptions() reaches the server under those names (ports 443 and
// 80) with full TLS verification. Every host a test's requests or redirects name must be in
// the list, with no explicit port: any other name would be looked up in the real DNS.
//
// Register handlers on https() and http() before the first request. A handler that trickles
// or stalls a body paces itself with waitFor(), which the destructor cuts short, so a stalled
// handler never holds up the end of a test.
class HttpsTestServer {
public:
    explicit HttpsTestServer(std::vector<std::string> hostNames = {"radio.test"});
    ~HttpsTestServer();

    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    httplib::Server& https() { return *m_https; }

    httplib::Server& http() { return *m_http; }

    int httpsPort() const { return m_httpsPort; }

    int httpPort() const { return m_httpPort; }

    // The PEM file of the CA that signed the server's certificate; removed by the destructor.
    const std::filesystem::path& caFile() const { return m_caFile; }

    // Trusts only this server's CA and connects "HOST:443" and "HOST:80" of every host name
    // to the two local ports.
    CurlTransportOptions transportOptions() const;

    // Waits for the duration, or less once the server is shutting down; false in that case.
    bool waitFor(std::chrono::milliseconds duration) const;

private:
    void stop();

    std::vector<std::string> m_hostNames;
    std::filesystem::path m_caFile;
    std::unique_ptr<httplib::SSLServer> m_https;
    std::unique_ptr<httplib::Server> m_http;
    int m_httpsPort = 0;
    int m_httpPort = 0;
    std::thread m_httpsThread;
    std::thread m_httpThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_stopping;
    bool m_stopped = false;
};
