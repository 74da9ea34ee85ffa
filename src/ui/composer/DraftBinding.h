#pragma once

#include "ui/composer/DraftRecord.h"
#include "ui/composer/DraftStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace quolm::ui {

// One view's hold on one draft: the (account key, conversation key) pair it
// shows. It tells the view to re-read on every store change, from whichever
// view it came, and whenever the pair changes.
class DraftBinding final : public QObject {
    Q_OBJECT
public:
    explicit DraftBinding(DraftStore &store, QObject *parent = nullptr);
    DraftBinding(DraftStore &store, QString accountKey, QString conversationKey, QObject *parent = nullptr);
    ~DraftBinding() override;

    const QString &accountKey() const { return m_accountKey; }
    const QString &conversationKey() const { return m_conversationKey; }

    // The empty record once the store is gone.
    DraftRecord record() const;
    QString text() const { return record().text; }
    DraftRecord setText(const QString &text);
    // Emits `changed` when the pair is a different one.
    void setKeys(const QString &accountKey, const QString &conversationKey);

Q_SIGNALS:
    void changed();

private:
    QPointer<DraftStore> m_store;
    QString m_accountKey;
    QString m_conversationKey;
    DraftStore::Unsubscribe m_unsubscribe;
};

} // namespace quolm::ui
