// bench-voice: the client in an order's voice room, at rest, against the
// same client signed in outside any room and a bare Qt window.
//
//   bench-voice --client PATH --floor PATH --devserver PATH
//               [--settle SECONDS] [--idle SECONDS] [--timeout SECONDS] [--verbose]
//
// The client runs inside its Host against quolm-devserver with its session
// restored from a private keyring, as bench-signedin runs it (run it under
// dbus-run-session), and with a private PulseAudio daemon whose default
// microphone is a 440 Hz sine and whose speaker is a null sink, so the room
// captures and plays real audio without touching the machine's sound. It
// enters the demo order's room with --join-order-voice, the way its join
// button does, and says when it is in with "voice-joined-ns <ns>".
//
// One idle run per subject:
//   - in the room, unmuted; in the room with push-to-talk on (--push-to-talk,
//     so muted); signed in without a room; the bare window;
//   - RSS: VmRSS once settled with the window shown;
//   - CPU: utime + stime over the idle period with the window closed to the
//     tray (background running is on), as bench-signedin measures it.
// After settling, each room run is checked against the stand-in's room
// state: the client is a member, muted as asked.

#include "BenchError.h"
#include "BenchTable.h"
#include "ClientBenchMain.h"
#include "IdleMeasure.h"
#include "MeasuredProcess.h"
#include "RestoredSession.h"
#include "harness/PulseAudioSandbox.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using quolm::bench::BenchError;
using quolm::bench::BenchTable;
using quolm::bench::IdleMeasure;
using quolm::bench::MeasuredProcess;

const char usage[] =
    "usage: bench-voice --client PATH --floor PATH --devserver PATH\n"
    "                   [--settle SECONDS] [--idle SECONDS] [--timeout SECONDS] [--verbose]\n";

const QString order = QStringLiteral("so_20418");
// The goal for the client in the room, in MB (10^6 bytes).
constexpr double roomRssGoalMB = 80;

struct Subject {
    QString label;
    QString path;
    QStringList arguments;
    QByteArray readyPrefix;
    // In the room: whether its microphone is muted there.
    std::optional<bool> roomMuted;
    double readyMs = 0;
    IdleMeasure::Figures idle;
    // What the room and the sound daemon saw of it after settling.
    QString inRoom;
};

class VoiceBench {
public:
    explicit VoiceBench(quolm::bench::ClientBenchOptions options)
        : m_options(std::move(options)) {}

    void run();

private:
    void startSound();
    void idleRun(Subject &subject, const QString &runName);
    QString checkInRoom(const Subject &subject, const QString &who);
    // The sources that recording streams read from now, by name.
    QStringList capturedSources() const;
    void printTable() const;

    quolm::bench::ClientBenchOptions m_options;
    quolm::bench::RestoredSession m_session;
    quolm::test::PulseAudioSandbox m_sound;
    QProcessEnvironment m_env;
    Subject m_room;
    Subject m_pushToTalk;
    Subject m_signedIn;
    Subject m_floor;
};

void VoiceBench::startSound() {
    QString problem;
    if (!m_sound.start(&problem))
        throw BenchError(QStringLiteral("sound daemon: ") + problem);
    if (m_sound
            .pactl({QStringLiteral("set-default-source"),
                    QLatin1String(quolm::test::PulseAudioSandbox::sineSourceName)})
            .isNull())
        throw BenchError(QStringLiteral("sound daemon: pactl set-default-source failed"));
    // Qt Multimedia's PulseAudio backend here marks no input as the default
    // and falls back to the first listed, the null source: without it the
    // sine is the only microphone, whatever the backend does.
    if (m_sound.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-source")}).isNull())
        throw BenchError(QStringLiteral("sound daemon: pactl unload-module module-null-source failed"));
    // Only the address: the client keeps the keyring's temporary home, and
    // the daemon lets in the clients of its own user without a cookie.
    m_env = m_session.environment();
    m_env.insert(QStringLiteral("PULSE_SERVER"), m_sound.serverAddress());
}

QStringList VoiceBench::capturedSources() const {
    // "list short": sources are "<index> <name> ...", recording streams
    // "<index> <source index> ..." (tab-separated).
    QHash<QString, QString> names;
    const QString sources =
        m_sound.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    for (const QString &line : sources.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > 1)
            names.insert(fields.at(0), fields.at(1));
    }
    QStringList captured;
    const QString outputs =
        m_sound.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    for (const QString &line : outputs.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > 1)
            captured.append(names.value(fields.at(1), fields.at(1)));
    }
    return captured;
}

