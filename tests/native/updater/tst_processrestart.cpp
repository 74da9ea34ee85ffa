#include "common/Failure.h"
#include "native/updater/ProcessRestarter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::updater;

class ProcessRestartTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }

    // A stand-in client that writes its arguments, one per line, to argv.txt
    // (complete or not at all).
    QString recordingScript() {
        const QString script = path(QStringLiteral("quolm-raruri"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        const QByteArray out = QFile::encodeName(path(QStringLiteral("argv.txt")));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out +
                   "'\n");
        file.close();
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void startsTheProgramWithItsArgumentsThenQuits() {
        const QString script = recordingScript();
        QVERIFY(!script.isEmpty());
        const QStringList arguments{QStringLiteral("--no-host"), QStringLiteral("two words"),
                                    QStringLiteral("$(touch injected)"), QStringLiteral("-")};
        int quits = 0;
        bool startedBeforeQuit = false;
        ProcessRestarter restarter(script, arguments, [&] {
            ++quits;
            startedBeforeQuit = true;
        });
        restarter.restart();
        QCOMPARE(quits, 1);
        QVERIFY(startedBeforeQuit);

        QTRY_VERIFY(QFileInfo::exists(path(QStringLiteral("argv.txt"))));
        QFile recorded(path(QStringLiteral("argv.txt")));
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts), arguments);
        // Arguments went to the program as they are, through no shell.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("injected"))));
    }

    void programThatCannotStartFailsWithoutQuitting_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << QStringLiteral("missing/quolm-raruri");
        QTest::newRow("not executable") << QStringLiteral("plain");
        QTest::newRow("bare name on PATH") << QStringLiteral("sh");
        QTest::newRow("a folder") << QStringLiteral(".");
    }
    void programThatCannotStartFailsWithoutQuitting() {
        QFETCH(QString, program);
        QFile plain(path(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("#!/bin/sh\n");
        plain.close();
        const QString resolved = program == QLatin1String("sh") ? program : path(program);

        int quits = 0;
        ProcessRestarter restarter(resolved, {}, [&] { ++quits; });
        QString code;
        try {
            restarter.restart();
        } catch (const Failure &failure) {
            code = failure.code();
        }
        QCOMPARE(code, QStringLiteral("UPDATE_RESTART_FAILED"));
        QCOMPARE(quits, 0);
    }

    void forwardedArgumentsDropTheProgramAndDiagnostics_data() {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<QStringList>("forwarded");
        QTest::newRow("only the program") << QStringList{QStringLiteral("/b/quolm-raruri")} << QStringList{};
        QTest::newRow("empty") << QStringList{} << QStringList{};
        QTest::newRow("kept in order")
            << QStringList{QStringLiteral("/b/quolm-raruri"), QStringLiteral("--no-host"),
                           QStringLiteral("-platform"), QStringLiteral("xcb")}
            << QStringList{QStringLiteral("--no-host"), QStringLiteral("-platform"), QStringLiteral("xcb")};
        QTest::newRow("diagnostics dropped")
            << QStringList{QStringLiteral("/b/quolm-raruri"), QStringLiteral("--exit-after-first-paint"),
                           QStringLiteral("--no-host"), QStringLiteral("--report-signed-in-paint"),
                           QStringLiteral("--version")}
            << QStringList{QStringLiteral("--no-host")};
    }
    void forwardedArgumentsDropTheProgramAndDiagnostics() {
        QFETCH(QStringList, commandLine);
        QFETCH(QStringList, forwarded);
        QCOMPARE(ProcessRestarter::forwardedArguments(commandLine), forwarded);
    }
};

QTEST_GUILESS_MAIN(ProcessRestartTest)
#include "tst_processrestart.moc"
