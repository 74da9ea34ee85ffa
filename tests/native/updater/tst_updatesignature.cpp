#include "common/Failure.h"
#include "native/updater/MinisignPublicKey.h"
#include "native/updater/MinisignSecretKey.h"
#include "native/updater/MinisignSignature.h"
#include "native/updater/MinisignSigner.h"
#include "native/updater/SignatureVerifier.h"
#include "support/FailureOf.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace quolm;
using namespace quolm::updater;
using Algorithm = MinisignSignature::Algorithm;

Q_DECLARE_METATYPE(quolm::updater::MinisignSignature::Algorithm)

namespace {

const QString trustedComment = QStringLiteral("timestamp:1700000000\tfile:quolm-raruri-0.5.0.tar.gz");

// Signatures of knownArtifact made with the development key by an independent
// implementation of the minisign format (Python's cryptography package and
// hashlib's BLAKE2b-512), so a signer and verifier that agree on a wrong
// format still fail here.
const QByteArray knownArtifact = QByteArrayLiteral("Quolm Raruri 0.5.0 test artifact\n");
const QByteArray knownPrehashed = QByteArrayLiteral(
    "untrusted comment: signature from minisign secret key\n"
    "RUSGBlPw79HjXrTG79ygBQ1aCwvmgM/sqM34tkIpt7pqU85PU2wnI91f3Px8zcU/istDEbgom7nvJiYdO3gXF2BdCUVnYmjqYQ0=\n"
    "trusted comment: timestamp:1700000000\tfile:quolm-raruri-0.5.0.tar.gz\n"
    "d4ORbmebEjnj9ZzQB0UPFUv55wMzg7PEzdaRPsiYUW+VB9YFjO4xqxPvZKYvGRxMK1UgAtyIzr40tItAF7/aCg==\n");
const QByteArray knownPlain = QByteArrayLiteral(
    "untrusted comment: signature from minisign secret key\n"
    "RWSGBlPw79HjXpNfsGW90q2QKCBenT/mxT1KOJUZykWx1ZLNvPsDR1P3yZuiFVZKdDsQoWeQjz+45fDJ65BqGaef7YL55iETQAo=\n"
    "trusted comment: timestamp:1700000000\tfile:quolm-raruri-0.5.0.tar.gz\n"
    "EajKywnfN6DscBhAQNi+NRBZ5NZqfpYtwxFnprzCBfx7lyVvGW84j5wqnWhE0qBRTqOCpeOmYkYS8WNSo617Bg==\n");

QByteArray readSourceFile(const QString &relativePath) {
    QFile file(qEnvironmentVariable("QUOLM_SOURCE_DIR") + u'/' + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The development update key as the build configuration states it: the
// default QUOLM_UPDATE_PUBLIC_KEY of a build for the loopback services.
QByteArray configuredDevelopmentKey() {
    static const QRegularExpression pattern(
        QStringLiteral("set\\(QUOLM_DEV_UPDATE_PUBLIC_KEY\\s+\"([^\"]*)\""));
    const auto match =
        pattern.match(QString::fromUtf8(readSourceFile(QStringLiteral("cmake/BuildConfig.cmake"))));
    return match.captured(1).toLatin1();
}

MinisignSecretKey developmentSecretKey() {
    return MinisignSecretKey::parse(readSourceFile(QStringLiteral("devserver/fixtures/update-signing.key")));
}

QByteArrayList linesOf(const QByteArray &text) {
    QByteArrayList lines = text.split('\n');
    lines.removeLast();
    return lines;
}

// How tamperingIsRefused damages a correctly signed artifact.
enum Tampering {
    OtherKey,
    ImpostorKey,
    WrongKeyId,
    SignatureByte,
    ArtifactByte,
    TrustedComment,
    GlobalByte,
    Downgrade
};

QByteArray joined(const QByteArrayList &lines) {
    return lines.join('\n') + '\n';
}

// Flips one bit of the Base64 payload on the given line of a signature text.
QByteArray withFlippedByte(const QByteArray &text, int line, int byteIndex) {
    QByteArrayList lines = linesOf(text);
    QByteArray payload = QByteArray::fromBase64(lines[line]);
    payload[byteIndex] = char(payload[byteIndex] ^ 0x01);
    lines[line] = payload.toBase64();
    return joined(lines);
}

} // namespace

class TstUpdateSignature : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::optional<MinisignSecretKey> m_key;
    std::optional<MinisignSecretKey> m_otherKey;
    // m_otherKey's secret under m_key's key id: passes the id check, so only
    // the signature check itself can refuse it.
    std::optional<MinisignSecretKey> m_impostorKey;

    QString writeFile(const QString &name, const QByteArray &content) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
        return path;
    }