QString VoiceBench::checkInRoom(const Subject &subject, const QString &who) {
    const QString roomKey = QStringLiteral("order-") + order;
    const QJsonObject state = m_session.devGet(QStringLiteral("/dev/voice/state?room=") + roomKey);
    QStringList seen;
    for (const QJsonValue &room : state.value(QStringLiteral("rooms")).toArray()) {
        if (room.toObject().value(QStringLiteral("strRoomId")).toString() != roomKey)
            continue;
        for (const QJsonValue &value : room.toObject().value(QStringLiteral("members")).toArray()) {
            const QJsonObject member = value.toObject();
            if (member.value(QStringLiteral("kind")).toString() != QLatin1String("client"))
                continue;
            const bool muted = member.value(QStringLiteral("muted")).toBool();
            seen.append(muted ? QStringLiteral("muted") : QStringLiteral("unmuted"));
            if (muted != *subject.roomMuted)
                continue;
            const QStringList sources = capturedSources();
            const QString capturing =
                sources.isEmpty() ? QStringLiteral("nothing") : sources.join(QStringLiteral(", "));
            // Unmuted, the room must hear the sine: anything else measures
            // another room.
            if (!muted && !sources.contains(QLatin1String(quolm::test::PulseAudioSandbox::sineSourceName)))
                throw BenchError(who +
                                 QStringLiteral(": in the room, but not capturing the sine (capturing: ") +
                                 capturing + QLatin1Char(')'));
            return QStringLiteral("%1 in %2, capturing from %3")
                .arg(muted ? QStringLiteral("muted") : QStringLiteral("unmuted"), roomKey, capturing);
        }
    }
    throw BenchError(
        who + QStringLiteral(": not in room %1 %2 (client members seen: %3)")
                  .arg(roomKey, *subject.roomMuted ? QStringLiteral("muted") : QStringLiteral("unmuted"),
                       seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral(", "))));
}

void VoiceBench::idleRun(Subject &subject, const QString &runName) {
    const bool isClient = &subject != &m_floor;
    const QString tokenBefore = isClient ? m_session.storedToken() : QString();
    const QString who = subject.label + QLatin1Char(' ') + runName;
    MeasuredProcess process(who, m_options.timeoutSeconds);
    subject.readyMs =
        process.startAndAwait(subject.path, subject.arguments, m_env, subject.readyPrefix,
                              subject.roomMuted ? QByteArray("voice-join-failed ") : QByteArray());
    const IdleMeasure measure(m_session.display(), m_options.settleSeconds, m_options.idleSeconds);
    measure.settleShown(process, subject.idle);
    if (subject.roomMuted)
        subject.inRoom = checkInRoom(subject, who);
    measure.idleInBackground(process, subject.idle);
    process.stop();
    if (isClient)
        m_session.checkRotated(tokenBefore, runName);
    if (m_options.verbose)
        std::fprintf(stderr, "%-26s %-8s ready %8.1f ms %7.1f MiB %7.0f ms CPU in %d s (%s)%s%s\n",
                     qPrintable(subject.label), qPrintable(runName), subject.readyMs, subject.idle.rssMiB,
                     subject.idle.cpuMs, m_options.idleSeconds, qPrintable(subject.idle.background),
                     subject.inRoom.isEmpty() ? "" : "; ", qPrintable(subject.inRoom));
}

