#include "app/DiagnosticVoiceJoin.h"

#include "app/MonotonicNs.h"
#include "common/Detached.h"
#include "ui/shell/AppShell.h"
#include "ui/voice/VoiceFlow.h"

#include <QPointer>

#include <cstdio>

namespace quolm::app {

DiagnosticVoiceJoin::DiagnosticVoiceJoin(ui::AppShell &shell, ui::VoiceFlow &flow, QString orderId,
                                         bool pushToTalk, Report report, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_flow(flow)
    , m_orderId(std::move(orderId))
    , m_pushToTalk(pushToTalk)
    , m_report(std::move(report)) {
    connect(&m_flow, &ui::VoiceFlow::changed, this, &DiagnosticVoiceJoin::noteConnected);
    connect(&m_shell, &ui::AppShell::signedInWorkStarted, this, &DiagnosticVoiceJoin::start);
    if (m_shell.signedIn())
        start();
}

void DiagnosticVoiceJoin::printLine(const QByteArray &line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void DiagnosticVoiceJoin::start() {
    // One join per run: a later sign-in (after a sign-out) joins nothing.
    if (m_started)
        return;
    m_started = true;
    QPointer<DiagnosticVoiceJoin> self(this);
    runDetached(join(), [self](const QString &code) {
        if (self)
            self->m_report("voice-join-failed " + code.toUtf8());
    });
}

void DiagnosticVoiceJoin::noteConnected() {
    // Stamped when it happens, not when the join ends: the claim and the
    // device listing that follow are not part of entering the room.
    if (m_joining && !m_connectedNs && m_flow.state().snapshot.state == QLatin1String("connected"))
        m_connectedNs = monotonicNs();
}

QCoro::Task<> DiagnosticVoiceJoin::join() {
    QPointer<DiagnosticVoiceJoin> self(this);
    m_joining = true;
    if (m_pushToTalk && !m_flow.state().pushToTalk) {
        auto toggling = m_flow.togglePushToTalk();
        co_await std::move(toggling);
        if (!self)
            co_return;
    }
    {
        auto joining = m_flow.joinOrderVoice(m_orderId);
        co_await std::move(joining);
    }
    if (!self)
        co_return;
    m_joining = false;
    // A claim refused after entering leaves the room again: only a session
    // still connected at the end is a join.
    const ui::VoiceFlowState &state = m_flow.state();
    if (m_connectedNs && state.snapshot.state == QLatin1String("connected"))
        m_report("voice-joined-ns " + QByteArray::number(*m_connectedNs));
    else
        m_report("voice-join-failed " + state.messageLine.toUtf8());
}

} // namespace quolm::app
