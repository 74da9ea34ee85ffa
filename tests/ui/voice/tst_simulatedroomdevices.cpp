// The simulated room kit's real devices, against the stand-in services'
// room and a private PulseAudio daemon: the lists are the daemon's, the
// microphone's level follows what it hears and goes quiet when muted, a
// speaking participant plays on the chosen sink and silence plays nothing.
// Without any sound server the lists are empty and a join still connects.

#include "DevServerHarness.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "harness/PulseAudioSandbox.h"
#include "ui/net/ApiBase.h"
#include "ui/net/HttpClient.h"
#include "ui/net/OriginAllowList.h"
#include "ui/voice/VoiceCredentials.h"
#include "ui/voice/VoiceTransport.h"
#include "ui/voice/kit/SimulatedRoomKit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Goes into the token path in credentials(). Tests take the room id from that answer (strRoomId)
// and don't assume one for this order.
const QString order = QStringLiteral("so_20418");
// Name of the environment variable that tells the child process which test class to run. main()
// looks only at whether it is set, not at its value. Without it the child would run the device
// tests and start a further child in turn.
const char *soundlessChild = "QUOLM_TEST_SOUNDLESS_ROOM";

// The stand-in, a client on it and the voice session over the simulated kit.
class RoomRig {
public:
    // Builds the chain from the bottom up: the services come first because the base URL and the
    // token are read from them, then the client, the kit on the client and the voice session on
    // the kit. The services start only once the fixture could be opened. An empty token also
    // counts as failure, since credentials() can't ask for anything without one.
    bool start(QString *error) {
        QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
        if (!demo.open(QIODevice::ReadOnly) || !services.start(demo.readAll(), error))
            return false;
        token = services.signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));
        http = std::make_unique<HttpClient>(
            OriginAllowList(ApiBase::resolve(services.baseUrl().toString(), {}), services.baseUrl(), {}));
        kit = std::make_unique<SimulatedRoomKit>(*http, services.baseUrl());
        voice = std::make_unique<VoiceTransport>(*kit);
        return !token.isEmpty();
    }

    // Leaves the room and waits for it while the session and all it rests on still exist; the
    // members go only after this body. voice is null when start() gave up before its last step,
    // and then there is nothing to leave.
    ~RoomRig() {
        if (voice)
            test::awaitTask(voice->leave());
    }

    bool dev(const char *path, const QJsonObject &body) {
        return services.control(QString::fromLatin1(path), body);
    }

    // Needs a start() that succeeded, because the request carries its token. QVERIFY can't be used
    // in a function that returns a value, so an unusable answer ends the whole process through
    // qFatal, with the HTTP status and body in the message.
    VoiceCredentials credentials() {
        const auto answer = services.sendWithToken(
            "POST", QStringLiteral("/api/v1/orders/") + order + QStringLiteral("/voice/token"), token);
        const std::optional<VoiceCredentials> issued =
            VoiceCredentials::fromJson(answer.json().value("voice").toObject());
        if (!issued)
            qFatal("no voice credentials: %d %s", answer.status, answer.body.constData());
        return *issued;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // session goes before the kit it refers to, the kit before its client, and the services last.
    test::DevServerHarness services;
    QString token;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<SimulatedRoomKit> kit;
    std::unique_ptr<VoiceTransport> voice;
};

// The levels the session reports, with the moment each came.
struct LevelLog {
    explicit LevelLog(VoiceTransport &voice) {
        clock.start();
        QObject::connect(&voice, &VoiceTransport::localAudioLevel, &voice, [this](int level) {
            entries.append({clock.elapsed(), level});
        });
    }
    // -1 means that no report has come yet, which keeps it apart from a reported 0. A check for 0
    // after muting therefore proves that a report arrived.
    int last() const { return entries.isEmpty() ? -1 : entries.last().second; }
    // The argument is an index into entries, not a time: tests note entries.size() at some moment
    // and later ask only about what came after it. With levels 0, 12, 5, from 2 gives 5 and from 3
    // gives 0. So 0 means either silent reports or none at all.
    int loudestSince(qsizetype from) const {
        int loudest = 0;
        for (qsizetype i = from; i < entries.size(); ++i)
            loudest = std::max(loudest, entries.at(i).second);
        return loudest;
    }

