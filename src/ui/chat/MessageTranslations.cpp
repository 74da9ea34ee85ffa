#include "ui/chat/MessageTranslations.h"

#include "common/Detached.h"
#include "ui/net/CoreApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace quolm::ui {
namespace {

QString flightKey(const QString &identity, const QString &target) {
    return identity + QChar(0) + target;
}

} // namespace

MessageTranslations::MessageTranslations(CoreApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api) {}

void MessageTranslations::setAccountKey(const QString &accountKey) {
    if (accountKey == m_accountKey)
        return;
    m_accountKey = accountKey;
    m_results.clear();
    m_inFlight.clear();
    ++m_epoch;
    Q_EMIT reset();
}

void MessageTranslations::setTarget(const QString &code) {
    if (code == m_target)
        return;
    m_target = code;
    Q_EMIT reset();
}

QString MessageTranslations::identity(const QString &accountKey, const QString &messageId,
                                      const QString &text) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{accountKey, messageId, text}).toJson(QJsonDocument::Compact));
}

MessageTranslations::Display MessageTranslations::display(const QString &messageId,
                                                          const QString &text) const {
    Display shown;
    shown.text = text;
    shown.offersToggle = !text.trimmed().isEmpty();
    if (!m_results.isEmpty()) {
        const auto byTarget = m_results.constFind(identity(m_accountKey, messageId, text));
        if (byTarget != m_results.cend()) {
            const auto result = byTarget->constFind(m_target);
            if (result != byTarget->cend()) {
                shown.busy = result->busy;
                shown.failed = result->failed;
                if (result->visible && !result->text.isEmpty()) {
                    shown.text = result->text;
                    shown.translated = true;
                    shown.language = m_target;
                }
            }
        }
    }
    shown.toggleEnabled = !m_accountKey.isEmpty() && !shown.busy;
    shown.toggleKey = shown.busy         ? QStringLiteral("translation.translating")
                      : shown.translated ? QStringLiteral("translation.original")
                                         : QStringLiteral("translation.translate");
    return shown;
}

void MessageTranslations::toggle(const QString &messageId, const QString &text) {
    const QString shownIdentity = identity(m_accountKey, messageId, text);
    const auto byTarget = m_results.find(shownIdentity);
    if (byTarget != m_results.end()) {
        const auto result = byTarget->find(m_target);
        if (result != byTarget->end() && (result->visible || !result->text.isEmpty())) {
            result->visible = !result->visible;
            Q_EMIT changed(messageId);
            return;
        }
    }
    const QString key = flightKey(shownIdentity, m_target);
    if (m_accountKey.isEmpty() || m_inFlight.contains(key))
        return;
    m_inFlight.insert(key);
    Result &result = m_results[shownIdentity][m_target];
    result.busy = true;
    result.failed = false;
    Q_EMIT changed(messageId);

    // Captures nothing: the task may outlive this call's closure, so all it
    // uses travels in its own parameters.
    auto ask = [](QPointer<MessageTranslations> self, CoreApi *api, QString shownIdentity, QString messageId,
                  QString text, QString target, quint64 epoch) -> QCoro::Task<> {
        QJsonObject body;
        body.insert(QStringLiteral("text"), text);
        body.insert(QStringLiteral("targetLanguage"), target);
        bool failed = true;
        QString translated;
        try {
            auto request = api->authorizedRequest(QStringLiteral("/api/v1/messages/translate"),
                                                  RequestOptions::postJson(body));
            const HttpResponse response = co_await std::move(request);
            const QJsonObject answer = response.json();
            const QJsonValue answered = answer.value(QLatin1StringView("translatedText"));
            failed = !response.ok() || !answered.isString() || answered.toString().trimmed().isEmpty() ||
                     answer.value(QLatin1StringView("targetLanguage")) != QJsonValue(target);
            translated = answered.toString();
        } catch (...) {
            failed = true;
        }
        if (!self || self->m_epoch != epoch)
            co_return;
        self->m_inFlight.remove(flightKey(shownIdentity, target));
        const auto byTarget = self->m_results.find(shownIdentity);
        if (byTarget == self->m_results.end())
            co_return;
        Result &result = (*byTarget)[target];
        result.busy = false;
        result.failed = failed;
        if (!failed) {
            result.text = translated;
            result.visible = true;
        }
        Q_EMIT self->changed(messageId);
    };
    runDetached(ask(this, &m_api, shownIdentity, messageId, text, m_target, m_epoch));
}

void MessageTranslations::retain(const QSet<QString> &identities) {
    for (auto it = m_results.begin(); it != m_results.end();) {
        if (identities.contains(it.key()))
            ++it;
        else
            it = m_results.erase(it);
    }
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (identities.contains(it->left(it->indexOf(QChar(0)))))
            ++it;
        else
            it = m_inFlight.erase(it);
    }
}

void MessageTranslations::clear() {
    m_results.clear();
    m_inFlight.clear();
    ++m_epoch;
    Q_EMIT reset();
}

} // namespace quolm::ui