void VoiceBench::run() {
    const QString join = QStringLiteral("--join-order-voice=") + order;
    m_room = {QStringLiteral("in the room"), m_options.client, {join}, "voice-joined-ns ", false, 0, {}, {}};
    m_pushToTalk = {QStringLiteral("in the room, push-to-talk"),
                    m_options.client,
                    {join, QStringLiteral("--push-to-talk")},
                    "voice-joined-ns ",
                    true,
                    0,
                    {},
                    {}};
    m_signedIn = {QStringLiteral("signed in, no room"),
                  m_options.client,
                  {QStringLiteral("--report-signed-in-paint")},
                  "signed-in-paint-ns ",
                  std::nullopt,
                  0,
                  {},
                  {}};
    m_floor = {QStringLiteral("bare Qt window"),
               m_options.floor,
               {QStringLiteral("--stay-after-first-paint")},
               "first-paint-ns ",
               std::nullopt,
               0,
               {},
               {}};
    for (const QString &path : {m_options.client, m_options.floor, m_options.devserver}) {
        if (!QFileInfo(path).isExecutable())
            throw BenchError(QStringLiteral("not an executable file: ") + path);
    }
    m_session.start(m_options.devserver);
    startSound();

    // One discarded join first fills the page cache, the temporary home's
    // first-run state and the sound daemon's first client.
    {
        MeasuredProcess warmUp(m_room.label + QStringLiteral(" warm-up"), m_options.timeoutSeconds);
        const QString tokenBefore = m_session.storedToken();
        warmUp.startAndAwait(m_room.path, m_room.arguments, m_env, m_room.readyPrefix, "voice-join-failed ");
        warmUp.stop();
        m_session.checkRotated(tokenBefore, QStringLiteral("warm-up"));
    }
    const QString runName = QStringLiteral("idle run");
    idleRun(m_room, runName);
    idleRun(m_pushToTalk, runName);
    idleRun(m_signedIn, runName);
    idleRun(m_floor, runName);
    printTable();
}

void printRow(const QString &label, const QStringList &cells) {
    BenchTable::printRow(label, cells, {28, 12, 12, 16, 18, 16});
}

QStringList figures(const Subject &subject) {
    return QStringList{BenchTable::number("%.1f", subject.readyMs)} + BenchTable::idleCells(subject.idle);
}

QStringList ratios(const Subject &over, const Subject &under) {
    return QStringList{QString()} + BenchTable::idleRatios(over.idle, under.idle);
}

void VoiceBench::printTable() const {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("voice benchmark (order %s's room; one idle run each; platform %s)\n", qPrintable(order),
                platform && *platform ? platform : "default");
    const QString idle = QString::number(m_options.idleSeconds);
    printRow({}, {QStringLiteral("ready (ms)"), QStringLiteral("RSS (MiB)"),
                  QStringLiteral("CPU %1 s (ms)").arg(idle), QStringLiteral("on-CPU %1 s (ms)").arg(idle),
                  QStringLiteral("wake-ups %1 s").arg(idle)});
    for (const Subject *subject : {&m_room, &m_pushToTalk, &m_signedIn, &m_floor})
        printRow(subject->label, figures(*subject));
    printRow(QStringLiteral("room / signed in"), ratios(m_room, m_signedIn));
    printRow(QStringLiteral("push-to-talk / signed in"), ratios(m_pushToTalk, m_signedIn));
    printRow(QStringLiteral("room / bare window"), ratios(m_room, m_floor));
    const double roomMB = m_room.idle.rssMiB * 1024 * 1024 / 1e6;
    const double pushToTalkMB = m_pushToTalk.idle.rssMiB * 1024 * 1024 / 1e6;
    const bool holds = roomMB <= roomRssGoalMB && pushToTalkMB <= roomRssGoalMB;
    std::printf("  RSS in the room: %.1f MB unmuted, %.1f MB with push-to-talk; goal <= %.0f MB: %s\n",
                roomMB, pushToTalkMB, roomRssGoalMB, holds ? "holds" : "MISSED");
    std::printf("  ready: from the start to the join (voice-joined-ns, through --join-order-voice), the\n"
                "    signed-in paint or the first paint; one run each\n");
    std::printf("  RSS: VmRSS %d s after ready, window shown\n", m_options.settleSeconds);
    BenchTable::printIdleNotes();
    std::printf("  in the room: %s\n  with push-to-talk: %s\n", qPrintable(m_room.inRoom),
                qPrintable(m_pushToTalk.inRoom));
    std::printf("  sound: private PulseAudio, microphone a 440 Hz sine, speaker a null sink\n");
    BenchTable::printBackground(QStringLiteral("in the room"), m_room.idle, m_floor.idle, m_session.tray());
}

} // namespace

int main(int argc, char *argv[]) {
    return quolm::bench::runClientBench<VoiceBench>(argc, argv, "bench-voice", usage, false);
}