    // An artifact larger than one read chunk, so the prehash is streamed.
    static QByteArray artifact() {
        QByteArray data;
        for (int i = 0; data.size() < 200'000; ++i)
            data += QByteArray::number(i) + ' ';
        return data;
    }

    QByteArray signText(const MinisignSecretKey &key, const QString &path, Algorithm algorithm) const {
        return MinisignSigner(key).signFile(path, trustedComment, algorithm).fileText();
    }

    static QString verify(const MinisignPublicKey &key, const QString &path,
                          const QByteArray &signatureText) {
        return SignatureVerifier(key).verifyFile(path, MinisignSignature::parse(signatureText));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!configuredDevelopmentKey().isEmpty(), "QUOLM_SOURCE_DIR must name the source tree");
        m_key = MinisignSecretKey::generate();
        m_otherKey = MinisignSecretKey::generate();
        QVERIFY(m_key->keyId() != m_otherKey->keyId());
        const QByteArray impostor = "Ed" + m_key->keyId() + m_otherKey->secretKey();
        m_impostorKey = MinisignSecretKey::parse(impostor.toBase64());
    }

    void signedArtifactVerifies_data() {
        QTest::addColumn<Algorithm>("algorithm");
        QTest::newRow("prehashed ED") << Algorithm::Prehashed;
        QTest::newRow("plain Ed") << Algorithm::Plain;
    }

    // The signature travels as text (file or release record), so it is
    // checked after a round trip through that text.
    void signedArtifactVerifies() {
        QFETCH(Algorithm, algorithm);
        const QString path = writeFile(QStringLiteral("artifact.tar.gz"), artifact());
        const QByteArray text = signText(*m_key, path, algorithm);
        QCOMPARE(text.split('\n').at(1).left(2), algorithm == Algorithm::Prehashed ? "RU" : "RW");
        QCOMPARE(verify(m_key->publicKey(), path, text), trustedComment);
        QCOMPARE(verify(m_key->publicKey(), path, text.toBase64()), trustedComment);
    }

    void tamperingIsRefused_data() {
        QTest::addColumn<Algorithm>("algorithm");
        QTest::addColumn<int>("tampering");
        QTest::addColumn<QString>("code");
        for (const Algorithm algorithm : {Algorithm::Prehashed, Algorithm::Plain}) {
            const char *name = algorithm == Algorithm::Prehashed ? "ED" : "Ed";
            const auto row = [&](const char *what, int tampering, const char *code) {
                QTest::addRow("%s: %s", name, what) << algorithm << tampering << QString::fromLatin1(code);
            };
            row("signed with another key", OtherKey, "UPDATE_SIGNATURE_KEY_MISMATCH");
            row("another key under the right key id", ImpostorKey, "UPDATE_SIGNATURE_MISMATCH");
            row("key id altered", WrongKeyId, "UPDATE_SIGNATURE_KEY_MISMATCH");
            row("signature byte altered", SignatureByte, "UPDATE_SIGNATURE_MISMATCH");
            row("artifact byte altered", ArtifactByte, "UPDATE_SIGNATURE_MISMATCH");
            row("trusted comment changed", TrustedComment, "UPDATE_TRUSTED_COMMENT_MISMATCH");
            row("global signature byte altered", GlobalByte, "UPDATE_TRUSTED_COMMENT_MISMATCH");
            row("algorithm tag switched", Downgrade, "UPDATE_SIGNATURE_MISMATCH");
        }
    }

