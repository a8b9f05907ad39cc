#include "TestCertificates.h"

#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>

namespace {

void Run(const std::string& command)
{
    // Output is discarded, and any nonzero status throws with the command in the message.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("openssl failed: " + command);
}

std::string NewKeyOptions()
{
    // Each call makes a fresh P-256 key with no passphrase (-nodes).
    return " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
}

void MakeCa(const std::string& folder, const std::string& name)
{
    // The CA is self-signed and valid for two days, and its key and PEM land as name.key and
    // name.pem in folder.
    Run("openssl req -x509" + NewKeyOptions() + " -keyout " + folder + "/" + name + ".key -out "
        + folder + "/" + name + ".pem -days 2 -subj '/CN=Imgarner test " + name + "'");
}

void MakeSigned(const std::string& folder, const std::string& name,
                const std::string& subjectAltName)
{
    const std::string base = folder + "/" + name;
    // The subjectAltName is written to an extension file that the signing step below passes with
    // -extfile.
    std::ofstream(base + ".ext") << "subjectAltName=" << subjectAltName << "\n";
    Run("openssl req" + NewKeyOptions() + " -keyout " + base + ".key -out " + base
        + ".csr -subj '/CN=" + name + "'");
    // Signing reads ca.pem and ca.key, so MakeCa for "ca" must have run first, and -CAcreateserial
    // creates the serial file if it is missing.
    Run("openssl x509 -req -in " + base + ".csr -CA " + folder + "/ca.pem -CAkey " + folder
        + "/ca.key -CAcreateserial -out " + base + ".pem -days 2 -extfile " + base + ".ext");
}

// Made in place and removed with the process.
struct TCertificateFolder {
    std::string folder;
    TTestCertificates files;

    TCertificateFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "imgarner-tls-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for certificates");
        folder = pattern;
        MakeCa(folder, "ca");
        MakeCa(folder, "other-ca");
        MakeSigned(folder, "server", "IP:127.0.0.1,DNS:localhost");
        MakeSigned(folder, "wrong-name", "DNS:other.example.test");
        files.caFile = folder + "/ca.pem";
        files.otherCaFile = folder + "/other-ca.pem";
        files.serverCertFile = folder + "/server.pem";
        files.serverKeyFile = folder + "/server.key";
        files.wrongNameCertFile = folder + "/wrong-name.pem";
        files.wrongNameKeyFile = folder + "/wrong-name.key";
    }
    ~TCertificateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TCertificateFolder(const TCertificateFolder&) = delete;
    TCertificateFolder& operator=(const TCertificateFolder&) = delete;
};

}  // namespace

const TTestCertificates& TTestCertificates::Get()
{
    // A function-local static is built once, on the first call, with thread-safe initialization.
    // If its constructor throws, the next call tries again.
    static const TCertificateFolder made;
    return made.files;
}
