// quolm-sign: makes the update signing key pair, signs release archives and
// checks signatures, in the minisign format the client's updater verifies.
//
//   quolm-sign keygen --public <file.pub> --secret <file.key> [--configured <file>] [--force]
//   quolm-sign sign --secret <file.key> --version <version> [--legacy] <file>
//   quolm-sign verify --public <file.pub | configured form> [--signature <file.minisig>] [--version
//   <version>] <file>
//
// A signature's trusted comment names the release it was made for
// ("timestamp:<unix seconds> version:<version> file:<file name>"); the client
// installs a verified archive only when both match the release record.

#include "common/Clock.h"
#include "common/Failure.h"
#include "native/updater/MinisignPublicKey.h"
#include "native/updater/MinisignSecretKey.h"
#include "native/updater/MinisignSigner.h"
#include "native/updater/ReleaseComment.h"
#include "native/updater/SemanticVersion.h"
#include "native/updater/SignatureVerifier.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace quolm;
using namespace quolm::updater;

namespace {

constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

QTextStream &out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err() {
    static QTextStream stream(stderr);
    return stream;
}

int usage(const QString &problem) {
    err() << "quolm-sign: " << problem << "\n"
          << "usage:\n"
          << "  quolm-sign keygen --public <file.pub> --secret <file.key> [--configured <file>] [--force]\n"
          << "  quolm-sign sign --secret <file.key> --version <version> [--legacy] <file>\n"
          << "  quolm-sign verify --public <file.pub | configured form> [--signature <file.minisig>] "
             "[--version <version>] <file>\n";
    return exitUsage;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Writes a new file; an existing one is replaced only with overwrite, so a
// second keygen cannot silently destroy the key that signed the releases out
// there. The secret key file is readable by its owner only.
void writeFile(const QString &path, const QByteArray &content, bool overwrite, bool secret) {
    QFile file(path);
    if (file.exists() && !overwrite)
        throw Failure(QStringLiteral("%1 exists; pass --force to replace it").arg(path));
    const QFile::Permissions permissions =
        secret ? QFile::ReadOwner | QFile::WriteOwner
               : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (file.exists())
        file.setPermissions(permissions);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, permissions) ||
        file.write(content) != content.size())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

int keygen(const QCommandLineParser &parser) {
    if (!parser.isSet("public") || !parser.isSet("secret") || !parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("keygen needs --public and --secret and no file"));
    const bool force = parser.isSet("force");
    const MinisignSecretKey key = MinisignSecretKey::generate();
    const MinisignPublicKey publicKey = key.publicKey();
    writeFile(parser.value("secret"), key.fileText(), force, true);
    writeFile(parser.value("public"), publicKey.fileText(), force, false);
    if (parser.isSet("configured"))
        writeFile(parser.value("configured"), publicKey.configuredForm() + '\n', force, false);
    out() << "key id " << publicKey.keyIdHex() << "\n"
          << "QUOLM_UPDATE_PUBLIC_KEY=" << publicKey.configuredForm() << "\n";
    return 0;
}

int sign(const QCommandLineParser &parser) {
    if (!parser.isSet("secret") || !parser.isSet("version") || parser.positionalArguments().size() != 1)
        return usage(QStringLiteral("sign needs --secret, --version and exactly one file"));
    const QString path = parser.positionalArguments().first();
    // The version as the client reads it, written as given.
    const QString version = SemanticVersion::parse(parser.value("version")).toString();
    const MinisignSecretKey key = MinisignSecretKey::parse(readFile(parser.value("secret")));
    const QString comment =
        ReleaseComment::compose(version, QFileInfo(path).fileName(), SystemClock::instance().nowMs() / 1000);
    const auto algorithm = parser.isSet("legacy") ? MinisignSignature::Algorithm::Plain
                                                  : MinisignSignature::Algorithm::Prehashed;
    const MinisignSignature signature = MinisignSigner(key).signFile(path, comment, algorithm);

    // Check the result against the key's public half before handing it out.
    SignatureVerifier(key.publicKey()).verifyFile(path, signature);
    const QString signaturePath = path + QStringLiteral(".minisig");
    writeFile(signaturePath, signature.fileText(), true, false);
    out() << signaturePath << "\n";
    return 0;
}

int verify(const QCommandLineParser &parser) {
    if (!parser.isSet("public") || parser.positionalArguments().size() != 1)
        return usage(QStringLiteral("verify needs --public and exactly one file"));
    const QString path = parser.positionalArguments().first();
    // --public names a key file (either form) or is the configured form itself.
    const QString keyArgument = parser.value("public");
    const QByteArray keyText = QFileInfo(keyArgument).isFile() ? readFile(keyArgument) : keyArgument.toUtf8();
    const QString signaturePath =
        parser.isSet("signature") ? parser.value("signature") : path + QStringLiteral(".minisig");
    try {
        const auto key = MinisignPublicKey::parse(keyText);
        const auto signature = MinisignSignature::parse(readFile(signaturePath));
        const QString trusted = SignatureVerifier(key).verifyFile(path, signature);
        // With --version: the check the client makes against its release record.
        if (parser.isSet("version"))
            ReleaseComment::requireRelease(trusted, parser.value("version"), QFileInfo(path).fileName());
        out() << "signature verified with key " << key.keyIdHex() << "\ntrusted comment: " << trusted << "\n";
        return 0;
    } catch (...) {
        err() << "quolm-sign: verification failed: " << currentFailureCode() << "\n";
        return exitFailed;
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return usage(QStringLiteral("no command"));
    const QString command = arguments.takeAt(1);

    QCommandLineParser parser;
    parser.addOptions({
        {"public", "Public key file (or, for verify, the configured form).", "file"},
        {"secret", "Secret key file.", "file"},
        {"configured", "File for the Base64 form of the public key (QUOLM_UPDATE_PUBLIC_KEY).", "file"},
        {"force", "Replace existing key files."},
        {"version", "Version of the release the file belongs to.", "version"},
        {"legacy", "Sign the whole file (\"Ed\") instead of its BLAKE2b-512 hash (\"ED\")."},
        {"signature", "Signature file (default: <file>.minisig).", "file"},
    });
    if (!parser.parse(arguments))
        return usage(parser.errorText());

    try {
        if (command == QLatin1String("keygen"))
            return keygen(parser);
        if (command == QLatin1String("sign"))
            return sign(parser);
        if (command == QLatin1String("verify"))
            return verify(parser);
        return usage(QStringLiteral("unknown command \"%1\"").arg(command));
    } catch (...) {
        err() << "quolm-sign: " << currentFailureCode() << "\n";
        return exitFailed;
    }
}