    void tamperingIsRefused() {
        QFETCH(Algorithm, algorithm);
        QFETCH(int, tampering);
        QFETCH(QString, code);
        QByteArray content = artifact();
        const QString path = writeFile(QStringLiteral("artifact.tar.gz"), content);
        const MinisignSecretKey &signer =
            tampering == OtherKey ? *m_otherKey : (tampering == ImpostorKey ? *m_impostorKey : *m_key);
        QByteArray text = signText(signer, path, algorithm);

        switch (tampering) {
        case WrongKeyId:
            text = withFlippedByte(text, 1, 2);
            break;
        case SignatureByte:
            text = withFlippedByte(text, 1, 2 + 8 + 17);
            break;
        case ArtifactByte:
            content[150'000] = char(content[150'000] ^ 0x01);
            writeFile(QStringLiteral("artifact.tar.gz"), content);
            break;
        case TrustedComment:
            text.replace("timestamp:1700000000", "timestamp:1700000001");
            break;
        case GlobalByte:
            text = withFlippedByte(text, 3, 40);
            break;
        case Downgrade: {
            QByteArrayList lines = linesOf(text);
            QByteArray payload = QByteArray::fromBase64(lines[1]);
            payload[1] = algorithm == Algorithm::Prehashed ? 'd' : 'D';
            lines[1] = payload.toBase64();
            text = joined(lines);
            break;
        }
        default:
            break;
        }
        QCOMPARE(test::failureOf([&] { verify(m_key->publicKey(), path, text); }), code);
    }

    void malformedSignatureIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArrayList good = linesOf(knownPrehashed);
        const auto replaced = [&](int line, const QByteArray &with) {
            QByteArrayList lines = good;
            lines[line] = with;
            return joined(lines);
        };
        const QByteArray signatureBytes = QByteArray::fromBase64(good[1]);
        const QByteArray globalBytes = QByteArray::fromBase64(good[3]);

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("three lines") << joined(good.mid(0, 3));
        QTest::newRow("five lines") << joined(good + QByteArrayList{"extra"});
        QTest::newRow("blank line inside") << joined(good.mid(0, 2) + QByteArrayList{""} + good.mid(2));
        QTest::newRow("untrusted prefix missing") << replaced(0, "signature from minisign secret key");
        QTest::newRow("trusted prefix misspelt") << replaced(2, "trusted-comment: " + good[2].mid(17));
        QTest::newRow("comment lines swapped") << joined({good[2], good[1], good[0], good[3]});
        QTest::newRow("signature Base64 stray character")
            << replaced(1, good[1].left(10) + '!' + good[1].mid(11));
        QTest::newRow("signature Base64 unpadded") << replaced(1, good[1].left(good[1].size() - 1));
        QTest::newRow("signature truncated") << replaced(1, signatureBytes.left(73).toBase64());
        QTest::newRow("signature too long") << replaced(1, (signatureBytes + 'x').toBase64());
        QTest::newRow("unknown algorithm") << replaced(1, ("Xd" + signatureBytes.mid(2)).toBase64());
        QTest::newRow("global signature truncated") << replaced(3, globalBytes.left(63).toBase64());
        QTest::newRow("global signature not Base64") << replaced(3, "not base64 at all");
        QTest::newRow("Base64 of something else") << QByteArray("aGVsbG8gd29ybGQ=");
    }

    void malformedSignatureIsRefused() {
        QFETCH(QByteArray, text);
        QCOMPARE(test::failureOf([&] { MinisignSignature::parse(text); }),
                 QStringLiteral("UPDATE_SIGNATURE_INVALID"));
    }

    void signatureTextVariantsAreRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("as written") << knownPrehashed;
        QTest::newRow("no final line end") << knownPrehashed.chopped(1);
        QTest::newRow("CRLF line ends") << QByteArray(knownPrehashed).replace("\n", "\r\n");
        QTest::newRow("Base64 of the text") << knownPrehashed.toBase64();
    }

    void signatureTextVariantsAreRead() {
        QFETCH(QByteArray, text);
        const QString path = writeFile(QStringLiteral("known.tar.gz"), knownArtifact);
        const auto key = MinisignPublicKey::parse(configuredDevelopmentKey());
        QCOMPARE(verify(key, path, text), trustedComment);
    }

    void publicKeyForms_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const QByteArray fileText = QByteArray::fromBase64(configuredDevelopmentKey());
        const QByteArray keyLine = linesOf(fileText).at(1);
        const QByteArray packed = QByteArray::fromBase64(keyLine);
        const auto withKeyLine = [&](const QByteArray &line) {
            return "untrusted comment: minisign public key 5EE3D1EFF0530686\n" + line + '\n';
        };

        QTest::newRow("configured form") << configuredDevelopmentKey() << true;
        QTest::newRow("key file text") << fileText << true;
        QTest::newRow("key file with CRLF") << QByteArray(fileText).replace("\n", "\r\n") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("key line alone") << keyLine << false;
        QTest::newRow("comment prefix missing")
            << QByteArray("minisign public key\n" + keyLine + '\n') << false;
        QTest::newRow("three lines") << QByteArray(fileText + "extra\n") << false;
        QTest::newRow("wrong algorithm") << withKeyLine(("ED" + packed.mid(2)).toBase64()) << false;
        QTest::newRow("key truncated") << withKeyLine(packed.left(41).toBase64()) << false;
        QTest::newRow("key too long") << withKeyLine((packed + 'x').toBase64()) << false;
        QTest::newRow("configured form damaged")
            << QByteArray(configuredDevelopmentKey()).replace('W', '*') << false;
        QTest::newRow("Base64 of other text") << QByteArray("aGVsbG8gd29ybGQ=") << false;
    }

    void publicKeyForms() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const auto failure = test::failureOf([&] {
            const auto key = MinisignPublicKey::parse(text);
            QCOMPARE(key.keyIdHex(), QStringLiteral("5EE3D1EFF0530686"));
        });
        QCOMPARE(failure, accepted ? std::nullopt : std::optional(QStringLiteral("UPDATE_KEY_INVALID")));
    }

    // The configured public key of development builds is the public half of
    // the stand-in service's signing key: what one signs, the other accepts.
    void developmentKeyPairMatches() {
        const QByteArray configured = configuredDevelopmentKey();
        QCOMPARE(configured.size(), 152);
        const auto publicKey = MinisignPublicKey::parse(configured);
        const MinisignSecretKey secretKey = developmentSecretKey();
        QVERIFY(secretKey.publicKey() == publicKey);
        QCOMPARE(publicKey.configuredForm(), configured);

        const QString path = writeFile(QStringLiteral("release.tar.gz"), artifact());
        QCOMPARE(verify(publicKey, path, signText(secretKey, path, Algorithm::Prehashed)), trustedComment);
        QCOMPARE(
            test::failureOf([&] { verify(publicKey, path, signText(*m_key, path, Algorithm::Prehashed)); }),
            QStringLiteral("UPDATE_SIGNATURE_KEY_MISMATCH"));
    }

    void signerMatchesIndependentImplementation_data() {
        QTest::addColumn<Algorithm>("algorithm");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("prehashed ED") << Algorithm::Prehashed << knownPrehashed;
        QTest::newRow("plain Ed") << Algorithm::Plain << knownPlain;
    }

    // Ed25519 signatures are deterministic, so the signer must reproduce the
    // independent signatures byte for byte (all but the untrusted comment).
    void signerMatchesIndependentImplementation() {
        QFETCH(Algorithm, algorithm);
        QFETCH(QByteArray, expected);
        const QString path = writeFile(QStringLiteral("known.tar.gz"), knownArtifact);
        const QByteArrayList produced = linesOf(signText(developmentSecretKey(), path, algorithm));
        QCOMPARE(produced.mid(1), linesOf(expected).mid(1));
        QCOMPARE(verify(MinisignPublicKey::parse(configuredDevelopmentKey()), path, expected),
                 trustedComment);
    }

    void secretKeyFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const QByteArray keyLine = linesOf(developmentSecretKey().fileText()).last();
        QByteArray packed = QByteArray::fromBase64(keyLine);
        QByteArray wrongPublicHalf = packed;
        wrongPublicHalf[73] = char(wrongPublicHalf[73] ^ 0x01);

        QTest::newRow("development key file")
            << readSourceFile(QStringLiteral("devserver/fixtures/update-signing.key")) << true;
        QTest::newRow("key line alone") << keyLine << true;
        QTest::newRow("two key lines") << QByteArray(keyLine + '\n' + keyLine + '\n') << false;
        QTest::newRow("only comments") << QByteArray("# nothing here\n") << false;
        QTest::newRow("public half does not match") << wrongPublicHalf.toBase64() << false;
        QTest::newRow("truncated") << packed.left(73).toBase64() << false;
        QTest::newRow("wrong algorithm") << ("ED" + packed.mid(2)).toBase64() << false;
    }

    void secretKeyFile() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const auto failure = test::failureOf([&] {
            const MinisignSecretKey key = MinisignSecretKey::parse(text);
            QCOMPARE(key.publicKey().keyIdHex(), QStringLiteral("5EE3D1EFF0530686"));
        });
        QCOMPARE(failure,
                 accepted ? std::nullopt : std::optional(QStringLiteral("UPDATE_SECRET_KEY_INVALID")));
    }

    // A generated key survives its own file format, and its public half its
    // configured form: the signing tool's keygen output is usable as is.
    void generatedKeyRoundTrips() {
        const MinisignSecretKey reread = MinisignSecretKey::parse(m_key->fileText());
        QCOMPARE(reread.secretKey(), m_key->secretKey());
        QCOMPARE(reread.keyId(), m_key->keyId());
        QVERIFY(MinisignPublicKey::parse(m_key->publicKey().configuredForm()) == m_key->publicKey());
        QVERIFY(MinisignPublicKey::parse(m_key->publicKey().fileText()) == m_key->publicKey());
    }

    void defaultTrustedCommentNamesTimeAndFile() {
        const test::ManualClock clock(1'765'000'000'999);
        QCOMPARE(MinisignSigner::defaultTrustedComment(QStringLiteral("/tmp/out/quolm-0.5.0.tar.gz"), clock),
                 QStringLiteral("timestamp:1765000000\tfile:quolm-0.5.0.tar.gz"));
    }

    void commentWithLineBreakIsRefused() {
        const QString path = writeFile(QStringLiteral("artifact.tar.gz"), knownArtifact);
        QCOMPARE(test::failureOf([&] { MinisignSigner(*m_key).signFile(path, QStringLiteral("a\nb")); }),
                 QStringLiteral("UPDATE_SIGNATURE_INVALID"));
    }

    void missingArtifactIsRefused_data() {
        QTest::addColumn<Algorithm>("algorithm");
        QTest::newRow("prehashed ED") << Algorithm::Prehashed;
        QTest::newRow("plain Ed") << Algorithm::Plain;
    }

    void missingArtifactIsRefused() {
        QFETCH(Algorithm, algorithm);
        const QByteArray text = algorithm == Algorithm::Prehashed ? knownPrehashed : knownPlain;
        const auto key = MinisignPublicKey::parse(configuredDevelopmentKey());
        QCOMPARE(test::failureOf([&] { verify(key, m_dir.filePath(QStringLiteral("absent.tar.gz")), text); }),
                 QStringLiteral("UPDATE_FILE_UNREADABLE"));
    }
};

QTEST_GUILESS_MAIN(TstUpdateSignature)
#include "tst_updatesignature.moc"
