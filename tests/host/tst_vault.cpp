#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "harness/PrivateKeyring.h"
#include "host/CommandBus.h"
#include "host/VaultCommands.h"
#include "platform/linux/KeychainCredentialStore.h"
#include "support/FakeCredentialStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quolm;
using namespace quolm::host;
using Outcome = platform::CredentialStore::Outcome;
Q_DECLARE_METATYPE(Outcome)

namespace {

const QString service = QStringLiteral("Quolm Raruri Client");
const QString account = QStringLiteral("refresh-token");

QJsonObject tokenArgs(const QString &token) {
    return {{QStringLiteral("token"), token}};
}

CommandResult invoke(CommandBus &bus, const QString &caller, const QString &command, QJsonObject args = {}) {
    return test::awaitTask(bus.invoke(caller, command, std::move(args)));
}

// The vault over the in-memory store, for outcomes a real keyring cannot be
// made to show on demand.
struct FakeVault {
    test::FakeCredentialStore store;
    CommandBus bus;

    explicit FakeVault(const QByteArray &stored) {
        store.entries.insert({service, account}, stored);
        registerVaultCommands(bus, store, service);
    }
};

} // namespace

// The vault against a real Secret Service: GNOME Keyring on the test's
// private session bus, with its keyrings in a directory of its own.
class VaultTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void setThenGet_data();
    void setThenGet();
    void getWithoutEntryAnswersNull();
    void deleteTwiceSucceeds();
    void storedSecretThatIsNotUtf8FailsToRead();

    void storeOutcomesAnswerTheirCodes_data();
    void storeOutcomesAnswerTheirCodes();
    void refusedCallsNeverReachTheStore_data();
    void refusedCallsNeverReachTheStore();

private:
    CommandResult call(const QString &command, QJsonObject args = {}) {
        return invoke(m_bus, labels::main, command, std::move(args));
    }

    test::PrivateKeyring m_keyring;
    platform::KeychainCredentialStore m_store;
    CommandBus m_bus;
};

void VaultTest::initTestCase() {
    const QString problem = m_keyring.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    registerVaultCommands(m_bus, m_store, service);
}

void VaultTest::cleanupTestCase() {
    m_keyring.stop();
}

void VaultTest::init() {
    QCOMPARE(call(QStringLiteral("secure_refresh_delete")).error, QString());
}

void VaultTest::setThenGet_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");

    const QChar han(0x4E2D);                                // three bytes in UTF-8
    const QString fourBytes = QStringLiteral("\U0001F3AF"); // two UTF-16 units
    QTest::newRow("19 bytes") << QString(19, QLatin1Char('a')) << "INVALID_REFRESH_TOKEN";
    QTest::newRow("20 bytes") << QString(20, QLatin1Char('a')) << "";
    QTest::newRow("512 bytes") << QString(512, QLatin1Char('b')) << "";
    QTest::newRow("513 bytes") << QString(513, QLatin1Char('b')) << "INVALID_REFRESH_TOKEN";
    QTest::newRow("170 three-byte characters, 510 bytes") << QString(170, han) << "";
    QTest::newRow("171 three-byte characters, 513 bytes") << QString(171, han) << "INVALID_REFRESH_TOKEN";
    QTest::newRow("5 four-byte characters, 20 bytes") << fourBytes.repeated(5) << "";
    QTest::newRow("leading and trailing spaces") << QStringLiteral("  rt.0123456789abcdef  ") << "";
    QTest::newRow("only spaces") << QString(24, QLatin1Char(' ')) << "";
    QTest::newRow("embedded NUL") << QStringLiteral("rt.0123456789") + QChar(0) + QStringLiteral("abcdefgh")
                                  << "";
    QTest::newRow("leading byte-order mark") << QChar(0xFEFF) + QStringLiteral("rt.0123456789abcdef") << "";
}

void VaultTest::setThenGet() {
    QFETCH(QString, token);
    QFETCH(QString, error);
    const QString previous = QStringLiteral("previous.refresh.token.0001");
    QCOMPARE(call(QStringLiteral("secure_refresh_set"), tokenArgs(previous)).error, QString());

    const CommandResult set = call(QStringLiteral("secure_refresh_set"), tokenArgs(token));
    QCOMPARE(set.error, error);
    QVERIFY(set.ok || set.value.isNull());

    // A refused token leaves the previous one in place.
    const QString expected = error.isEmpty() ? token : previous;
    const CommandResult got = call(QStringLiteral("secure_refresh_get"));
    QCOMPARE(got.error, QString());
    QVERIFY(got.value.isString());
    QCOMPARE(got.value.toString().toUtf8(), expected.toUtf8());
}

void VaultTest::getWithoutEntryAnswersNull() {
    const CommandResult got = call(QStringLiteral("secure_refresh_get"));
    QVERIFY(got.ok);
    QVERIFY(got.value.isNull());
}

