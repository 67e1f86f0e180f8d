// SPDX-License-Identifier: MIT
#include "CurlTransport.h"

#include "HttpsTestServer.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>

using namespace std::chrono_literals;

namespace {

// Runs CurlTransport against loopback servers that send pages, redirects, slow or oversized
// bodies, or nothing at all, and checks the response or TransportError that comes back. Fixture
// tests share one server and a transport set up from that server's options, and their handlers
// pace themselves with the server's waitFor. Tests outside the fixture build their own servers and
// transports, because they vary the trusted certificates, the connections or the environment.
// Timing tests choose limits far apart, so that only the limit under test can end the transfer.
constexpr const char* timedOut = "応答がなく時間切れになりました";
constexpr const char* insecure = "安全な接続を確立できませんでした";
// The server compresses text for a client that accepts it, holding back every byte until the
// body ends; paced bodies use a type it leaves alone.
constexpr const char* binary = "application/octet-stream";

// The default limits are generous so that tests about other things do not run into them. Without
// maxBodyBytes the body is unbounded.
HttpRequest requestFor(std::string url, std::chrono::milliseconds idle = 10s,
                       std::chrono::milliseconds total = 20s,
                       std::optional<std::size_t> maxBodyBytes = std::nullopt)
{
    return {.url = std::move(url),
            .idleTimeout = idle,
            .totalTimeout = total,
            .maxBodyBytes = maxBodyBytes};
}

std::string text(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Set once from a server handler, awaited with a deadline by the test.
class Flag {
public:
    void set()
    {
        // The flag changes under the mutex so that a waiter cannot miss the notification between
        // checking the flag and going to sleep.
        std::lock_guard lock(m_mutex);
        m_set = true;
        m_changed.notify_all();
    }

    bool waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        // The predicate makes a set() that came first return true at once and absorbs spurious
        // wakeups. The result is false only when the limit passes with the flag still unset.
        return m_changed.wait_for(lock, limit, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

// A loopback port that refuses connections: its socket is bound but does not listen, and
// holding it keeps the port from being taken meanwhile.
class RefusingPort {
public:
    // Leaves m_port at 0 when any of the socket calls fails, so the test has to check port()
    // before relying on it.
    RefusingPort()
        : m_socket(socket(AF_INET, SOCK_STREAM, 0))
    {
        // The port stays zero, which asks the kernel for any free one; getsockname then writes the
        // chosen port into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }

    ~RefusingPort()
    {
        if (m_socket >= 0) {
            close(m_socket);
        }
    }

    // A copy would close the same descriptor a second time and could give the port away early.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when no port could be had.
    int port() const { return m_port; }

private:
    // Negative when the socket could not be created; the constructor and destructor then leave it
    // alone.
    int m_socket;
    int m_port = 0;
};

class CurlTransportTest : public ::testing::Test {
protected:
    // The default stop token belongs to no stop source, so such a call can never be cancelled.
    std::expected<HttpResponse, TransportError> get(const HttpRequest& request,
                                                    std::stop_token stop = {})
    {
        return m_transport.get(request, std::move(stop));
    }

    // Sends `chunks` pieces of `piece`, the first at once and the others `gap` apart.
    void serveTrickle(const std::string& path, int chunks, std::chrono::milliseconds gap)
    {
        m_server.https().Get(
            path, [this, chunks, gap](const httplib::Request&, httplib::Response& response) {
                response.set_chunked_content_provider(
                    binary, [this, chunks, gap](std::size_t, httplib::DataSink& sink) {
                        for (int chunk = 0; chunk < chunks; ++chunk) {
                            // The first piece skips the wait. After that, waitFor must return true
                            // for the next piece to go out; a false result, or a write that fails
                            // because the client has gone, ends the provider and cuts the response
                            // off.
                            if ((chunk > 0 && !m_server.waitFor(gap)) || !sink.write("piece", 5)) {
                                return false;
                            }
                        }
                        sink.done();
                        return true;
                    });
            });
    }

    // Declared before the transport, which needs the server's options when it is built, and so
    // destroyed after it.
    HttpsTestServer m_server{{"radio.test", "other.radio.test"}};
    CurlTransport m_transport{m_server.transportOptions()};
};

TEST_F(CurlTransportTest, PassesStatusMediaTypeAndBody)
{
    m_server.https().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>曲</p>", "text/html; charset=UTF-8");
    });
    m_server.https().Get("/gone", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        // Expected back as "Text/Plain": the parameters after the semicolon and the blanks around
        // the type are dropped, but its capitals stay.
        response.set_content("busy", " Text/Plain ;charset=Shift_JIS");
    });
    m_server.https().Get("/empty", [](const httplib::Request&, httplib::Response& response) {
        // Sends neither body nor Content-Type, for which the transport reports an empty media type
        // rather than an error.
        response.status = 204;
    });

    const struct {
        const char* name;
        const char* path;
        long status;
        const char* mimeType;
        std::string body;
    } rows[] = {
        {"page", "/page", 200, "text/html", "<p>曲</p>"},
        {"error status keeps its body, media type trimmed as sent", "/gone", 503, "Text/Plain",
         "busy"},
        {"no content, no type", "/empty", 204, "", ""},
        {"unrouted", "/nowhere", 404, "", ""},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto response = get(requestFor(std::string("https://radio.test") + row.path));
        // Holds for the 503 and 404 rows as well: an HTTP error status is an ordinary response,
        // and only a failed transfer gives a TransportError.
        ASSERT_TRUE(response) << response.error().curlCode;
        EXPECT_EQ(response->status, row.status);
        EXPECT_EQ(response->mimeType, row.mimeType);
        EXPECT_EQ(text(response->body), row.body);
        EXPECT_EQ(response->finalURL, std::string("https://radio.test") + row.path);
    }
}

TEST_F(CurlTransportTest, FollowsRedirectsAndReportsTheFinalURL)
{
    // Captures the target by value, since the returned handler outlives this call.
    auto redirect = [](std::string target) {
        return [target](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(target);
        };
    };
    auto page = [](std::string body) {
        return [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "text/html");
        };
    };
    m_server.https().Get("/start", redirect("/middle"));
    m_server.https().Get("/middle", redirect("https://radio.test/final"));
    m_server.https().Get("/final", page("final"));
    m_server.https().Get("/elsewhere", redirect("https://other.radio.test/page"));
    m_server.https().Get("/plain", redirect("http://radio.test/page"));
    m_server.https().Get("/loop", redirect("/loop"));
    m_server.https().Get("/page", page("https page"));
    // The same path as on the HTTPS server but with another body, so the body shows which of the
    // two servers answered after the step down to http.
    m_server.http().Get("/page", page("plain page"));

    const struct {
        const char* name;
        const char* path;
        const char* finalURL;
        const char* body;
    } rows[] = {
        {"relative then absolute on the same host", "/start", "https://radio.test/final", "final"},
        {"another host", "/elsewhere", "https://other.radio.test/page", "https page"},
        {"down to plain http", "/plain", "http://radio.test/page", "plain page"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto response = get(requestFor(std::string("https://radio.test") + row.path));
        ASSERT_TRUE(response) << response.error().curlCode;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->finalURL, row.finalURL);
        EXPECT_EQ(text(response->body), row.body);
    }

    // Redirects to itself without end, so the transport has to give up at some number of hops
    // instead of returning the last 302.
    const auto loop = get(requestFor("https://radio.test/loop"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().curlCode, CURLE_TOO_MANY_REDIRECTS);
}

TEST_F(CurlTransportTest, SendsNoCookiesBack)
{
    m_server.https().Get("/login", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "session=1; Path=/");
        response.set_redirect("/check");
    });
    m_server.https().Get("/check",
                         [](const httplib::Request& request, httplib::Response& response) {
                             // Echoes the Cookie header as the body, so the empty body expected
                             // below means that the cookie set by /login was not sent along the
                             // redirect.
                             response.set_content(request.get_header_value("Cookie"), "text/plain");
                         });

