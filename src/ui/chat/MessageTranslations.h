#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;

// The translations of one conversation's shown messages, asked of the core
// API only when the customer asks, once per message, text and target
// language, and kept while the message is shown. Each target keeps its own
// text and visibility, so switching back to an earlier target shows that
// target's state again.
//
// A message is known by its identity: the JSON text of
// [account key, message id, message text]. A change of any of the three
// makes a new identity, which starts without results; answers that arrive
// for an identity no longer shown, after the account changed or after
// `clear`, are dropped.
class MessageTranslations final : public QObject {
    Q_OBJECT
public:
    // What one message shows for the current target.
    struct Display {
        // The translation while it is shown, else the original text.
        QString text;
        // `text` is the translation into `language` (the target code).
        bool translated = false;
        QString language;
        // The original is not blank: the translate button row is offered.
        bool offersToggle = false;
        // Off without an account key and while a request runs.
        bool toggleEnabled = false;
        // The dictionary key of the button: "translation.translate",
        // "translation.original" or "translation.translating".
        QString toggleKey;
        bool busy = false;
        // The last request for this target failed: "translation.failed".
        bool failed = false;

        bool operator==(const Display &) const = default;
    };

    explicit MessageTranslations(CoreApi &api, QObject *parent = nullptr);

    // Empty: none (nothing can be translated). A change drops every result.
    void setAccountKey(const QString &accountKey);
    const QString &accountKey() const { return m_accountKey; }
    // One of the eight interface language codes.
    void setTarget(const QString &code);
    const QString &target() const { return m_target; }

    static QString identity(const QString &accountKey, const QString &messageId, const QString &text);

    Display display(const QString &messageId, const QString &text) const;
    // The button under a message: hides a shown translation, shows a cached
    // one, else asks POST /api/v1/messages/translate for the current target.
    void toggle(const QString &messageId, const QString &text);
    // Only these identities are still shown: the others' results go.
    void retain(const QSet<QString> &identities);
    // The conversation was left: every result goes, late answers are dropped.
    void clear();

Q_SIGNALS:
    // The display of that message changed (a request began or ended, a
    // toggle).
    void changed(const QString &messageId);
    // Every display may have changed: the target, the account or a clear.
    void reset();

private:
    struct Result {
        QString text;
        bool visible = false;
        bool busy = false;
        bool failed = false;
        // The request this result waits for: an older one that answers
        // late (the message left and came back meanwhile) is not its answer.
        quint64 request = 0;
    };
    // What an answer needs to find its way back.
    struct Pending {
        QString messageId;
        QString identity;
        QString target;
        quint64 request = 0;
        quint64 epoch = 0;
    };
    // By identity, then by target code.
    using Results = QHash<QString, QHash<QString, Result>>;

    CoreApi &m_api;
    QString m_accountKey;
    QString m_target = QStringLiteral("en");
    Results m_results;
    // identity + NUL + target of every request on its way.
    QSet<QString> m_inFlight;
    // Moves on every clear and account change: answers begun before are
    // dropped.
    quint64 m_epoch = 0;
    quint64 m_lastRequest = 0;

    static QString inFlightKey(const QString &identity, const QString &target);
    // Runs one request to its end and never raises; the object may be gone
    // by the time the answer comes.
    static QCoro::Task<> request(QPointer<MessageTranslations> self, CoreApi *api, QString text,
                                 Pending pending);
    // The translated text, or none when the request failed.
    void finish(const Pending &pending, const std::optional<QString> &translated);
    // Drops every result and every request on its way.
    void dropAll();
};

} // namespace quolm::ui
