#pragma once

#include "platform/CredentialStore.h"

#include <QHash>
#include <QPair>

#include <optional>

namespace quolm::test {

// An in-memory credential store that counts every call and can be told to
// answer a given outcome for one kind of operation, changing nothing then.
class FakeCredentialStore final : public platform::CredentialStore {
public:
    using Key = QPair<QString, QString>; // service, account

    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<Outcome> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Outcome> remove(QString service, QString account) override;

    QHash<Key, QByteArray> entries;
    std::optional<Outcome> readFault;
    std::optional<Outcome> writeFault;
    std::optional<Outcome> removeFault;
    int calls = 0;
};

} // namespace quolm::test
