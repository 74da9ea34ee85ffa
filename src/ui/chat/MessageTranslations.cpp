#include "ui/chat/MessageTranslations.h"

#include "common/Detached.h"
#include "ui/i18n/LanguageList.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpResponse.h"
#include "ui/net/RequestOptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quolm::ui {
namespace {

const QString translatePath = QStringLiteral("/api/v1/messages/translate");
const QString translateKey = QStringLiteral("translation.translate");
const QString originalKey = QStringLiteral("translation.original");
const QString translatingKey = QStringLiteral("translation.translating");

bool isBlank(const QString &text) {
    return text.trimmed().isEmpty();
}

// The translation an answer carries, or none when it carries none for the
// language asked: a service that answers in another language than the one
// requested has not translated the message.
std::optional<QString> readTranslation(const HttpResponse &response, const QString &target) {
    if (!response.ok())
        return std::nullopt;
    const QJsonObject answer = response.json();
    const QJsonValue text = answer.value(QStringLiteral("translatedText"));
    const QJsonValue language = answer.value(QStringLiteral("targetLanguage"));
    if (!text.isString() || isBlank(text.toString()))
        return std::nullopt;
    if (!language.isString() || language.toString() != target)
        return std::nullopt;
    return text.toString();
}

} // namespace

MessageTranslations::MessageTranslations(CoreApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api) {}

void MessageTranslations::setAccountKey(const QString &accountKey) {
    if (accountKey == m_accountKey)
        return;
    m_accountKey = accountKey;
    dropAll();
    Q_EMIT reset();
}

void MessageTranslations::setTarget(const QString &code) {
    if (code == m_target || !LanguageList::contains(code))
        return;
    // Every target keeps its own results: switching back shows them again.
    m_target = code;
    Q_EMIT reset();
}

QString MessageTranslations::identity(const QString &accountKey, const QString &messageId,
                                      const QString &text) {
    const QJsonArray parts{accountKey, messageId, text};
    return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

MessageTranslations::Display MessageTranslations::display(const QString &messageId,
                                                          const QString &text) const {
    Display shown;
    shown.text = text;
    if (isBlank(text))
        return shown;
    shown.offersToggle = true;
    const Result result = m_results.value(identity(m_accountKey, messageId, text)).value(m_target);
    shown.busy = result.busy;
    shown.failed = result.failed;
    shown.translated = result.visible && !result.text.isEmpty();
    if (shown.translated) {
        shown.text = result.text;
        shown.language = m_target;
    }
    shown.toggleEnabled = !m_accountKey.isEmpty() && !result.busy;
    shown.toggleKey = result.busy ? translatingKey : shown.translated ? originalKey : translateKey;
    return shown;
}

void MessageTranslations::toggle(const QString &messageId, const QString &text) {
    // A blank message offers no button, so there is nothing to ask for.
    if (isBlank(text))
        return;
    const QString id = identity(m_accountKey, messageId, text);
    const auto known = m_results.find(id);
    if (known != m_results.end()) {
        const auto cached = known->find(m_target);
        if (cached != known->end()) {
            if (cached->visible) {
                cached->visible = false;
                Q_EMIT changed(messageId);
                return;
            }
            if (!cached->text.isEmpty()) {
                cached->visible = true;
                Q_EMIT changed(messageId);
                return;
            }
        }
    }
    const QString key = inFlightKey(id, m_target);
    if (m_accountKey.isEmpty() || m_inFlight.contains(key))
        return;

    m_inFlight.insert(key);
    Result &result = m_results[id][m_target];
    result.busy = true;
    result.failed = false;
    result.request = ++m_lastRequest;
    Pending pending{messageId, id, m_target, result.request, m_epoch};
    Q_EMIT changed(messageId);
    runDetached(request(QPointer<MessageTranslations>(this), &m_api, text, std::move(pending)));
}

void MessageTranslations::retain(const QSet<QString> &identities) {
    for (auto it = m_results.begin(); it != m_results.end();) {
        if (identities.contains(it.key()))
            ++it;
        else
            it = m_results.erase(it);
    }
    // A message that comes back asks afresh; the answer of a request begun
    // before it left is not waited for.
    m_inFlight.removeIf([&identities](const QString &key) {
        return !identities.contains(key.left(key.lastIndexOf(QChar(u'\0'))));
    });
}

void MessageTranslations::clear() {
    dropAll();
    Q_EMIT reset();
}

QString MessageTranslations::inFlightKey(const QString &identity, const QString &target) {
    // The identity is JSON text, where a NUL can only appear escaped.
    return identity + QChar(u'\0') + target;
}

QCoro::Task<> MessageTranslations::request(QPointer<MessageTranslations> self, CoreApi *api, QString text,
                                           Pending pending) {
    std::optional<QString> translated;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("text"), text);
        body.insert(QStringLiteral("targetLanguage"), pending.target);
        auto task = api->authorizedRequest(translatePath, RequestOptions::postJson(body));
        const HttpResponse response = co_await std::move(task);
        translated = readTranslation(response, pending.target);
    } catch (...) {
        // No answer (the network, the session, the client closing) is a
        // failed translation the customer may retry like any other.
        translated.reset();
    }
    if (self)
        self->finish(pending, translated);
}

void MessageTranslations::finish(const Pending &pending, const std::optional<QString> &translated) {
    if (pending.epoch != m_epoch)
        return;
    const auto known = m_results.find(pending.identity);
    if (known == m_results.end())
        return;
    const auto result = known->find(pending.target);
    if (result == known->end() || result->request != pending.request)
        return;
    m_inFlight.remove(inFlightKey(pending.identity, pending.target));
    result->busy = false;
    if (translated) {
        result->text = *translated;
        result->visible = true;
        result->failed = false;
    } else {
        result->failed = true;
    }
    Q_EMIT changed(pending.messageId);
}

void MessageTranslations::dropAll() {
    ++m_epoch;
    m_results.clear();
    m_inFlight.clear();
}

} // namespace quolm::ui
