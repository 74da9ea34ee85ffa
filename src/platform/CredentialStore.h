#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace quolm::platform {

// One secret per (service, account) in the operating system's credential
// store. Every call opens the entry afresh: the store keeps nothing in memory
// between calls. Failures are outcomes rather than exceptions so that each
// caller can name them in its own terms.
class CredentialStore {
public:
    enum class Outcome {
        Done,
        // There is no such entry. A caller decides whether that matters.
        NotFound,
        // The entry could not be opened: the names were rejected or the store
        // is not reachable. Nothing was read, written or removed.
        OpenFailed,
        // The store was reached and refused or failed the operation.
        Failed,
    };

    struct ReadResult {
        Outcome outcome = Outcome::Failed;
        QByteArray secret; // set only with Outcome::Done
    };

    virtual ~CredentialStore() = default;

    virtual QCoro::Task<ReadResult> read(QString service, QString account) = 0;
    // Replaces any secret stored under the same names.
    virtual QCoro::Task<Outcome> write(QString service, QString account, QByteArray secret) = 0;
    virtual QCoro::Task<Outcome> remove(QString service, QString account) = 0;
};

} // namespace quolm::platform