    QElapsedTimer clock;
    QList<std::pair<qint64, int>> entries;
};

// Name → description of the daemon's sources or sinks, from pactl.
QHash<QString, QString> daemonDevices(const test::PulseAudioSandbox &sandbox, const QString &kind) {
    // Pairs each "Name: " line of the long listing with the "Description: " line that follows it;
    // the lengths 6 and 13 are those of the two prefixes. It relies on the name coming first and
    // on the English wording. A description before any name is dropped.
    QHash<QString, QString> devices;
    QString name;
    for (QString line : sandbox.pactl({QStringLiteral("list"), kind}).split(QLatin1Char('\n'))) {
        // The fields are indented in pactl's output, so the prefixes match only after trimming.
        line = line.trimmed();
        if (line.startsWith(QLatin1String("Name: ")))
            name = line.mid(6);
        else if (line.startsWith(QLatin1String("Description: ")) && !name.isEmpty())
            devices.insert(name, line.mid(13));
    }
    return devices;
}

// Gives the kit's list the same shape as daemonDevices(), so the two can be compared key by key.
// Two devices with one id would leave a single entry with the later label.
QHash<QString, QString> byId(const QList<AudioRoomKit::Device> &devices) {
    QHash<QString, QString> listed;
    for (const AudioRoomKit::Device &device : devices)
        listed.insert(device.deviceId, device.label);
    return listed;
}

} // namespace

