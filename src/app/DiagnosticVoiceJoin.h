#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quolm::ui {
class AppShell;
class VoiceFlow;
} // namespace quolm::ui

namespace quolm::app {

// The diagnostic join of --join-order-voice: the first time the shell is
// signed in it joins the order's voice room through the voice flow, as the
// order's join button does, and reports the outcome as one line: "voice-joined-ns
// <monotonic ns>" (the moment the voice session became connected, on the
// clock other processes share) once the join has ended in the room, or
// "voice-join-failed <message line>" when it ended otherwise.
class DiagnosticVoiceJoin final : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const QByteArray &line)>;

    DiagnosticVoiceJoin(ui::AppShell &shell, ui::VoiceFlow &flow, QString orderId, bool pushToTalk,
                        Report report, QObject *parent = nullptr);

    // Writes the line to stdout, flushed at once: the benchmark waits for it.
    static void printLine(const QByteArray &line);

private:
    void start();
    QCoro::Task<> join();
    void noteConnected();

    ui::AppShell &m_shell;
    ui::VoiceFlow &m_flow;
    const QString m_orderId;
    const bool m_pushToTalk;
    const Report m_report;
    bool m_started = false;
    bool m_joining = false;
    std::optional<long long> m_connectedNs;
};

} // namespace quolm::app
