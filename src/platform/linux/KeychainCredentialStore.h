#pragma once

#include "platform/CredentialStore.h"

namespace quolm::platform {

// The desktop's keyring through QtKeychain: the Secret Service (GNOME
// Keyring, KeePassXC, ...) or KWallet on the session bus. Never falls back to
// a plain file when no keyring answers.
class KeychainCredentialStore final : public CredentialStore {
public:
    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<Outcome> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Outcome> remove(QString service, QString account) override;
};

} // namespace quolm::platform
