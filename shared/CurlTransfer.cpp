// SPDX-License-Identifier: MIT
#include "CurlModule.h"
#include "TextBlanks.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};

struct MultiDeleter {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};

struct SlistDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Keeps the easy handle in the multi handle for one transfer; curl wants it removed before
// either is cleaned up.
class Attachment {
public:
    Attachment(CURLM* multi, CURL* easy)
        : m_multi(multi)
        , m_easy(easy)
        , m_attached(curl_multi_add_handle(multi, easy) == CURLM_OK)
    {
    }

    ~Attachment()
    {
        if (m_attached) {
            curl_multi_remove_handle(m_multi, m_easy);
        }
    }

    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    bool attached() const { return m_attached; }

private:
    CURLM* m_multi;
    CURL* m_easy;
    bool m_attached;
};

void initializeCurl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // What OpenSSL holds goes with the process; tidying it up at exit would only make every
        // one-shot command end later.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

struct StoreFree {
    void operator()(X509_STORE* store) const noexcept { X509_STORE_free(store); }
};

using TrustStore = std::unique_ptr<X509_STORE, StoreFree>;

// Where curl would look for the system's certificates: its built-in bundle and folder.
std::pair<std::string, std::string> systemCertificatePlaces()
{
    const Easy easy(curl_easy_init());
    std::pair<std::string, std::string> places;
    char* path = nullptr;
    if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &path) == CURLE_OK && path) {
        places.first = path;
    }
    path = nullptr;
    if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &path) == CURLE_OK && path) {
        places.second = path;
    }
    return places;
}

TrustStore loadTrustStore(const std::optional<std::string>& caFile)
{
    TrustStore store(X509_STORE_new());
    if (!store) {
        return nullptr;
    }
    if (caFile) {
        if (X509_STORE_load_file(store.get(), caFile->c_str()) != 1) {
            return nullptr;
        }
    } else {
        // The hashed folder is read one certificate at a time, as a chain asks for its issuer,
        // and each stays in the store once read; parsing the whole bundle instead costs a
        // one-shot command more CPU than the rest of its reading. The bundle serves only where
        // there is no folder.
        const auto [bundle, folder] = systemCertificatePlaces();
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
            if (X509_STORE_load_path(store.get(), folder.c_str()) != 1) {
                return nullptr;
            }
        } else if (bundle.empty() || X509_STORE_load_file(store.get(), bundle.c_str()) != 1) {
            return nullptr;
        }
    }
    // What curl sets on the stores it builds itself: a trusted intermediate is an anchor too.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

// The trusted certificates, kept once per process for each CA setting rather than built for
// every connection: parsing a bundle of well over a hundred certificates costs more CPU than the
// rest of a reading. Null when they cannot be loaded; the transfer then leaves
// the loading, and the reporting of its failure, to curl. A file that failed is tried again.
X509_STORE* sharedTrustStore(const std::optional<std::string>& caFile)
{
    static std::mutex mutex;
    // Kept until the process ends, never destroyed, so no exit handler of OpenSSL's can run
    // before it.
    static auto& stores = *new std::map<std::optional<std::string>, TrustStore>;
    const std::lock_guard lock(mutex);
    auto found = stores.find(caFile);
    if (found == stores.end()) {
        TrustStore store = loadTrustStore(caFile);
        if (!store) {
            return nullptr;
        }
        found = stores.emplace(caFile, std::move(store)).first;
    }
    return found->second.get();
}

// curl builds a fresh TLS context for every connection; this hands it the shared store in place
// of the one curl would have filled from the files. OpenSSL's stores are reference-counted and
// safe to share between threads.
CURLcode useTrustStore(CURL*, void* context, void* store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// What the user is told about a failed transfer; empty where no text would help them more
// than the reading's generic fallback (cancellation, an oversized body, a protocol oddity).
std::string describe(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return "応答がなく時間切れになりました";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "サーバーが見つかりません";
    case CURLE_COULDNT_CONNECT:
        return "サーバーに接続できませんでした";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return "接続が切れました";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "安全な接続を確立できませんでした";
    default:
        return {};
    }
}

TransportError failure(CURLcode code)
{
    return {static_cast<int>(code), describe(code)};
}

// The media type alone: "text/html; charset=UTF-8" gives "text/html".
std::string mediaType(const char* contentType)
{
    if (contentType == nullptr) {
        return {};
    }
    const std::string_view type(contentType);
    return std::string(withoutBlanks(type.substr(0, type.find(';'))));
}

// The state one transfer's callbacks share.
struct Transfer {
    const HttpRequest& request;
    const std::stop_token& stop;
    Bytes body;
    Clock::time_point lastData = Clock::now();
    // Body bytes as received, before any content decoding: compressed data still counts as
    // arriving while the decoder has nothing to hand out yet.
    curl_off_t received = 0;

    bool idleTooLong(Clock::time_point now) const
    {
        return request.idleTimeout.count() > 0 && now - lastData >= request.idleTimeout;
    }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.lastData = Clock::now();
    const std::optional<std::size_t>& limit = transfer.request.maxBodyBytes;
    if (limit && length > *limit - transfer.body.size()) {
        return CURL_WRITEFUNC_ERROR;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    transfer.body.insert(transfer.body.end(), bytes, bytes + length);
    return length;
}

std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user)
{
    static_cast<Transfer*>(user)->lastData = Clock::now();
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (received > transfer.received) {
        transfer.received = received;
        transfer.lastData = Clock::now();
    }
    return transfer.stop.stop_requested() ? 1 : 0;
}

