#include "support/FakeUpdater.h"

#include "common/Failure.h"

#include <QCoroSignal>

namespace quolm::test {

quolm::UpdateHandle FakeUpdater::makeUpdate(quint64 id, const QString &version, const QString &body) {
    quolm::UpdateHandle handle;
    handle.id = id;
    handle.version = version;
    handle.currentVersion = QStringLiteral("1.0.0");
    handle.date = QStringLiteral("2024-05-01T00:00:00Z");
    handle.body = body;
    return handle;
}

void FakeUpdater::hold(Step step) {
    m_held[int(step)] = true;
}

void FakeUpdater::release(Step step) {
    m_held[int(step)] = false;
    Q_EMIT released(int(step));
}

QCoro::Task<> FakeUpdater::pass(Step step) {
    while (m_held[int(step)]) {
        ++m_waiting[int(step)];
        co_await qCoro(this, &FakeUpdater::released);
        --m_waiting[int(step)];
    }
}

QCoro::Task<std::optional<quolm::UpdateHandle>> FakeUpdater::check() {
    ++checks;
    calls << QStringLiteral("check");
    const CheckAnswer answer = checkAnswers.isEmpty() ? CheckAnswer{} : checkAnswers.takeFirst();
    auto waiting = pass(Step::Check);
    co_await std::move(waiting);
    if (!answer.failure.isEmpty())
        throw Failure(answer.failure);
    std::optional<quolm::UpdateHandle> update = answer.update;
    co_return update;
}

QCoro::Task<> FakeUpdater::download(quint64 handle, ProgressCallback onEvent) {
    ++downloads;
    calls << QStringLiteral("download:%1").arg(handle);
    const QList<quolm::UpdateDownloadEvent> events = downloadEvents;
    for (const quolm::UpdateDownloadEvent &event : events)
        onEvent(event);
    auto waiting = pass(Step::Download);
    co_await std::move(waiting);
    if (!downloadFailure.isEmpty())
        throw Failure(downloadFailure);
}

QCoro::Task<> FakeUpdater::install(quint64 handle) {
    ++installs;
    calls << QStringLiteral("install:%1").arg(handle);
    auto waiting = pass(Step::Install);
    co_await std::move(waiting);
    if (!installFailure.isEmpty())
        throw Failure(installFailure);
}

QCoro::Task<> FakeUpdater::close(quint64 handle) {
    closed << handle;
    calls << QStringLiteral("close:%1").arg(handle);
    co_return;
}

QCoro::Task<> FakeUpdater::restart() {
    ++restarts;
    calls << QStringLiteral("restart");
    if (!restartFailure.isEmpty())
        throw Failure(restartFailure);
    co_return;
}

} // namespace quolm::test
