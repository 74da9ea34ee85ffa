#include "ui/composer/SendLock.h"

#include <QTest>

using namespace quolm::ui;

class TestSendLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneTokenAtATime();
    void staleTokenFreesNothingAfterAReset();
};

void TestSendLock::oneTokenAtATime() {
    SendLock lock;
    QVERIFY(!lock.busy());
    const auto first = lock.acquire();
    QVERIFY(first);
    QVERIFY(lock.busy());
    QVERIFY(!lock.acquire());
    QVERIFY(!lock.release(*first + 1));
    QVERIFY(lock.busy());
    QVERIFY(lock.release(*first));
    QVERIFY(!lock.busy());
    QVERIFY(!lock.release(*first));

    const auto second = lock.acquire();
    QVERIFY(second);
    QVERIFY(*second != *first);
    // The first send finishing late does not free the second's lock.
    QVERIFY(!lock.release(*first));
    QVERIFY(lock.busy());
}

// A send still running when the account changes finishes after the reset;
// by then a new send may hold the lock, which it must not free.
void TestSendLock::staleTokenFreesNothingAfterAReset() {
    SendLock lock;
    const auto before = lock.acquire();
    QVERIFY(before);
    lock.reset();
    QVERIFY(!lock.busy());
    const auto after = lock.acquire();
    QVERIFY(after);
    QVERIFY(*after != *before);
    QVERIFY(!lock.release(*before));
    QVERIFY(lock.busy());
    QVERIFY(lock.release(*after));
    lock.reset();
    QVERIFY(!lock.busy());
}

QTEST_GUILESS_MAIN(TestSendLock)
#include "tst_sendlock.moc"
