// SPDX-License-Identifier: MIT
#pragma once

#include "CurlTransport.h"
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "RadioSettings.h"
#include "TestImages.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <curl/curl.h>

// Serves a fixture page and a generated JPEG over HTTPS on this computer and builds the curl
// transport that reaches them. The constructor takes the server's own transport options, swaps in
// a joined CA file when asked, creates the transport and only then adds the two routes. Their
// handlers read the page and the cover from the object on each request, so it has to stay in place
// while the server runs.
enum class LoopbackTrust {
    // The test CA alone.
    testAuthority,
    // The system's bundle with the test CA added, as a real installation trusts, so that the
    // cost of well over a hundred certificates shows.
    systemBundleAndTestAuthority,
};

// The sample J-WAVE page and its covers, served under the built-in host names from 127.0.0.1.
struct LoopbackStation {
    RadioSettings settings = RadioSettings::builtIn();
    // Members are built in the order they are declared, so the settings must stay above the
    // server, which takes its host names from them.
    HttpsTestServer server{{settings.jWaveHost, settings.coverImageHost}};
    std::filesystem::path bundle;
    std::shared_ptr<CurlTransport> transport;
    std::string page = readFixture("jWave-page.html");
    Bytes cover = makeTestJpeg(640, 640);

    explicit LoopbackStation(LoopbackTrust trust = LoopbackTrust::testAuthority)
    {
        CurlTransportOptions options = server.transportOptions();
        if (trust == LoopbackTrust::systemBundleAndTestAuthority) {
            bundle = server.caFile().string() + ".bundle.pem";
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before the transport is given its path.
            std::ofstream(bundle, std::ios::binary)
                << contentsOf(systemBundle()) << contentsOf(server.caFile());
            options.caFile = bundle.string();
        }
        transport = std::make_shared<CurlTransport>(options);
        server.https().Get("/songlist/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html; charset=utf-8");
        });
        server.https().Get(R"(/image/[0-9a-fA-F]{40})",
                           [this](const httplib::Request&, httplib::Response& res) {
                               res.set_content(reinterpret_cast<const char*>(cover.data()),
                                               cover.size(), "image/jpeg");
                           });
    }

    ~LoopbackStation()
    {
        // The path is set only for the joined bundle; empty means that no file was written.
        if (!bundle.empty()) {
            std::filesystem::remove(bundle);
        }
    }

    LoopbackStation(const LoopbackStation&) = delete;
    LoopbackStation& operator=(const LoopbackStation&) = delete;

private:
    static std::string contentsOf(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        // A file that could not be opened fails here, while an empty one gives an empty string.
        if (!file) {
            throw std::runtime_error("cannot read " + path.string());
        }
        return contents.str();
    }

    // The bundle of the system's certificates that curl trusts by default.
    static std::filesystem::path systemBundle()
    {
        CURL* easy = curl_easy_init();
        char* path = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CAINFO, &path);
        // Copied before the cleanup, since the string belongs to curl.
        std::filesystem::path found = path != nullptr ? path : "";
        curl_easy_cleanup(easy);
        if (found.empty()) {
            throw std::runtime_error("curl names no CA bundle");
        }
        return found;
    }
};
