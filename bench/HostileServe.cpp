// SPDX-License-Identifier: MIT
// Serves the three stations and the cover host over HTTPS from 127.0.0.1 under the built-in host
// names, badly: each request gets the next answer of a fixed round of good pages, slow ones,
// server errors, bodies that hang, oversized and garbled ones. For soak runs of the programs
// (scripts/soak.sh). Prints the environment that sends a program here, one NAME=VALUE a line,
// then serves until SIGTERM or SIGINT, and on stopping prints how many answers of each kind it
// gave on standard error.
//
//   hostile_station
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "RadioSettings.h"
#include "TestImages.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>

using namespace std::chrono_literals;

namespace {

enum class Answer { good, slow, serverError, hang, garbage, unavailable, oversized, truncated };

constexpr std::array round{Answer::good,      Answer::slow,     Answer::serverError, Answer::good,
                           Answer::hang,      Answer::garbage,  Answer::unavailable, Answer::good,
                           Answer::oversized, Answer::truncated};

constexpr std::array<std::string_view, 8> answerNames{
    "good", "slow", "server error", "hang", "garbage", "unavailable", "oversized", "truncated"};

class HostileStation {
public:
    HostileStation()
    {
        // Hanging answers hold a worker each; enough workers that the good ones still get one.
        m_server.https().new_task_queue = [] { return new httplib::ThreadPool(96); };
        serve("/songlist/", readFixture("jWave-page.html"), "text/html; charset=utf-8");
        serve("/", readFixture("tokyoFM-page.html"), "text/html; charset=utf-8");
        serve("/search", readFixture("interFM-page.html"), "text/html; charset=utf-8");
        const Bytes cover = makeTestJpeg(640, 640);
        serve(R"(/image/[0-9a-fA-F]{40})",
              std::string(reinterpret_cast<const char*>(cover.data()), cover.size()), "image/jpeg");
    }

    const HttpsTestServer& server() const { return m_server; }

    void printCounts() const
    {
        for (std::size_t kind = 0; kind < answerNames.size(); ++kind) {
            std::cerr << answerNames[kind] << ": " << m_given[kind].load() << '\n';
        }
    }

private:
    void serve(const std::string& pattern, std::string body, std::string type)
    {
        m_server.https().Get(pattern, [this, body = std::move(body), type = std::move(type)](
                                          const httplib::Request&, httplib::Response& response) {
            const Answer answer = round[m_next++ % round.size()];
            ++m_given[static_cast<std::size_t>(answer)];
            answerWith(answer, body, type, response);
        });
    }

    void answerWith(Answer answer, const std::string& body, const std::string& type,
                    httplib::Response& response)
    {
        switch (answer) {
        case Answer::good:
            response.set_content(body, type);
            return;
        case Answer::slow:
            trickle(response, body, type, 16, 700ms);
            return;
        case Answer::serverError:
            response.status = 500;
            response.set_content("internal error", "text/plain");
            return;
        case Answer::hang:
            // Headers and the first bytes, then nothing for longer than any client waits.
            response.set_chunked_content_provider(
                type, [this, head = body.substr(0, 512)](std::size_t, httplib::DataSink& sink) {
                    if (sink.write(head.data(), head.size())) {
                        m_server.waitFor(120s);
                    }
                    return false;
                });
            return;
        case Answer::garbage: {
            std::string noise(body.size() / 4, '\0');
            for (std::size_t at = 0; at < noise.size(); ++at) {
                noise[at] = static_cast<char>((at * 2654435761U) >> 13);
            }
            response.set_content(noise, type);
            return;
        }
        case Answer::unavailable:
            response.status = 503;
            response.set_header("Retry-After", "3600");
            response.set_content("busy", "text/plain");
            return;
        case Answer::oversized: {
            std::string large = body;
            while (large.size() < 6'000'000) {
                large += body;
            }
            response.set_content(large, type);
            return;
        }
        case Answer::truncated:
            response.set_content(body.substr(0, body.size() / 3), type);
            return;
        }
    }

    void trickle(httplib::Response& response, const std::string& body, const std::string& type,
                 std::size_t pieces, std::chrono::milliseconds gap)
    {
        response.set_chunked_content_provider(
            type, [this, body, pieces, gap](std::size_t, httplib::DataSink& sink) {
                const std::size_t size = body.size() / pieces + 1;
                for (std::size_t at = 0; at < body.size(); at += size) {
                    if ((at > 0 && !m_server.waitFor(gap)) ||
                        !sink.write(body.data() + at, std::min(size, body.size() - at))) {
                        return false;
                    }
                }
                sink.done();
                return true;
            });
    }

    RadioSettings m_settings = RadioSettings::builtIn();
    HttpsTestServer m_server{{m_settings.jWaveHost, m_settings.tokyoFMHost, m_settings.interFMHost,
                              m_settings.coverImageHost}};
    std::atomic<std::size_t> m_next{0};
    std::array<std::atomic<unsigned long>, answerNames.size()> m_given{};
};

} // namespace

int main()
{
    // Blocked before the server's threads start, so that they inherit the mask and the signal
    // reaches sigwait below.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    HostileStation station;
    const CurlTransportOptions options = station.server().transportOptions();
    std::string connectTo;
    for (const std::string& rule : options.connectTo) {
        connectTo += (connectTo.empty() ? "" : ",") + rule;
    }
    std::cout << "POMIRADIO_CA_FILE=" << *options.caFile << '\n'
              << "POMIRADIO_CONNECT_TO=" << connectTo << '\n'
              << std::flush;
    int signal = 0;
    sigwait(&stopping, &signal);
    station.printCounts();
    return 0;
}