long milliseconds(std::chrono::milliseconds duration)
{
    return static_cast<long>(std::max<std::chrono::milliseconds::rep>(duration.count(), 0));
}

bool configure(CURL* easy, Transfer& transfer, const CurlTransportOptions& options,
               curl_slist* connectTo)
{
    static const std::string userAgent =
        std::string("pomi libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, transfer.request.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects to plain http or another host complete here, so that the caller sees where it
    // ended up and refuses the answer itself, rather than getting an opaque transport error.
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                                milliseconds(transfer.request.totalTimeout)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    // Every call is its own connection and TLS session: nothing of one handshake is resumed in
    // the next.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L) == CURLE_OK;
    X509_STORE* store = sharedTrustStore(options.caFile);
    if (store != nullptr &&
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, useTrustStore) == CURLE_OK) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store) == CURLE_OK;
        // curl is given no files, so it parses nothing itself.
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    } else if (options.caFile) {
        // Trusted instead of the system's certificates, not in addition to them.
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile->c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    if (connectTo != nullptr) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo) == CURLE_OK;
    }
    return ok;
}

Slist connectToList(const std::vector<std::string>& entries)
{
    Slist list;
    for (const std::string& entry : entries) {
        curl_slist* extended = curl_slist_append(list.get(), entry.c_str());
        if (extended == nullptr) {
            return nullptr;
        }
        list.release();
        list.reset(extended);
    }
    return list;
}

std::chrono::milliseconds pollInterval(const Transfer& transfer, Clock::time_point now)
{
    // curl shortens the wait for its own timers; this bounds it for the idle check.
    std::chrono::milliseconds interval{1000};
    if (transfer.request.idleTimeout.count() > 0) {
        const auto untilIdle = std::chrono::ceil<std::chrono::milliseconds>(
            transfer.lastData + transfer.request.idleTimeout - now);
        interval = std::clamp(untilIdle, std::chrono::milliseconds{1}, interval);
    }
    return interval;
}

// Drives the transfer to its end. curl_easy_perform would look at the stop token only about
// once a second while the server is silent; the multi handle's poll is woken at once instead.
CURLcode run(CURLM* multi, Transfer& transfer)
{
    std::stop_callback wake(transfer.stop, [multi] { curl_multi_wakeup(multi); });
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        if (running == 0) {
            break;
        }
        if (transfer.stop.stop_requested()) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        const Clock::time_point now = Clock::now();
        if (transfer.idleTooLong(now)) {
            return CURLE_OPERATION_TIMEDOUT;
        }
        const auto interval = static_cast<int>(pollInterval(transfer, now).count());
        if (curl_multi_poll(multi, nullptr, 0, interval, nullptr) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
    }
    int remaining = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
        if (message->msg == CURLMSG_DONE) {
            return message->data.result;
        }
    }
    return CURLE_FAILED_INIT;
}

HttpResponse responseOf(CURL* easy, Transfer& transfer)
{
    HttpResponse response;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    const char* finalURL = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &finalURL) == CURLE_OK &&
        finalURL != nullptr) {
        response.finalURL = finalURL;
    }
    const char* contentType = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK) {
        response.mimeType = mediaType(contentType);
    }
    response.body = std::move(transfer.body);
    return response;
}

std::expected<HttpResponse, TransportError> get(const CurlTransportOptions& options,
                                                const HttpRequest& request, std::stop_token stop)
{
    initializeCurl();
    if (stop.stop_requested()) {
        return std::unexpected(failure(CURLE_ABORTED_BY_CALLBACK));
    }
    Slist connectTo = connectToList(options.connectTo);
    if (!options.connectTo.empty() && connectTo == nullptr) {
        return std::unexpected(failure(CURLE_OUT_OF_MEMORY));
    }
    Easy easy(curl_easy_init());
    Multi multi(curl_multi_init());
    if (easy == nullptr || multi == nullptr) {
        return std::unexpected(failure(CURLE_FAILED_INIT));
    }
    Transfer transfer{.request = request, .stop = stop, .body = {}};
    if (!configure(easy.get(), transfer, options, connectTo.get())) {
        return std::unexpected(failure(CURLE_FAILED_INIT));
    }
    Attachment attachment(multi.get(), easy.get());
    if (!attachment.attached()) {
        return std::unexpected(failure(CURLE_FAILED_INIT));
    }
    transfer.lastData = Clock::now();
    if (const CURLcode code = run(multi.get(), transfer); code != CURLE_OK) {
        return std::unexpected(failure(code));
    }
    return responseOf(easy.get(), transfer);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
pomi_curl_get(const CurlTransportOptions& options, const HttpRequest& request, std::stop_token stop,
              std::expected<HttpResponse, TransportError>& result)
{
    result = get(options, request, std::move(stop));
}

// The loader takes the entry by this type; a change on either side fails to build.
[[maybe_unused]] constexpr CurlGetFunction curlGetEntry = &pomi_curl_get;
