#include "common/Detached.h"
#include "common/Failure.h"

#include <QCoroTimer>
#include <QTest>

#include <stdexcept>

using namespace quolm;

namespace {

QCoro::Task<> failsAfterWaiting(QString code) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw Failure(code, 409);
}

QCoro::Task<> raisesStandardError() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("disk full");
}

QCoro::Task<> raisesAtOnce() {
    throw Failure(QStringLiteral("AUTH_REQUIRED"));
    co_return;
}

} // namespace

class TestDetached : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureCarriesCodeAndStatus();
    void detachedFailuresStopAtTheBoundary_data();
    void detachedFailuresStopAtTheBoundary();
    void guardedBodyFailureIsReported();
};

void TestDetached::failureCarriesCodeAndStatus() {
    const Failure failure(QStringLiteral("CATALOG_UNAVAILABLE"), 503);
    QCOMPARE(failure.code(), QStringLiteral("CATALOG_UNAVAILABLE"));
    QCOMPARE(QByteArray(failure.what()), QByteArray("CATALOG_UNAVAILABLE"));
    QCOMPARE(failure.httpStatus(), std::optional<int>(503));
}

void TestDetached::detachedFailuresStopAtTheBoundary_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("code");
    QTest::newRow("failure after a wait") << 0 << "VOICE_TRANSPORT_BUSY";
    QTest::newRow("standard exception") << 1 << "disk full";
    QTest::newRow("failure before the first wait") << 2 << "AUTH_REQUIRED";
}

void TestDetached::detachedFailuresStopAtTheBoundary() {
    QFETCH(int, which);
    QFETCH(QString, code);
    QStringList reported;
    auto task = which == 0   ? failsAfterWaiting(QStringLiteral("VOICE_TRANSPORT_BUSY"))
                : which == 1 ? raisesStandardError()
                             : raisesAtOnce();
    runDetached(std::move(task), [&reported](const QString &failure) { reported << failure; });
    QTRY_COMPARE(reported, QStringList{code});
}

void TestDetached::guardedBodyFailureIsReported() {
    QString reported;
    runGuarded([] { throw Failure(QStringLiteral("KEYRING_WRITE_FAILED")); },
               [&reported](const QString &code) { reported = code; });
    QCOMPARE(reported, QStringLiteral("KEYRING_WRITE_FAILED"));
    // Without a handler the failure is only recorded; nothing escapes.
    runGuarded([] { throw std::runtime_error("ignored"); });
}

QTEST_GUILESS_MAIN(TestDetached)
#include "tst_detached.moc"