    const auto response = get(requestFor("https://radio.test/login"));
    ASSERT_TRUE(response) << response.error().curlCode;
    EXPECT_EQ(response->finalURL, "https://radio.test/check");
    EXPECT_EQ(text(response->body), "");
}

TEST_F(CurlTransportTest, IdleLimitEndsATransferThatGoesSilent)
{
    // Each handler would finish normally after 20 s, so only the 1 s idle limit can fail it
    // within the 30 s whole-transfer limit.
    m_server.https().Get("/before-headers",
                         [this](const httplib::Request&, httplib::Response& response) {
                             m_server.waitFor(20s);
                             response.set_content("late", "text/plain");
                         });
    m_server.https().Get("/mid-body", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(binary, [this](std::size_t, httplib::DataSink& sink) {
            // Sends six bytes first and then goes silent, which shows that the idle limit applies
            // in the middle of a body as well as before the headers.
            if (!sink.write("<html>", 6) || !m_server.waitFor(20s)) {
                return false;
            }
            sink.write("</html>", 7);
            sink.done();
            return true;
        });
    });

    for (const char* path : {"/before-headers", "/mid-body"}) {
        SCOPED_TRACE(path);
        const auto response = get(requestFor(std::string("https://radio.test") + path, 1s, 30s));
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error(), (TransportError{CURLE_OPERATION_TIMEDOUT, timedOut}));
    }
}

