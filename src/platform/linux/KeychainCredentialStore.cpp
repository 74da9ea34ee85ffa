#include "platform/linux/KeychainCredentialStore.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace quolm::platform {
namespace {

// Every keyring backend is reached over the session bus; without one, or
// without names, there is no entry to open.
bool canOpen(const QString &service, const QString &account) {
    return !service.isEmpty() && !account.isEmpty() && QDBusConnection::sessionBus().isConnected();
}

// The backends call back into a job until it has finished, so a job is never
// deleted before that; when its awaiting task goes away first, the job is
// left to delete itself once the backend is done with it.
template <typename JobType> class OwnedJob {
public:
    OwnedJob(const QString &service, const QString &account)
        : m_job(new JobType(service)) {
        m_job->setKey(account);
        m_job->setAutoDelete(false);
        // Plain-text storage in a settings file is no keyring.
        m_job->setInsecureFallback(false);
        QObject::connect(m_job.data(), &QKeychain::Job::finished, m_job.data(),
                         [job = m_job.data()] { job->setProperty(finishedProperty, true); });
    }
    ~OwnedJob() {
        if (!m_job)
            return;
        if (m_job->property(finishedProperty).toBool())
            m_job->deleteLater();
        else
            m_job->setAutoDelete(true);
    }
    OwnedJob(const OwnedJob &) = delete;
    OwnedJob &operator=(const OwnedJob &) = delete;

    JobType *operator->() const { return m_job.data(); }

    // Starts the job and answers its error once it has finished.
    QCoro::Task<QKeychain::Error> run() {
        JobType *job = m_job.data();
        // start() only schedules the work: the job reports back from the
        // event loop, after the await below is in place.
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        co_return job->error();
    }

private:
    static constexpr const char *finishedProperty = "quolmJobFinished";
    QPointer<JobType> m_job;
};

// Errors that mean no keyring could be reached at all.
bool storeUnreachable(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

CredentialStore::Outcome outcomeOf(QKeychain::Error error) {
    if (error == QKeychain::NoError)
        return CredentialStore::Outcome::Done;
    if (error == QKeychain::EntryNotFound)
        return CredentialStore::Outcome::NotFound;
    if (storeUnreachable(error))
        return CredentialStore::Outcome::OpenFailed;
    return CredentialStore::Outcome::Failed;
}

} // namespace

QCoro::Task<CredentialStore::ReadResult> KeychainCredentialStore::read(QString service, QString account) {
    if (!canOpen(service, account))
        co_return ReadResult{Outcome::OpenFailed, {}};
    OwnedJob<QKeychain::ReadPasswordJob> job(service, account);
    const Outcome outcome = outcomeOf(co_await job.run());
    if (outcome != Outcome::Done)
        co_return ReadResult{outcome, {}};
    co_return ReadResult{Outcome::Done, job->binaryData()};
}

QCoro::Task<CredentialStore::Outcome> KeychainCredentialStore::write(QString service, QString account,
                                                                     QByteArray secret) {
    if (!canOpen(service, account))
        co_return Outcome::OpenFailed;
    OwnedJob<QKeychain::WritePasswordJob> job(service, account);
    // Binary data is kept Base64-encoded by the backends; text would be cut
    // at the first NUL byte.
    job->setBinaryData(secret);
    const Outcome outcome = outcomeOf(co_await job.run());
    // A write never reports a missing entry: it creates one.
    co_return outcome == Outcome::NotFound ? Outcome::Failed : outcome;
}

QCoro::Task<CredentialStore::Outcome> KeychainCredentialStore::remove(QString service, QString account) {
    if (!canOpen(service, account))
        co_return Outcome::OpenFailed;
    OwnedJob<QKeychain::DeletePasswordJob> job(service, account);
    co_return outcomeOf(co_await job.run());
}

} // namespace quolm::platform