// One daemon serves the whole class, while each test and each data row gets a rig of its own. The
// tests act through the voice session, the kit or the services' control path, then look at the
// result from the other side: in the reported levels or in the streams the daemon itself counts.
class TestSimulatedRoomDevices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A skip or failure here keeps all tests of the class from running, the one that starts the
    // child process included.
    void initTestCase() {
        QString error;
        if (!m_sandbox.start(&error)) {
            // CI installs the daemon, so there a missing one is a fault.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(QStringLiteral("no private PulseAudio daemon: ") + error));
            QSKIP(qPrintable(QStringLiteral("no private PulseAudio daemon here: ") + error));
        }
        // Before anything touches Qt Multimedia: it connects once per process.
        m_sandbox.use();
    }

    // Runs before each data row too, so no participant, join or chosen speaker carries over from
    // one row to the next.
    void init() {
        m_rig = std::make_unique<RoomRig>();
        QString error;
        QVERIFY2(m_rig->start(&error), qPrintable(error));
    }

    // Also runs after a test that returned early on a failed check, so the room is still left
    // through ~RoomRig. The stream counts of the next test depend on that, as the daemon is
    // shared.
    void cleanup() { m_rig.reset(); }

    void theListsAreTheDaemons_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("microphones") << "sources"
                                     << QStringList{test::PulseAudioSandbox::sineSourceName,
                                                    test::PulseAudioSandbox::nullSourceName};
        QTest::newRow("speakers") << "sinks"
                                  << QStringList{test::PulseAudioSandbox::sinkName,
                                                 test::PulseAudioSandbox::otherSinkName};
    }

    // Sources stand for microphones and sinks for speakers. The devices in present must be listed;
    // beyond those the comparison goes from the kit to the daemon only, so a daemon entry that the
    // kit leaves out doesn't fail the test.
    void theListsAreTheDaemons() {
        QFETCH(QString, kind);
        QFETCH(QStringList, present);
        auto listing =
            kind == QLatin1String("sources") ? m_rig->voice->microphoneList() : m_rig->voice->speakerList();
        const QHash<QString, QString> listed = byId(test::awaitTask(std::move(listing)));
        const QHash<QString, QString> daemon = daemonDevices(m_sandbox, kind);
        for (const QString &name : present) {
            QVERIFY2(listed.contains(name), qPrintable(name));
            QVERIFY(!listed.value(name).isEmpty());
        }
        // Every device the kit lists is the daemon's, labelled as the daemon
        // describes it.
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            QVERIFY2(daemon.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(it.value(), daemon.value(it.key()));
        }
    }

    void theSpeakerIsOneOfTheList_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("code");
        QTest::newRow("the null sink") << test::PulseAudioSandbox::sinkName << "";
        QTest::newRow("the other sink") << test::PulseAudioSandbox::otherSinkName << "";
        QTest::newRow("the system's default") << ""
                                              << "";
        QTest::newRow("an unknown id") << "no_such_sink"
                                       << "DEVICE_NOT_FOUND";
        // A source's id is no speaker.
        QTest::newRow("a microphone") << test::PulseAudioSandbox::sineSourceName << "DEVICE_NOT_FOUND";
    }

    // A known sink is chosen first so that a refused row has an earlier choice to keep. For
    // no_such_sink the second call raises DEVICE_NOT_FOUND, and currentSpeaker() must still name
    // that first sink.
    void theSpeakerIsOneOfTheList() {
        QFETCH(QString, deviceId);
        QFETCH(QString, code);
        test::awaitTask(
            m_rig->kit->setCurrentSpeaker(QString::fromLatin1(test::PulseAudioSandbox::sinkName)));
        // Written only in the catch, so one comparison covers both kinds of row: an unexpected
        // Failure shows up as a code, and an expected one that never comes leaves the code
        // missing.
        QString raised;
        try {
            test::awaitTask(m_rig->kit->setCurrentSpeaker(deviceId));
        } catch (const Failure &failure) {
            raised = failure.code();
        }
        QCOMPARE(raised, code);
        // A refused id keeps the speaker chosen before.
        QCOMPARE(m_rig->kit->currentSpeaker(),
                 code.isEmpty() ? deviceId : QString::fromLatin1(test::PulseAudioSandbox::sinkName));
    }

    void theLevelFollowsTheMicrophone_data() {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("heard");
        QTest::newRow("the sine") << test::PulseAudioSandbox::sineSourceName << false << true;
        QTest::newRow("the sine, muted from the start")
            << test::PulseAudioSandbox::sineSourceName << true << false;
        QTest::newRow("the null source") << test::PulseAudioSandbox::nullSourceName << false << false;
    }

    // Microphone and mute state go in with the join options, so the muted row tests a capture that
    // must never be opened, not one that is closed afterwards.
    void theLevelFollowsTheMicrophone() {
        QFETCH(QString, microphone);
        QFETCH(bool, muted);
        QFETCH(bool, heard);
        LevelLog log(*m_rig->voice);
        VoiceJoinOptions options;
        options.microphoneId = microphone;
        options.muted = muted;
        test::awaitTask(m_rig->voice->join(m_rig->credentials(), options));
        QCOMPARE(m_rig->voice->current().state, QStringLiteral("connected"));
        if (heard) {
            // Polls, because the capture needs some time to open and deliver its first sound after
            // the join has finished.
            QTRY_VERIFY(log.loudestSince(0) > 0);
        } else {
            // That nothing happens can't be polled for, so a fixed time passes with the event loop
            // running and any report could arrive.
            QTest::qWait(600);
            // A level of 0 alone doesn't tell a silent microphone from a closed one. The count of
            // captures does: the null source is open and silent (1), the muted sine isn't open
            // (0).
            QCOMPARE(log.loudestSince(0), 0);
            // A muted microphone is not captured at all.
            QCOMPARE(capturesOnTheDaemon(), muted ? 0 : 1);
        }
        if (!muted && heard) {
            // At most ten reports a second.
            QTest::qWait(600);
            // Ten a second means 100 ms apart; the limit of 90 leaves 10 ms for timing jitter.
            // Reports at 500 and 595 ms pass, reports at 500 and 580 ms fail.
            for (qsizetype i = 1; i < log.entries.size(); ++i)
                QVERIFY2(log.entries.at(i).first - log.entries.at(i - 1).first >= 90,
                         qPrintable(QString::number(log.entries.at(i).first - log.entries.at(i - 1).first)));
        }
    }

    // Muting reports 0 once and closes the capture; unmuting hears again;
    // a leave stops capturing altogether.
    void muteSilencesAndALeaveStops() {
        LevelLog log(*m_rig->voice);
        VoiceJoinOptions options;
        options.microphoneId = QString::fromLatin1(test::PulseAudioSandbox::sineSourceName);
        test::awaitTask(m_rig->voice->join(m_rig->credentials(), options));
        // Sound must have been heard before muting, otherwise the 0 checked below could be a
        // report from before the mute.
        QTRY_VERIFY(log.last() > 0);
        QTRY_COMPARE(capturesOnTheDaemon(), 1);

        test::awaitTask(m_rig->voice->setMuted(true));
        // Checked without polling: the 0 has to be reported by the time the setMuted task
        // finishes.
        QCOMPARE(log.last(), 0);
        // Taken after the 0 was reported. The same size half a second later shows that the silence
        // is reported once and not repeated.
        const qsizetype mutedAt = log.entries.size();
        // Polled, since the daemon may drop the stream a little after the client has closed it.
        QTRY_COMPARE(capturesOnTheDaemon(), 0);
        QTest::qWait(500);
        QCOMPARE(log.entries.size(), mutedAt);

        test::awaitTask(m_rig->voice->setMuted(false));
        // Counts only from the mute on; the loud reports from before it would satisfy the check at
        // once.
        QTRY_VERIFY(log.loudestSince(mutedAt) > 0);

        test::awaitTask(m_rig->voice->leave());
        QTRY_COMPARE(capturesOnTheDaemon(), 0);
    }

    // The microphone chosen mid-call is the one measured.
    void aMicrophoneChangeSwitchesTheCapture() {
        // Starts on the silent source, so a level above 0 after the change can only come from the
        // newly chosen one.
        LevelLog log(*m_rig->voice);
        VoiceJoinOptions options;
        options.microphoneId = QString::fromLatin1(test::PulseAudioSandbox::nullSourceName);
        test::awaitTask(m_rig->voice->join(m_rig->credentials(), options));
        QTest::qWait(400);
        QCOMPARE(log.loudestSince(0), 0);
        const qsizetype switchedAt = log.entries.size();
        test::awaitTask(
            m_rig->voice->setMicrophone(QString::fromLatin1(test::PulseAudioSandbox::sineSourceName)));
        QTRY_VERIFY(log.loudestSince(switchedAt) > 0);
        // Exactly one capture: the old one has to be closed, not left running beside the new one.
        QTRY_COMPARE(capturesOnTheDaemon(), 1);
    }

    // Two separate volumes: roomVolume is the participant's, set through the services, and
    // playbackVolume is this client's own. Either at 0 means no stream at all. At 10 a stream is
    // still expected, because the check counts streams and not loudness.
    void speechPlaysOnTheChosenSink_data() {
        QTest::addColumn<int>("roomVolume");
        QTest::addColumn<double>("playbackVolume");
        QTest::addColumn<bool>("plays");
        QTest::newRow("at full volume") << 100 << 80.0 << true;
        QTest::newRow("a quiet participant") << 10 << 80.0 << true;
        QTest::newRow("a participant at volume 0") << 0 << 80.0 << false;
        QTest::newRow("playback at volume 0") << 100 << 0.0 << false;
    }

    void speechPlaysOnTheChosenSink() {
        QFETCH(int, roomVolume);
        QFETCH(double, playbackVolume);
        QFETCH(bool, plays);
        // Not the system's default: the tone must go where it was sent.
        const QString sink = QString::fromLatin1(test::PulseAudioSandbox::otherSinkName);
        const QString systemDefault = QString::fromLatin1(test::PulseAudioSandbox::sinkName);
        VoiceJoinOptions options;
        options.speakerId = sink;
        const VoiceCredentials credentials = m_rig->credentials();
        test::awaitTask(m_rig->voice->join(credentials, options));
        m_rig->voice->setVolume(playbackVolume);
        // Nobody speaks yet, so joining alone must open no stream. That makes the stream counted
        // later the result of the speech.
        QTest::qWait(300);
        QCOMPARE(m_sandbox.playingStreamsOn(sink), 0);

        QVERIFY(m_rig->dev("/dev/voice/participant", {{"room", credentials.strRoomId},
                                                      {"userId", "guest-1"},
                                                      {"volume", roomVolume},
                                                      {"speaking", true}}));
        if (plays) {
            // Once the tone has shown up on the chosen sink, a single look at the default is
            // enough to see that it isn't played there as well.
            QTRY_COMPARE(m_sandbox.playingStreamsOn(sink), 1);
            QCOMPARE(m_sandbox.playingStreamsOn(systemDefault), 0);
        } else {
            QTest::qWait(500);
            QCOMPARE(m_sandbox.playingStreamsOn(sink), 0);
        }
        QVERIFY(m_rig->dev("/dev/voice/participant",
                           {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"speaking", false}}));
        QTRY_COMPARE(m_sandbox.playingStreamsOn(sink), 0);
    }

    // A speaker who leaves, or is muted, goes quiet; so does everyone once
    // this client leaves.
    void speechEndsWithTheSpeaker_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("the participant leaves") << "remove";
        QTest::newRow("the participant is muted") << "mute";
        QTest::newRow("this client leaves") << "leave";
    }

    // The speaker is set on the kit before a join with default options, so the test also relies on
    // the join keeping that choice.
    void speechEndsWithTheSpeaker() {
        QFETCH(QString, ending);
        const QString sink = QString::fromLatin1(test::PulseAudioSandbox::sinkName);
        test::awaitTask(m_rig->kit->setCurrentSpeaker(sink));
        const VoiceCredentials credentials = m_rig->credentials();
        test::awaitTask(m_rig->voice->join(credentials, {}));
        QVERIFY(m_rig->dev("/dev/voice/participant",
                           {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"speaking", true}}));
        QTRY_COMPARE(m_sandbox.playingStreamsOn(sink), 1);
        // Each ending has to silence the tone by itself: neither the remove nor the mute request
        // says anything about speaking.
        if (ending == QLatin1String("remove"))
            QVERIFY(m_rig->dev("/dev/voice/participant",
                               {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"remove", true}}));
        else if (ending == QLatin1String("mute"))
            QVERIFY(m_rig->dev("/dev/voice/participant",
                               {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"muted", true}}));
        else
            test::awaitTask(m_rig->voice->leave());
        QTRY_COMPARE(m_sandbox.playingStreamsOn(sink), 0);
    }

    // A speaker chosen mid-word takes the tone over at once, and choosing the
    // system's default again brings it back there.
    void theToneMovesWithTheSpeaker() {
        const QString systemDefault = QString::fromLatin1(test::PulseAudioSandbox::sinkName);
        const QString other = QString::fromLatin1(test::PulseAudioSandbox::otherSinkName);
        const VoiceCredentials credentials = m_rig->credentials();
        // No speaker is named, so the tone is expected on the daemon's default sink.
        test::awaitTask(m_rig->voice->join(credentials, {}));
        QVERIFY(m_rig->dev("/dev/voice/participant",
                           {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"speaking", true}}));
        QTRY_COMPARE(m_sandbox.playingStreamsOn(systemDefault), 1);
        QCOMPARE(m_sandbox.playingStreamsOn(other), 0);

        test::awaitTask(m_rig->voice->setSpeaker(other));
        // Both sinks are polled, as the order in which the new stream opens and the old one closes
        // isn't fixed here.
        QTRY_COMPARE(m_sandbox.playingStreamsOn(other), 1);
        QTRY_COMPARE(m_sandbox.playingStreamsOn(systemDefault), 0);

        test::awaitTask(m_rig->voice->setSpeaker(QString()));
        QTRY_COMPARE(m_sandbox.playingStreamsOn(systemDefault), 1);
        QTRY_COMPARE(m_sandbox.playingStreamsOn(other), 0);
    }

    // Someone already speaking when this client enters is heard at once.
    void aSpeakerBeforeTheEntryIsHeard() {
        const QString sink = QString::fromLatin1(test::PulseAudioSandbox::sinkName);
        test::awaitTask(m_rig->kit->setCurrentSpeaker(sink));
        const VoiceCredentials credentials = m_rig->credentials();
        // Sent before the join, so the tone has to start from the state found on entry and not
        // from a change seen afterwards. The credentials are fetched first only because the
        // request needs the room id.
        QVERIFY(m_rig->dev("/dev/voice/participant",
                           {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"speaking", true}}));
        test::awaitTask(m_rig->voice->join(credentials, {}));
        QTRY_COMPARE(m_sandbox.playingStreamsOn(sink), 1);
    }

    // The no-sound-server case needs a process whose Qt Multimedia never
    // met this daemon: it runs this executable again without one.
    void withoutASoundServerAJoinStillConnects() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets a copy of this process's environment. The insert below replaces any
        // PULSE_SERVER in it with a socket path that doesn't exist, so the child can't reach the
        // daemon used here.
        env.insert(QString::fromLatin1(soundlessChild), QStringLiteral("1"));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/quolm/pulse/native"));
        child.setProcessEnvironment(env);
        // Puts standard output and standard error into one text, which the checks below print when
        // they fail.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Started without arguments, so options or a single test function given to this process
        // don't narrow what the child runs.
        child.start(QCoreApplication::applicationFilePath(), {});
        // False after a minute without an end, and also when the child couldn't be started.
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        // QTest's exit code is 0 when no test failed; a crash shows in the exit status instead.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // An exit code of 0 doesn't prove that anything ran, so QTest's summary line must be there
        // too, and it must not say 0 passed.
        QVERIFY2(output.contains("Totals: ") && !output.contains("Totals: 0 passed"), output.constData());
    }

