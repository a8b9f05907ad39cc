#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>

struct x509_store_st;

// The authorities of SSL_CERT_FILE, which the engine trusts beside the system's store: a
// chain the web engine does not know is taken when OpenSSL verifies it against them for
// the host, as the engine's own client would.
class TCertificateTrust {
public:
    // Reads SSL_CERT_FILE once; without it nothing more is trusted.
    TCertificateTrust();
    ~TCertificateTrust();

    // chain: the server's certificate first, then what it sent with it.
    bool Trusted(const QList<QSslCertificate>& chain, const QString& host) const;

private:
    x509_store_st* store_ = nullptr;
};
