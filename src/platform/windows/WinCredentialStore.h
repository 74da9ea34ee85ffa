#pragma once

#include "platform/CredentialStore.h"

namespace quolm::platform {

// Generic credentials of the Windows Credential Manager. An entry's target
// name is account + "." + service, its user name the account; the secret is
// the credential blob, byte for byte.
class WinCredentialStore final : public CredentialStore {
public:
    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<Outcome> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Outcome> remove(QString service, QString account) override;
};

} // namespace quolm::platform
