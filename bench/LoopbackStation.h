#pragma once

#include "CurlTransport.h"
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "RadioSettings.h"
#include "TestImages.h"

#include <memory>
#include <string>

// The sample J-WAVE page and its covers, served under the built-in host names from 127.0.0.1.
struct LoopbackStation {
    RadioSettings settings = RadioSettings::builtIn();
    HttpsTestServer server{{settings.jWaveHost, settings.coverImageHost}};
    std::shared_ptr<CurlTransport> transport =
        std::make_shared<CurlTransport>(server.transportOptions());
    std::string page = readFixture("jWave-page.html");
    Bytes cover = makeTestJpeg(640, 640);

    LoopbackStation()
    {
        server.https().Get("/songlist/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html; charset=utf-8");
        });
        server.https().Get(R"(/image/[0-9a-fA-F]{40})",
                           [this](const httplib::Request&, httplib::Response& res) {
                               res.set_content(reinterpret_cast<const char*>(cover.data()),
                                               cover.size(), "image/jpeg");
                           });
    }
};
