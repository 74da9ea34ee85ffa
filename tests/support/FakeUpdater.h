#pragma once

#include "common/Updater.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::test {

// An updater without an update service: the test scripts what each call
// answers, sees every call in order, and can hold a call part-way until it
// releases it (to change the world in the middle of a download).
class FakeUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    // The three places a call can be held: a check before it answers, a
    // download after its events and before it finishes, an install before
    // it finishes.
    enum class Step { Check, Download, Install };

    // What one check answers: a release, none, or (failure set) a raised code.
    struct CheckAnswer {
        std::optional<quolm::UpdateHandle> update;
        QString failure;
    };

    static quolm::UpdateHandle makeUpdate(quint64 id, const QString &version, const QString &body = {});

    QCoro::Task<std::optional<quolm::UpdateHandle>> check() override;
    QCoro::Task<> download(quint64 handle, ProgressCallback onEvent) override;
    QCoro::Task<> install(quint64 handle) override;
    QCoro::Task<> close(quint64 handle) override;
    QCoro::Task<> restart() override;

    // Calls of that step wait until it is released.
    void hold(Step step);
    void release(Step step);
    // Whether a call is waiting at that step now.
    bool waitingAt(Step step) const { return m_waiting[int(step)] > 0; }

    // Answers of the coming checks, taken in order; without one a check
    // answers none.
    QList<CheckAnswer> checkAnswers;
    // Handed to the progress callback of every download, in order.
    QList<quolm::UpdateDownloadEvent> downloadEvents;
    // A non-empty code makes that call raise it (the download after its events).
    QString downloadFailure;
    QString installFailure;
    QString restartFailure;

    // Every call as "check", "download:<id>", "install:<id>", "close:<id>" or
    // "restart", in the order they were made.
    QStringList calls;
    QList<quint64> closed;
    int checks = 0;
    int downloads = 0;
    int installs = 0;
    int restarts = 0;

Q_SIGNALS:
    void released(int step);

private:
    QCoro::Task<> pass(Step step);

    bool m_held[3] = {false, false, false};
    int m_waiting[3] = {0, 0, 0};
};

} // namespace quolm::test
