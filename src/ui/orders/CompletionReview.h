#pragma once

#include "ui/orders/CompletionRecord.h"
#include "ui/orders/CompletionReviewText.h"
#include "ui/orders/DecisionRequestIds.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quolm::ui {

class BoundedTextEdit;
class CoreApi;
class DisclosureButton;
class EvidenceThumbnail;

// The customer's review of a finished order in the order detail: the
// completion screenshots, and the choice between confirming the completion
// and disputing it with a reason that goes to support. It shows itself only
// while the order awaits confirmation and its completion record is loaded.
// A decision is sent with a client request id that stays the same through
// retries; after it goes through, the change handler (the order list reload)
// runs, so the order's next status reaches the detail.
class CompletionReview final : public QWidget {
    Q_OBJECT
public:
    using ChangeHandler = std::function<QCoro::Task<>()>;
    // Asks the question in a blocking confirmation; true when accepted.
    using ConfirmAsker = std::function<bool(QWidget *parent, const QString &question)>;

    static inline const QString awaitingConfirmation = QStringLiteral("AWAITING_CONFIRMATION");
    static constexpr qsizetype maxReasonLength = 2000;

    CompletionReview(CoreApi &api, ChangeHandler changed, QWidget *parent = nullptr);
    ~CompletionReview() override;

    // A change of either forgets the loaded record; the record is fetched
    // only while the order awaits confirmation.
    void setOrder(const QString &orderId, const QString &status);
    void setLanguage(const QString &code);
    // The default asks with a question box.
    void setConfirmAsker(ConfirmAsker asker) { m_confirmAsker = std::move(asker); }

    const QString &orderId() const { return m_orderId; }
    const QString &status() const { return m_status; }
    const std::optional<CompletionRecord> &record() const { return m_record; }
    bool submitting() const { return m_submitting; }
    const QString &errorText() const { return m_error; }
    bool disputeFormOpen() const { return m_formOpen; }
    QString reason() const;
    // The thumbnails shown, one per evidence id, in order; empty until the
    // screenshots are opened.
    QList<EvidenceThumbnail *> thumbnails() const;

    // The panel's actions, as its buttons run them.
    void confirmCompletion();
    void toggleDisputeForm();
    void sendDispute();

Q_SIGNALS:
    // A record was loaded or forgotten.
    void recordChanged();
    // A record fetch ended: kept, or dropped (failed, or the order or its
    // status changed while it was on its way).
    void loadFinished(bool kept);
    // A decision was answered: sent (and the change handler done) or failed.
    void submitFinished(bool succeeded);

private:
    QCoro::Task<> load(QString orderId, quint64 epoch);
    QCoro::Task<> submit(QString decision, QString reason);
    void forgetRecord();
    void showThumbnails();
    void clearThumbnails();
    void applyTexts();
    void render();
    QString text(CompletionReviewText::Entry entry) const;

    CoreApi &m_api;
    ChangeHandler m_changed;
    ConfirmAsker m_confirmAsker;
    QString m_language = QStringLiteral("en");
    QString m_orderId;
    QString m_status;
    // Moves with every change of order or status: answers begun under an
    // older value are dropped.
    quint64 m_epoch = 0;
    std::optional<CompletionRecord> m_record;
    bool m_submitting = false;
    QString m_error;
    bool m_formOpen = false;
    DecisionRequestIds m_requestIds;

    QLabel *m_heading;
    QLabel *m_explanation;
    DisclosureButton *m_screenshotsToggle;
    QWidget *m_screenshots;
    QLabel *m_earlierDispute;
    QLabel *m_errorLine;
    QWidget *m_form;
    QLabel *m_reasonLabel;
    BoundedTextEdit *m_reason;
    QPushButton *m_send;
    QPushButton *m_confirm;
    QPushButton *m_disputeToggle;
};

} // namespace quolm::ui