TEST_F(CurlTransportTest, SteadyTrickleWithinTheWholeLimitSucceeds)
{
    // Six pieces have five gaps of 250 ms, 1.25 s in all. That is longer than the 1 s idle limit,
    // so the transfer succeeds only if arriving data restarts the idle clock.
    serveTrickle("/trickle", 6, 250ms);

    const auto response = get(requestFor("https://radio.test/trickle", 1s, 4s));
    ASSERT_TRUE(response) << response.error().curlCode;
    EXPECT_EQ(text(response->body), "piecepiecepiecepiecepiecepiece");
}

TEST_F(CurlTransportTest, WholeLimitEndsASteadyTrickle)
{
    // 15 s of data that never pauses for the idle limit.
    serveTrickle("/trickle", 75, 200ms);

    // Gaps of 200 ms never reach the 1 s idle limit, so the timeout has to come from the 2 s limit
    // on the whole transfer.
    const auto response = get(requestFor("https://radio.test/trickle", 1s, 2s));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), (TransportError{CURLE_OPERATION_TIMEDOUT, timedOut}));
}

TEST_F(CurlTransportTest, BodyLimitAllowsExactlyTheLimit)
{
    // One byte more than 2,000,000, so the rows can set the limit to exactly the size or to one
    // byte less.
    const std::string large(2'000'001, 'x');
    m_server.https().Get("/sized", [&large](const httplib::Request&, httplib::Response& response) {
        response.set_content(large, "image/jpeg");
    });
    // Without a Content-Length, the limit has to hold while the bytes arrive.
    m_server.https().Get(
        "/chunked", [&large](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "image/jpeg", [&large](std::size_t, httplib::DataSink& sink) {
                    // Writes 64 KiB at a time: 30 full pieces make 1,966,080 bytes and the 31st
                    // carries the remaining 33,921, which is why the length is clamped with
                    // std::min.
                    for (std::size_t offset = 0; offset < large.size(); offset += 65536) {
                        if (!sink.write(large.data() + offset,
                                        std::min<std::size_t>(65536, large.size() - offset))) {
                            return false;
                        }
                    }
                    sink.done();
                    return true;
                });
        });

    const struct {
        const char* name;
        const char* path;
        // An empty optional means no limit, while 0 is a real limit that refuses any body with
        // content; the last row keeps the two apart.
        std::optional<std::size_t> limit;
        bool accepted;
    } rows[] = {
        {"no limit", "/sized", std::nullopt, true},
        {"at the limit", "/sized", 2'000'001, true},
        {"one byte over", "/sized", 2'000'000, false},
        {"chunked at the limit", "/chunked", 2'000'001, true},
        {"chunked one byte over", "/chunked", 2'000'000, false},
        {"far over", "/sized", 0, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto response =
            get(requestFor(std::string("https://radio.test") + row.path, 10s, 20s, row.limit));
        if (row.accepted) {
            ASSERT_TRUE(response) << response.error().curlCode;
            EXPECT_EQ(response->body.size(), large.size());
        } else {
            ASSERT_FALSE(response);
            // The same error whether the size was announced in advance or only found out while the
            // chunks arrived. Its description is empty, unlike that of a timeout.
            EXPECT_EQ(response.error(), (TransportError{CURLE_WRITE_ERROR, ""}));
        }
    }
}

