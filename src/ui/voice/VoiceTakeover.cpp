#include "ui/voice/VoiceTakeover.h"

#include "common/Failure.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/voice/VoiceEndpointClaim.h"
#include "ui/voice/VoiceMessageLine.h"

#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcVoiceTakeover, "quolm.voice.takeover")

namespace quolm::ui {

VoiceTakeover::VoiceTakeover(VoiceEndpointClaim &claim, Leave leave, VoiceMessageLine &line,
                             const CurrentLanguage &language, QObject *parent)
    : QObject(parent)
    , m_claim(claim)
    , m_leave(std::move(leave))
    , m_line(&line)
    , m_language(&language) {}

QCoro::Task<> VoiceTakeover::handle(EndpointOwner owner) {
    const QPointer<VoiceTakeover> self(this);
    m_claim.stop();
    const Leave leave = m_leave;
    if (leave) {
        try {
            auto left = leave();
            co_await std::move(left);
        } catch (...) {
            // The room is gone for this client either way; the user still
            // learns where the voice went.
            qCInfo(lcVoiceTakeover) << "leave after a takeover failed:" << currentFailureCode();
        }
    }
    if (!self || !m_line || !m_language)
        co_return;
    // Translated now, not when the takeover began: the language may have
    // changed while the room was being left.
    QVariantMap params;
    params.insert(QStringLiteral("endpoint"), endpointLabel(owner, *m_language));
    m_line->setText(m_language->translate(QStringLiteral("voice.takenOver"), params));
}

QString VoiceTakeover::endpointLabel(const EndpointOwner &owner, const CurrentLanguage &language) {
    const QString type = owner.takenOverByType().value_or(QString());
    // The business's own clients are product names, the same in every
    // language.
    if (type == QLatin1String("raruri"))
        return QStringLiteral("Quolm Raruri");
    if (type == QLatin1String("ops"))
        return QStringLiteral("Quolm OPS");
    if (type == QLatin1String("admin"))
        return QStringLiteral("Quolm ADMIN");
    if (type == QLatin1String("browser"))
        return language.translate(QStringLiteral("voice.endpointBrowser"));
    return language.translate(QStringLiteral("voice.endpointOther"));
}

} // namespace quolm::ui
