#include "host/VaultCommands.h"

#include "common/Failure.h"
#include "host/CommandBus.h"
#include "platform/CredentialStore.h"

#include <QStringDecoder>

#include <optional>

namespace quolm::host {
namespace {

using Outcome = platform::CredentialStore::Outcome;

// One entry per operating-system user: signing in as another customer
// replaces the same token.
const QString account = QStringLiteral("refresh-token");

constexpr qsizetype minimumTokenBytes = 20;
constexpr qsizetype maximumTokenBytes = 512;

// The stored bytes as text, or nothing when they are not valid UTF-8. A
// leading byte-order mark is part of the token, not an encoding hint.
std::optional<QString> decodeToken(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QCoro::Task<QJsonValue> readToken(platform::CredentialStore *store, QString service) {
    const platform::CredentialStore::ReadResult read = co_await store->read(service, account);
    switch (read.outcome) {
    case Outcome::Done:
        break;
    case Outcome::NotFound:
        co_return QJsonValue::Null;
    case Outcome::OpenFailed:
        throw Failure(QStringLiteral("KEYRING_INIT_FAILED"));
    case Outcome::Failed:
        throw Failure(QStringLiteral("KEYRING_READ_FAILED"));
    }
    const std::optional<QString> token = decodeToken(read.secret);
    if (!token)
        throw Failure(QStringLiteral("KEYRING_READ_FAILED"));
    co_return QJsonValue(*token);
}

QCoro::Task<QJsonValue> writeToken(platform::CredentialStore *store, QString service, QString token) {
    // Stored exactly as given: no trimming, no character set, only the size.
    QByteArray bytes = token.toUtf8();
    if (bytes.size() < minimumTokenBytes || bytes.size() > maximumTokenBytes)
        throw Failure(QStringLiteral("INVALID_REFRESH_TOKEN"));
    const Outcome outcome = co_await store->write(service, account, std::move(bytes));
    switch (outcome) {
    case Outcome::Done:
        co_return QJsonValue::Null;
    case Outcome::OpenFailed:
        throw Failure(QStringLiteral("KEYRING_INIT_FAILED"));
    case Outcome::NotFound:
    case Outcome::Failed:
        break;
    }
    throw Failure(QStringLiteral("KEYRING_WRITE_FAILED"));
}

QCoro::Task<QJsonValue> deleteToken(platform::CredentialStore *store, QString service) {
    const Outcome outcome = co_await store->remove(service, account);
    switch (outcome) {
    case Outcome::Done:
    case Outcome::NotFound: // signing out twice is not an error
        co_return QJsonValue::Null;
    case Outcome::OpenFailed:
        throw Failure(QStringLiteral("KEYRING_INIT_FAILED"));
    case Outcome::Failed:
        break;
    }
    throw Failure(QStringLiteral("KEYRING_DELETE_FAILED"));
}

} // namespace

void registerVaultCommands(CommandBus &bus, platform::CredentialStore &store, const QString &service) {
    bus.registerCommand({
        QStringLiteral("secure_refresh_get"),
        {},
        CallerRule::mainWindowOnly(),
        [&store, service](CommandCall) { return readToken(&store, service); },
    });
    bus.registerCommand({
        QStringLiteral("secure_refresh_set"),
        {{QStringLiteral("token"), JsonKind::String}},
        CallerRule::mainWindowOnly(),
        [&store, service](CommandCall call) {
            return writeToken(&store, service, call.string(QStringLiteral("token")));
        },
    });
    bus.registerCommand({
        QStringLiteral("secure_refresh_delete"),
        {},
        CallerRule::mainWindowOnly(),
        [&store, service](CommandCall) { return deleteToken(&store, service); },
    });
}

} // namespace quolm::host