TEST_F(CurlTransportTest, StopEndsAStalledTransferPromptly)
{
    // Set by the handler once the request has arrived. Stopping earlier would test a call that is
    // cancelled before it gets going, which the next test covers.
    Flag entered;
    m_server.https().Get("/stall", [this, &entered](const httplib::Request&, httplib::Response&) {
        entered.set();
        m_server.waitFor(10min);
    });

    std::stop_source stop;
    auto pending = std::async(std::launch::async, [&] {
        // Both limits are ten minutes, far beyond the 30 s the test waits below, so only the stop
        // request can end the transfer in time.
        return get(requestFor("https://radio.test/stall", 10min, 10min), stop.get_token());
    });
    ASSERT_TRUE(entered.waitFor(30s));
    stop.request_stop();

    // Waits with a deadline, so that get() is reached only once the result is there and cannot
    // block.
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    const auto response = pending.get();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), (TransportError{CURLE_ABORTED_BY_CALLBACK, ""}));
}

TEST_F(CurlTransportTest, StopBeforeTheCallSendsNothing)
{
    // Atomic because the handler counts on a server thread while the test reads the count on its
    // own.
    std::atomic<int> requests = 0;
    m_server.https().Get("/", [&requests](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("page", "text/html");
    });

    std::stop_source stop;
    stop.request_stop();
    const auto response = get(requestFor("https://radio.test/"), stop.get_token());
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), (TransportError{CURLE_ABORTED_BY_CALLBACK, ""}));
    // The error alone would not show that nothing was sent; the untouched counter does.
    EXPECT_EQ(requests, 0);
}

TEST(CurlTransport, RefusesServersItCannotVerify)
{
    HttpsTestServer server({"radio.test"});
    // Has a certificate for the same host name but a CA file of its own, which the first row below
    // trusts in place of the real server's.
    HttpsTestServer stranger({"radio.test"});
    server.https().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("page", "text/html");
    });

    CurlTransportOptions otherAuthority = server.transportOptions();
    // The host name still matches the certificate, so what fails in this case is the signature.
    otherAuthority.caFile = stranger.caFile().string();
    CurlTransportOptions systemOnly = server.transportOptions();
    // Without a CA file only the system's certificates are left, and the test server's CA is not
    // among them.
    systemOnly.caFile.reset();
    CurlTransportOptions otherName = server.transportOptions();
    // Leads misnamed.test to the same server, whose CA is trusted here but whose certificate names
    // only radio.test. The entry reads host, port, then the address and port to connect to
    // instead.
    otherName.connectTo.push_back("misnamed.test:443:127.0.0.1:" +
                                  std::to_string(server.httpsPort()));

    const struct {
        const char* name;
        CurlTransportOptions options;
        const char* url;
    } rows[] = {
        {"certificate signed by a CA that is not trusted", otherAuthority, "https://radio.test/"},
        {"certificate for another host name", otherName, "https://misnamed.test/"},
        {"only the system's certificates trusted", systemOnly, "https://radio.test/"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CurlTransport transport(row.options);
        const auto response = transport.get(requestFor(row.url), {});
        ASSERT_FALSE(response);
        // The three causes share one code and one description, so a caller cannot tell them apart
        // from the error.
        EXPECT_EQ(response.error(), (TransportError{CURLE_PEER_FAILED_VERIFICATION, insecure}));
    }
}

TEST(CurlTransport, ParsesTheTrustedCertificatesOncePerProcess)
{
    HttpsTestServer server({"radio.test"});
    server.https().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("page", "text/html");
    });
    const CurlTransportOptions options = server.transportOptions();
    // Has to succeed before the file is emptied, because this first connection is what loads the
    // certificates.
    ASSERT_TRUE(CurlTransport(options).get(requestFor("https://radio.test/"), {}));

    // Were the file read again for the next connection, it would now fail.
    std::filesystem::resize_file(server.caFile(), 0);

    // A second transport object with the same options: the parsed certificates must outlive the
    // transport that first read them.
    const auto again = CurlTransport(options).get(requestFor("https://radio.test/"), {});
    ASSERT_TRUE(again) << again.error().curlCode;
    EXPECT_EQ(text(again->body), "page");
}

