// SPDX-License-Identifier: MIT
#include "HttpsTestServer.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Makes a CA and a host certificate in memory, then serves HTTPS and plain HTTP on two loopback
// ports, each accepting on its own thread. Only the CA certificate goes to disk, as the PEM file
// that transportOptions() names to the client. Failed setup steps throw through require(), and the
// deleters free the OpenSSL objects made so far. Handlers pausing in waitFor() share a mutex, a
// flag and a condition variable with stop(), which wakes them before it joins the threads.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};

struct X509Deleter {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};

struct ExtensionDeleter {
    void operator()(X509_EXTENSION* extension) const noexcept { X509_EXTENSION_free(extension); }
};

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free_all(bio); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using Certificate = std::unique_ptr<X509, X509Deleter>;

void require(bool condition, const char* what)
{
    if (!condition) {
        throw std::runtime_error(std::string("HttpsTestServer: ") + what);
    }
}

Pkey makeKey()
{
    Pkey key(EVP_EC_gen("P-256"));
    require(key != nullptr, "cannot generate a key");
    return key;
}

// The context tells OpenSSL where to derive values from: "hash" digests the certificate's own key,
// and "keyid" takes the issuer's key identifier. X509_add_ext stores a copy, so the extension made
// here is still freed on return.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtensionDeleter> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    require(extension != nullptr, "cannot make a certificate extension");
    require(X509_add_ext(certificate, extension.get(), -1) == 1, "cannot add an extension");
}

// A certificate for the key, valid from an hour ago for a day; self-signed when issuer is null.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer)
{
    Certificate certificate(X509_new());
    require(certificate != nullptr, "cannot allocate a certificate");
    std::uint64_t serial = 0;
    require(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1,
            "no random serial");
    // Dropping one bit of the random serial leaves 63, so its encoding is positive and fits eight
    // bytes. The getters return parts of the certificate itself, which these calls edit in place.
    require(X509_set_version(certificate.get(), X509_VERSION_3) == 1 &&
                ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial >> 1) ==
                    1 &&
                X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr &&
                X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400) != nullptr &&
                X509_set_pubkey(certificate.get(), key) == 1,
            "cannot fill in a certificate");
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                       -1, -1, 0) == 1,
            "cannot name a certificate");
    // A self-signed certificate is its own signer, so its subject must be filled in before it is
    // copied as the issuer name.
    X509* signer = issuer != nullptr ? issuer : certificate.get();
    require(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1,
            "cannot set an issuer");
    // The subject key identifier has to come first: when self-signed, the next line reads it back,
    // and "always" makes a missing one an error.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    return certificate;
}

Certificate makeAuthority(EVP_PKEY* key)
{
    Certificate authority = makeCertificate(key, "pomi test CA", nullptr);
    addExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Signing comes last because the signature covers the extensions. The call returns the
    // signature's size, so success is any positive number.
    require(X509_sign(authority.get(), key, EVP_sha256()) > 0, "cannot sign the CA");
    return authority;
}

// The list must not be empty, as its first host becomes the common name; the constructor checks
// this.
Certificate makeLeaf(EVP_PKEY* key, const std::vector<std::string>& hostNames, X509* authority,
                     EVP_PKEY* authorityKey)
{
    Certificate leaf = makeCertificate(key, hostNames.front(), authority);
    std::string alternativeNames;
    // Hosts "a.test" and "b.test" give "DNS:a.test,DNS:b.test". Clients check the name against
    // this list, so every host must be in it.
    for (const std::string& host : hostNames) {
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + host;
    }
    addExtension(leaf.get(), authority, NID_subject_alt_name, alternativeNames);
    addExtension(leaf.get(), authority, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(leaf.get(), authority, NID_key_usage, "critical,digitalSignature");
    addExtension(leaf.get(), authority, NID_ext_key_usage, "serverAuth");
    require(X509_sign(leaf.get(), authorityKey, EVP_sha256()) > 0, "cannot sign the leaf");
    return leaf;
}

std::filesystem::path writeTemporaryPem(X509* certificate)
{
    std::string name =
        (std::filesystem::temp_directory_path() / "pomi-test-ca-XXXXXX.pem").string();
    // Replaces the X's in name with the characters chosen; the 4 is the length of ".pem", which
    // stays as the ending.
    const int descriptor = mkstemps(name.data(), 4);
    require(descriptor >= 0, "cannot create the CA file");
    // BIO_CLOSE makes the BIO close the descriptor when freed. Without a BIO nobody owns it, so it
    // is closed by hand below.
    std::unique_ptr<BIO, BioDeleter> file(BIO_new_fd(descriptor, BIO_CLOSE));
    if (file == nullptr) {
        ::close(descriptor);
    }
    const bool written = file != nullptr && PEM_write_bio_X509(file.get(), certificate) == 1 &&
                         BIO_flush(file.get()) == 1;
    // Removed before require() throws, since the caller never learns the name of a file that
    // failed.
    if (!written) {
        std::filesystem::remove(name);
    }
    require(written, "cannot write the CA file");
    return name;
}

// Server::stop() only takes effect once the accept loop runs, so the constructor must not
// return before that.
void waitUntilRunning(const httplib::Server& server)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running()) {
        require(std::chrono::steady_clock::now() < deadline, "the server did not start");
        std::this_thread::yield();
    }
}