private:
    // The short listing has one line per capture stream. Empty parts are skipped so that the final
    // line break doesn't count: one line with its break gives 1, no output gives 0. It counts the
    // streams of every client of the daemon, which is why a test must not leave a capture behind.
    int capturesOnTheDaemon() const {
        return static_cast<int>(
            m_sandbox
                .pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .size());
    }

    // Declared before the rig, so the daemon outlives any rig still there when the class is
    // destroyed.
    test::PulseAudioSandbox m_sandbox;
    std::unique_ptr<RoomRig> m_rig;
};

// Run by withoutASoundServerAJoinStillConnects in a process of its own.
class TestSoundlessRoom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_rig = std::make_unique<RoomRig>();
        QString error;
        QVERIFY2(m_rig->start(&error), qPrintable(error));
    }

    void cleanup() { m_rig.reset(); }

    // Goes through a whole call with no device to open: join, a speaking participant, mute, unmute
    // and leave. None of these may raise a failure or drop the connection.
    void listsAreEmptyAndTheCallGoesOn() {
        QVERIFY(test::awaitTask(m_rig->voice->microphoneList()).isEmpty());
        QVERIFY(test::awaitTask(m_rig->voice->speakerList()).isEmpty());
        LevelLog log(*m_rig->voice);
        const VoiceCredentials credentials = m_rig->credentials();
        test::awaitTask(m_rig->voice->join(credentials, {}));
        QCOMPARE(m_rig->voice->current().state, QStringLiteral("connected"));
        QVERIFY(m_rig->dev("/dev/voice/participant",
                           {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"speaking", true}}));
        // The participant shows up in the session although no tone can be played, so events of the
        // room still arrive.
        QTRY_VERIFY(m_rig->voice->current().remoteUserIds.contains(QStringLiteral("guest-1")));
        test::awaitTask(m_rig->voice->setMuted(true));
        // Unmuting is the step that would open a capture again; here there is no microphone for
        // it. The checks below expect no level above 0 and a session that is still connected.
        test::awaitTask(m_rig->voice->setMuted(false));
        QTest::qWait(300);
        QCOMPARE(log.loudestSince(0), 0);
        QCOMPARE(m_rig->voice->current().state, QStringLiteral("connected"));
        test::awaitTask(m_rig->voice->leave());
        QCOMPARE(m_rig->voice->current().state, QStringLiteral("idle"));
    }

private:
    std::unique_ptr<RoomRig> m_rig;
};

// Picks one class per process, because Qt Multimedia connects to a sound server once per process
// and the two classes need different ones. The application object must exist first: the tests need
// its event loop, and applicationFilePath() needs it to find the executable for the child.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(soundlessChild)) {
        TestSoundlessRoom soundless;
        return QTest::qExec(&soundless, argc, argv);
    }
    TestSimulatedRoomDevices devices;
    return QTest::qExec(&devices, argc, argv);
}

#include "tst_simulatedroomdevices.moc"