void VaultTest::deleteTwiceSucceeds() {
    QVERIFY(
        call(QStringLiteral("secure_refresh_set"), tokenArgs(QStringLiteral("rt.signed-in-once-0001"))).ok);
    for (int round = 0; round < 2; ++round) {
        const CommandResult removed = call(QStringLiteral("secure_refresh_delete"));
        QCOMPARE(removed.error, QString());
        QVERIFY(removed.value.isNull());
    }
    QVERIFY(call(QStringLiteral("secure_refresh_get")).value.isNull());
}

void VaultTest::storedSecretThatIsNotUtf8FailsToRead() {
    const QByteArray notUtf8("rt.\xff\xfe.0123456789abcdef");
    QCOMPARE(test::awaitTask(m_store.write(service, account, notUtf8)), Outcome::Done);
    QCOMPARE(call(QStringLiteral("secure_refresh_get")).error, QStringLiteral("KEYRING_READ_FAILED"));
}

void VaultTest::storeOutcomesAnswerTheirCodes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("failingOperation");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");

    const QByteArray token("stored.refresh.token.0001");
    const QString get = QStringLiteral("secure_refresh_get");
    const QString set = QStringLiteral("secure_refresh_set");
    const QString del = QStringLiteral("secure_refresh_delete");
    QTest::newRow("get, no entry") << get << token << "read" << Outcome::NotFound << "";
    QTest::newRow("get, store unreachable")
        << get << token << "read" << Outcome::OpenFailed << "KEYRING_INIT_FAILED";
    QTest::newRow("get, read fails") << get << token << "read" << Outcome::Failed << "KEYRING_READ_FAILED";
    QTest::newRow("get, stored secret not UTF-8")
        << get << QByteArray("rt.\xc3\x28.0123456789abcdef") << "" << Outcome::Done << "KEYRING_READ_FAILED";
    QTest::newRow("set, store unreachable")
        << set << token << "write" << Outcome::OpenFailed << "KEYRING_INIT_FAILED";
    QTest::newRow("set, write fails") << set << token << "write" << Outcome::Failed << "KEYRING_WRITE_FAILED";
    QTest::newRow("set, write reports no entry")
        << set << token << "write" << Outcome::NotFound << "KEYRING_WRITE_FAILED";
    QTest::newRow("delete, no entry") << del << token << "remove" << Outcome::NotFound << "";
    QTest::newRow("delete, store unreachable")
        << del << token << "remove" << Outcome::OpenFailed << "KEYRING_INIT_FAILED";
    QTest::newRow("delete, removal fails")
        << del << token << "remove" << Outcome::Failed << "KEYRING_DELETE_FAILED";
}

void VaultTest::storeOutcomesAnswerTheirCodes() {
    QFETCH(QString, command);
    QFETCH(QByteArray, stored);
    QFETCH(QString, failingOperation);
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);

    FakeVault vault(stored);
    if (failingOperation == QLatin1String("read"))
        vault.store.readFault = outcome;
    else if (failingOperation == QLatin1String("write"))
        vault.store.writeFault = outcome;
    else if (failingOperation == QLatin1String("remove"))
        vault.store.removeFault = outcome;

    const CommandResult result =
        invoke(vault.bus, labels::main, command, tokenArgs(QStringLiteral("new.refresh.token.0002")));
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    if (result.ok)
        QVERIFY(result.value.isNull());
    QCOMPARE(vault.store.entries.value({service, account}), stored);
}

void VaultTest::refusedCallsNeverReachTheStore_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");

    const QString valid = QStringLiteral("new.refresh.token.0002");
    for (const QString &caller : {QStringLiteral("voice-captions"), QStringLiteral("voice-controls")}) {
        for (const QString &command :
             {QStringLiteral("secure_refresh_get"), QStringLiteral("secure_refresh_set"),
              QStringLiteral("secure_refresh_delete")}) {
            QTest::addRow("%s from %s", qPrintable(command), qPrintable(caller))
                << caller << command << valid << "MAIN_WINDOW_REQUIRED";
        }
    }
    QTest::newRow("set with 19 bytes")
        << labels::main << "secure_refresh_set" << QString(19, QLatin1Char('x')) << "INVALID_REFRESH_TOKEN";
    QTest::newRow("set with 513 bytes")
        << labels::main << "secure_refresh_set" << QString(513, QLatin1Char('x')) << "INVALID_REFRESH_TOKEN";
}

void VaultTest::refusedCallsNeverReachTheStore() {
    QFETCH(QString, caller);
    QFETCH(QString, command);
    QFETCH(QString, token);
    QFETCH(QString, error);

    const QByteArray stored("stored.refresh.token.0001");
    FakeVault vault(stored);
    const CommandResult result = invoke(vault.bus, caller, command, tokenArgs(token));
    QCOMPARE(result.error, error);
    QCOMPARE(vault.store.calls, 0);
    QCOMPARE(vault.store.entries.value({service, account}), stored);
}

QTEST_GUILESS_MAIN(VaultTest)
#include "tst_vault.moc"
