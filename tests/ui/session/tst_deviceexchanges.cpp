#include "async/AbortController.h"
#include "async/SharedResult.h"
#include "ui/session/DeviceExchanges.h"

#include <QTest>

#include <memory>

using namespace quolm;
using namespace quolm::ui;

// The running exchange per device code: shared while it runs, gone once it
// settles, and an exchange that settles after its registry is gone touches
// nothing.
class TestDeviceExchanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runningExchangeIsSharedUntilItSettles() {
        DeviceExchanges exchanges;
        SharedResult<ExchangeResult> flight;
        AbortController attempt;
        exchanges.track(QStringLiteral("dev-1"), 3, attempt.signal(), flight);
        QVERIFY(exchanges.running(QStringLiteral("dev-1"), 3));
        QVERIFY(!exchanges.running(QStringLiteral("dev-1"), 4));
        QVERIFY(!exchanges.running(QStringLiteral("dev-2"), 3));
        QVERIFY(exchanges.cancelled().isEmpty());
        attempt.abort(QStringLiteral("DEVICE_AUTH_CANCELLED"));
        QCOMPARE(exchanges.cancelled().size(), 1);

        flight.resolve(ExchangeResult{QString::fromLatin1(ExchangeResult::pending), {}});
        QVERIFY(!exchanges.running(QStringLiteral("dev-1"), 3));
        QVERIFY(exchanges.cancelled().isEmpty());
    }

    void exchangeSettlingAfterTheRegistryTouchesNothing() {
        SharedResult<ExchangeResult> flight;
        {
            DeviceExchanges exchanges;
            exchanges.track(QStringLiteral("dev-1"), 1, {}, flight);
        }
        flight.resolve(ExchangeResult{QString::fromLatin1(ExchangeResult::approved), {}});
        QVERIFY(flight.settled());
    }
};

QTEST_GUILESS_MAIN(TestDeviceExchanges)
#include "tst_deviceexchanges.moc"
