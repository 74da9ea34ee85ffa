#include "support/FakeCredentialStore.h"

namespace quolm::test {

QCoro::Task<platform::CredentialStore::ReadResult> FakeCredentialStore::read(QString service,
                                                                             QString account) {
    ++calls;
    if (readFault)
        co_return ReadResult{*readFault, {}};
    const auto found = entries.constFind({service, account});
    if (found == entries.constEnd())
        co_return ReadResult{Outcome::NotFound, {}};
    co_return ReadResult{Outcome::Done, found.value()};
}

QCoro::Task<platform::CredentialStore::Outcome> FakeCredentialStore::write(QString service, QString account,
                                                                           QByteArray secret) {
    ++calls;
    if (writeFault)
        co_return *writeFault;
    entries.insert({service, account}, secret);
    co_return Outcome::Done;
}

QCoro::Task<platform::CredentialStore::Outcome> FakeCredentialStore::remove(QString service,
                                                                            QString account) {
    ++calls;
    if (removeFault)
        co_return *removeFault;
    co_return entries.remove({service, account}) > 0 ? Outcome::Done : Outcome::NotFound;
}

} // namespace quolm::test
