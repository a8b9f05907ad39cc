/*
 * Verifies a server's certificate chain with OpenSSL against the authorities of the file named by
 * SSL_CERT_FILE. The constructor loads that file into an X509_STORE that the object owns and frees
 * in its destructor. Trusted turns each Qt certificate into an OpenSSL one through its DER bytes,
 * takes the first as the leaf and the others as untrusted intermediates, and asks OpenSSL for a
 * chain to those authorities that is valid for a TLS server and the host.
 */
#include "render/CertificateTrust.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <QHostAddress>

#include <cstdlib>

namespace {

struct TChainFree {
    void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};
struct TContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};

// Returns null when the DER bytes do not decode; the caller owns the result.
X509* FromDer(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &bytes, der.size());
}

}  // namespace

TCertificateTrust::TCertificateTrust()
{
    const char* file = std::getenv("SSL_CERT_FILE");
    // When the variable is unset or empty, store_ stays null and Trusted answers false for every
    // chain.
    if (file == nullptr || *file == '\0')
        return;
    store_ = X509_STORE_new();
    // A file that holds no authority trusts nothing more, as with the engine.
    if (store_ != nullptr && X509_STORE_load_file(store_, file) != 1) {
        X509_STORE_free(store_);
        store_ = nullptr;
    }
}

TCertificateTrust::~TCertificateTrust()
{
    X509_STORE_free(store_);
}

bool TCertificateTrust::Trusted(const QList<QSslCertificate>& chain, const QString& host) const
{
    if (store_ == nullptr || chain.isEmpty() || host.isEmpty())
        return false;
    std::unique_ptr<X509, decltype(&X509_free)> leaf(FromDer(chain.first()), X509_free);
    std::unique_ptr<STACK_OF(X509), TChainFree> rest(sk_X509_new_null());
    if (!leaf || !rest)
        return false;
    // An intermediate that does not decode is left out rather than failing the check; rest owns
    // the ones pushed and frees them with the stack.
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (X509* certificate = FromDer(chain.at(i)); certificate != nullptr)
            sk_X509_push(rest.get(), certificate);
    std::unique_ptr<X509_STORE_CTX, TContextFree> context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store_, leaf.get(), rest.get()) != 1)
        return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    const QByteArray name = host.toUtf8();
    // An address is matched against the certificate's addresses, a name against its names.
    if (QHostAddress(host).isNull())
        X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size()));
    else
        X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    // Any result other than 1, errors included, means untrusted.
    return X509_verify_cert(context.get()) == 1;
}