// The library answers a client that accepts brotli with brotli at its slowest setting, which
// costs a second or more for a large page and would swamp what a benchmark means to measure.
// Offering it gzip alone keeps compressed answers in play at a real server's cost. A test may
// replace this with a pre-routing handler of its own.
void offerGzipOnly(httplib::Server& server)
{
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The request object itself is not const; the library only hands it out that way.
        httplib::Headers& headers = const_cast<httplib::Request&>(request).headers;
        // "gzip, deflate, br" becomes "gzip"; a request without the header is left alone.
        // Returning Unhandled lets the normal routing go on with the edited request.
        if (auto found = headers.find("Accept-Encoding"); found != headers.end()) {
            found->second = found->second.find("gzip") != std::string::npos ? "gzip" : "";
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

} // namespace

HttpsTestServer::HttpsTestServer(std::vector<std::string> hostNames)
    : m_hostNames(std::move(hostNames))
{
    require(!m_hostNames.empty(), "no host names");
    // A client that gives up mid-body must not kill the test process while a handler writes.
    std::signal(SIGPIPE, SIG_IGN);

    const Pkey authorityKey = makeKey();
    const Certificate authority = makeAuthority(authorityKey.get());
    const Pkey leafKey = makeKey();
    const Certificate leaf =
        makeLeaf(leafKey.get(), m_hostNames, authority.get(), authorityKey.get());

    // The SSL context keeps its own references to the certificate and key.
    m_https = std::make_unique<httplib::SSLServer>(leaf.get(), leafKey.get());
    m_http = std::make_unique<httplib::Server>();
    require(m_https->is_valid(), "the TLS context was refused");
    for (httplib::Server* server : {static_cast<httplib::Server*>(m_https.get()), m_http.get()}) {
        offerGzipOnly(*server);
        // Without it each answer waits out the client's delayed acknowledgement between its
        // header and body writes.
        server->set_tcp_nodelay(true);
    }

    // Each call picks a free port and returns it, or a negative number on failure, so both ports
    // are known before a thread starts.
    m_httpsPort = m_https->bind_to_any_port("127.0.0.1");
    m_httpPort = m_http->bind_to_any_port("127.0.0.1");
    require(m_httpsPort > 0 && m_httpPort > 0, "cannot bind to 127.0.0.1");
    m_caFile = writeTemporaryPem(authority.get());

    m_httpsThread = std::thread([this] { m_https->listen_after_bind(); });
    m_httpThread = std::thread([this] { m_http->listen_after_bind(); });
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // ends the process, so stop() must join both threads first.
    try {
        waitUntilRunning(*m_https);
        waitUntilRunning(*m_http);
    } catch (...) {
        stop();
        throw;
    }
}

HttpsTestServer::~HttpsTestServer()
{
    stop();
}

void HttpsTestServer::stop()
{
    {
        // Setting the flag under the mutex keeps a handler that has just checked it, but does not
        // sleep yet, from missing the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    // Must precede the joins: a listening thread ends only after its running handlers return, and
    // one of them may be in a long waitFor().
    m_stopping.notify_all();
    m_https->stop();
    m_http->stop();
    if (m_httpsThread.joinable()) {
        m_httpsThread.join();
    }
    if (m_httpThread.joinable()) {
        m_httpThread.join();
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(m_caFile, ignored);
}

CurlTransportOptions HttpsTestServer::transportOptions() const
{
    CurlTransportOptions options;
    options.caFile = m_caFile.string();
    for (const std::string& host : m_hostNames) {
        options.connectTo.push_back(host + ":443:127.0.0.1:" + std::to_string(m_httpsPort));
        options.connectTo.push_back(host + ":80:127.0.0.1:" + std::to_string(m_httpPort));
    }
    return options;
}

bool HttpsTestServer::waitFor(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(m_mutex);
    // The wait returns the flag's value, true at once if the server has already stopped, hence the
    // negation. The mutex is released while waiting, so several handlers can pause together.
    return !m_stopping.wait_for(lock, duration, [this] { return m_stopped; });
}