TEST(CurlTransport, EveryCallHasItsOwnConnectionAndSession)
{
    HttpsTestServer server({"radio.test"});
    std::mutex mutex;
    std::vector<int> clientPorts;
    int resumedSessions = 0;
    server.https().Get("/", [&](const httplib::Request& request, httplib::Response& response) {
        // The server may run handlers on different threads, so the vector and the counter are
        // guarded together.
        const std::lock_guard lock(mutex);
        // A client port identifies the connection: a second request on a kept-open connection
        // would show the same port again.
        clientPorts.push_back(request.remote_port);
        // Returns 1 for a resumed session and 0 otherwise, so the sum counts resumed handshakes; a
        // new connection could still resume an old session, which the ports would not reveal.
        resumedSessions += SSL_session_reused(const_cast<SSL*>(request.ssl));
        response.set_content("page", "text/html");
    });
    CurlTransport transport(server.transportOptions());

    for (int call = 0; call < 3; ++call) {
        ASSERT_TRUE(transport.get(requestFor("https://radio.test/"), {}));
    }

    const std::lock_guard lock(mutex);
    ASSERT_EQ(clientPorts.size(), 3U);
    // All three pairs are compared, since the first and third calls could share a port even if the
    // neighbours differ.
    EXPECT_NE(clientPorts[0], clientPorts[1]);
    EXPECT_NE(clientPorts[1], clientPorts[2]);
    EXPECT_NE(clientPorts[0], clientPorts[2]);
    EXPECT_EQ(resumedSessions, 0);
}

TEST(CurlTransport, DescribesUnreachableServers)
{
    // Must live until the loop is over, as it keeps the port reserved while the transport tries to
    // connect to it.
    const RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);

    // A 64-letter label cannot be put into a DNS query, so the lookup fails on this machine
    // without any packet leaving it.
    const std::string unresolvable = std::string(64, 'a') + ".test";

    const struct {
        const char* name;
        std::string url;
        CURLcode code;
        const char* description;
    } rows[] = {
        {"host not found", "https://" + unresolvable + "/", CURLE_COULDNT_RESOLVE_HOST,
         "サーバーが見つかりません"},
        {"connection refused", "https://radio.test/", CURLE_COULDNT_CONNECT,
         "サーバーに接続できませんでした"},
    };

    // Only radio.test is redirected to the refusing port; the other name has no entry and goes to
    // the resolver. No CA file is needed, because neither case gets as far as a TLS handshake.
    CurlTransport transport(CurlTransportOptions{
        .caFile = std::nullopt,
        .connectTo = {"radio.test:443:127.0.0.1:" + std::to_string(refusing.port())}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto response = transport.get(requestFor(row.url), {});
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error(), (TransportError{row.code, row.description}));
    }
}

TEST(CurlTransportOptions, FromEnvironment)
{
    using Variables = std::map<std::string, std::string, std::less<>>;

    const struct {
        const char* name;
        Variables variables;
        std::optional<std::string> caFile;
        std::vector<std::string> connectTo;
    } rows[] = {
        {"nothing set", {}, std::nullopt, {}},
        {"both set",
         {{"POMIRADIO_CA_FILE", "/tmp/ca.pem"},
          {"POMIRADIO_CONNECT_TO", "radio.test:443:127.0.0.1:8443"}},
         "/tmp/ca.pem",
         {"radio.test:443:127.0.0.1:8443"}},
        {"empty entries and blanks around entries ignored",
         {{"POMIRADIO_CONNECT_TO", ",a.test:443:127.0.0.1:1,, b.test:80:127.0.0.1:2 , ,"}},
         std::nullopt,
         {"a.test:443:127.0.0.1:1", "b.test:80:127.0.0.1:2"}},
        {"empty values",
         {{"POMIRADIO_CA_FILE", ""}, {"POMIRADIO_CONNECT_TO", ""}},
         std::nullopt,
         {}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Stands in for the process environment, so the rows need not change real variables that
        // other code in the process could see.
        const Environment environment =
            [&row](std::string_view name) -> std::optional<std::string> {
            // The map's std::less<> comparator lets find take the string_view directly, without
            // building a std::string first.
            if (auto found = row.variables.find(name); found != row.variables.end()) {
                return found->second;
            }
            // Tells an unset variable from an empty one, yet the last row expects both to give the
            // same options: no CA file and no entries.
            return std::nullopt;
        };
        const CurlTransportOptions options = CurlTransportOptions::fromEnvironment(environment);
        EXPECT_EQ(options.caFile, row.caFile);
        // Entries keep their order. The row with stray commas and blanks has to give just a.test
        // and b.test, trimmed, with nothing for the empty places between commas.
        EXPECT_EQ(options.connectTo, row.connectTo);
    }
}

} // namespace
