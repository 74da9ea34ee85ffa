/*
 * Runs the customer's decision on a finished order: setOrder() starts load(), the loaded record
 * makes the panel appear, and confirmCompletion() or sendDispute() passes the decision to
 * submit(). The handlers change member state and then call render(), which brings the widgets in
 * line with it. Both coroutines remember the epoch they began under and, after each wait, check
 * first that the panel still exists and then that the epoch still matches, because setOrder() may
 * run at any wait. While m_submitting is set, no second decision starts.
 */
#include "ui/orders/CompletionReview.h"

#include "common/Detached.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/EvidenceThumbnail.h"
#include "ui/orders/WrapLayout.h"
#include "ui/widgets/BoundedTextEdit.h"
#include "ui/widgets/Card.h"
#include "ui/widgets/DisclosureButton.h"
#include "ui/widgets/TextLabel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

using Entry = CompletionReviewText::Entry;

QString orderPath(const QString &orderId) {
    // One path segment whatever the id holds.
    return QStringLiteral("/api/v1/worker/orders/") + HttpClient::encodeComponent(orderId);
}

// submit() takes an answer as success only if its body passes here: an empty body or a JSON array
// counts as a failure even with a good status.
bool isJsonObject(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

QPushButton *button(const char *name, QWidget *parent) {
    auto *made = new QPushButton(parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace

CompletionReview::CompletionReview(CoreApi &api, ChangeHandler changed, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_changed(std::move(changed)) {
    setObjectName(QStringLiteral("completionReview"));
    m_confirmAsker = [](QWidget *asking, const QString &question) {
        return QMessageBox::question(asking, QStringLiteral("Quolm Raruri"), question) == QMessageBox::Yes;
    };

    auto *card = new Card(this);
    card->setObjectName(QStringLiteral("completionReviewCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    QVBoxLayout *body = card->body();

    m_heading = TextLabel::make("completionReviewHeading", "title", card);
    m_explanation = TextLabel::make("completionReviewExplanation", "muted", card);

    m_screenshotsToggle = new DisclosureButton(card);
    m_screenshotsToggle->setObjectName(QStringLiteral("completionReviewScreenshotsToggle"));
    m_screenshots = new QWidget(card);
    m_screenshots->setObjectName(QStringLiteral("completionReviewScreenshots"));
    m_screenshots->setAccessibleName(CompletionReviewText::screenshotName());
    // thumbnails(), showThumbnails() and clearThumbnails() reach this layout through
    // m_screenshots->layout(), so it has to be in place before any of them runs.
    new WrapLayout(m_screenshots);
    m_screenshots->setVisible(false);
    // Thumbnails are made on the first opening, not when the record arrives, and before the strip
    // is shown.
    connect(m_screenshotsToggle, &QAbstractButton::toggled, this, [this](bool open) {
        if (open)
            showThumbnails();
        m_screenshots->setVisible(open);
    });

    m_earlierDispute = TextLabel::make("completionReviewEarlierDispute", "status", card);
    m_errorLine = TextLabel::make("completionReviewError", "alert", card);

    m_form = new QWidget(card);
    m_form->setObjectName(QStringLiteral("completionReviewDisputeForm"));
    m_reasonLabel = TextLabel::make("completionReviewReasonLabel", "fieldLabel", m_form);
    m_reason = new BoundedTextEdit(maxReasonLength, m_form);
    m_reason->setObjectName(QStringLiteral("completionReviewReason"));
    m_reasonLabel->setBuddy(m_reason);
    m_send = button("completionReviewSend", m_form);
    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(m_reasonLabel);
    formLayout->addWidget(m_reason);
    formLayout->addWidget(m_send, 0, Qt::AlignLeft);

    m_confirm = button("completionReviewConfirm", card);
    m_confirm->setProperty("variant", QStringLiteral("primary"));
    m_disputeToggle = button("completionReviewDisputeToggle", card);
    // Pressed while the form is open.
    m_disputeToggle->setCheckable(true);
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_confirm);
    actions->addWidget(m_disputeToggle);
    actions->addStretch(1);

    body->addWidget(m_heading);
    body->addWidget(m_explanation);
    body->addWidget(m_screenshotsToggle, 0, Qt::AlignLeft);
    body->addWidget(m_screenshots);
    body->addWidget(m_earlierDispute);
    body->addWidget(m_errorLine);
    body->addWidget(m_form);
    body->addLayout(actions);

    // Each edit renders, so Send follows whether the text is blank. Connected only now because
    // render() touches widgets created throughout this constructor.
    connect(m_reason, &QPlainTextEdit::textChanged, this, &CompletionReview::render);
    connect(m_send, &QPushButton::clicked, this, &CompletionReview::sendDispute);
    connect(m_confirm, &QPushButton::clicked, this, &CompletionReview::confirmCompletion);
    connect(m_disputeToggle, &QPushButton::clicked, this, &CompletionReview::toggleDisputeForm);

    // Hidden by its own choice, so showing the detail around it does not
    // show it before a record is here.
    setVisible(false);
    applyTexts();
    render();
}

CompletionReview::~CompletionReview() = default;

// A new status for the same order keeps the typed reason, the open form and the request ids, but
// still drops the record and makes answers on their way stale.
void CompletionReview::setOrder(const QString &orderId, const QString &status) {
    if (orderId == m_orderId && status == m_status)
        return;
    if (orderId != m_orderId) {
        // Another order: nothing typed or tried for the previous one carries
        // over, not even the request ids of its decisions.
        m_requestIds.clear();
        // Emits textChanged when there was text, so render() runs here with the old order still
        // set; the call further down settles the final state.
        m_reason->clear();
        m_formOpen = false;
        m_error.clear();
        m_screenshotsToggle->setChecked(false);
    }
    m_orderId = orderId;
    m_status = status;
    // Raised before load() receives it. Going from order A to B and back to A gives epochs 1, 2
    // and 3, so a late answer to the first request for A carries 1 and is dropped, although the
    // order id matches again.
    ++m_epoch;
    forgetRecord();
    render();
    if (status == awaitingConfirmation && !orderId.isEmpty())
        runDetached(load(orderId, m_epoch));
}

void CompletionReview::setLanguage(const QString &code) {
    if (code == m_language)
        return;
    m_language = code;
    applyTexts();
    render();
}

QString CompletionReview::reason() const {
    return m_reason->toPlainText();
}

// The layout itself is the record of what is shown; no separate list has to be kept in step.
QList<EvidenceThumbnail *> CompletionReview::thumbnails() const {
    QList<EvidenceThumbnail *> shown;
    const QLayout *row = m_screenshots->layout();
    for (int i = 0; i < row->count(); ++i) {
        if (auto *thumbnail = qobject_cast<EvidenceThumbnail *>(row->itemAt(i)->widget()))
            shown.append(thumbnail);
    }
    return shown;
}

void CompletionReview::confirmCompletion() {
    if (m_submitting || !m_record)
        return;
    const QPointer<CompletionReview> self(this);
    const quint64 epoch = m_epoch;
    // A copy on the stack, so the callable outlives the panel if that is destroyed while the
    // question is open. An empty asker counts as a refusal.
    const ConfirmAsker ask = m_confirmAsker;
    const bool accepted = ask && ask(this, text(Entry::ConfirmQuestion));
    // The question runs its own event loop: the panel may be gone, or the
    // order moved on, before it was answered.
    if (!accepted || !self || epoch != m_epoch || m_submitting || !m_record)
        return;
    runDetached(submit(DecisionRequestIds::confirm, QString()));
}

void CompletionReview::toggleDisputeForm() {
    if (m_submitting)
        return;
    m_formOpen = !m_formOpen;
    render();
    // Comes after render(), which has to make the form visible before it can take the focus.
    if (m_formOpen)
        m_reason->setFocus();
}

void CompletionReview::sendDispute() {
    const QString typed = reason();
    // Trimming only tests for a blank reason. The text is sent as typed, surrounding spaces
    // included.
    if (m_submitting || !m_record || !m_formOpen || typed.trimmed().isEmpty())
        return;
    runDetached(submit(DecisionRequestIds::dispute, typed));
}

// The id is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<> CompletionReview::load(QString orderId, quint64 epoch) {
    const QPointer<CompletionReview> self(this);
    std::optional<CompletionRecord> record;
    try {
        auto request = m_api.authorizedRequest(orderPath(orderId));
        const HttpResponse response = co_await std::move(request);
        if (response.ok())
            record = CompletionRecord::fromJson(response.body);
    } catch (...) {
        // Nothing shows; the next change of order or status tries again.
    }
    // Must come before any member is read: the panel may have been destroyed during the wait.
    if (!self)
        co_return;
    if (epoch != m_epoch || !record) {
        Q_EMIT loadFinished(false);
        co_return;
    }
    m_record = std::move(record);
    // The toggle can already be open, since a change of status alone does not close it. No toggled
    // signal would then come to fill the strip.
    if (m_screenshotsToggle->isChecked())
        showThumbnails();
    render();
    Q_EMIT recordChanged();
    Q_EMIT loadFinished(true);
}

QCoro::Task<> CompletionReview::submit(QString decision, QString reason) {
    const QPointer<CompletionReview> self(this);
    const QString orderId = m_orderId;
    const quint64 epoch = m_epoch;
    const QString requestId = m_requestIds.idFor(decision, reason);
    // Set before the first wait, so a second click finds it and returns. It stays set through the
    // reload after a successful decision.
    m_submitting = true;
    m_error.clear();
    render();

    QJsonObject payload;
    payload.insert(QStringLiteral("decision"), decision);
    if (decision == DecisionRequestIds::dispute)
        payload.insert(QStringLiteral("reason"), reason);
    payload.insert(QStringLiteral("clientRequestId"), requestId);
    bool sent = false;
    try {
        auto request = m_api.authorizedRequest(orderPath(orderId) + QStringLiteral("/customer-decision"),
                                               RequestOptions::postJson(payload));
        const HttpResponse response = co_await std::move(request);
        sent = response.ok() && isJsonObject(response.body);
    } catch (...) {
        sent = false;
    }
    if (!self)
        co_return;

    if (!sent) {
        m_submitting = false;
        // The typed reason stays in the form for the retry.
        if (epoch == m_epoch)
            m_error = text(Entry::SubmitFailed);
        render();
        // The error is empty if the epoch moved during the wait, so a failure for the previous
        // state is not announced. The alert follows render(), when the line already holds its
        // text.
        if (!m_error.isEmpty()) {
            QAccessibleEvent alert(m_errorLine, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        Q_EMIT submitFinished(false);
        co_return;
    }

    // Only a success gives up the id, so a retry after a failure finds the same one. After a
    // change of order, setOrder() has already cleared the ids, and those held now belong to the
    // new order.
    if (epoch == m_epoch)
        m_requestIds.forget(decision, reason);
    // A copy in this frame: the reload may outlive the panel.
    const ChangeHandler changed = m_changed;
    if (changed) {
        try {
            auto reload = changed();
            co_await std::move(reload);
        } catch (...) {
            // The decision went through; a failed reload only leaves the list
            // as it was.
        }
    }
    // The reload was a second wait, so the earlier check no longer holds.
    if (!self)
        co_return;
    // The reload may have moved the order on already, which forgot the record.
    if (epoch == m_epoch && m_record) {
        // A confirmation drops the record, which hides the panel even if the reload failed and the
        // status is unchanged. A dispute keeps it, and the reason just sent shows as the earlier
        // dispute.
        if (decision == DecisionRequestIds::confirm) {
            forgetRecord();
            Q_EMIT recordChanged();
        } else {
            m_record->disputeReason = reason;
        }
        m_formOpen = false;
    }
    // Lowered whatever the epoch: setOrder() leaves the flag alone, so the buttons would otherwise
    // stay disabled after a change of order during the wait.
    m_submitting = false;
    render();
    Q_EMIT submitFinished(true);
}

// Both go together: showThumbnails() takes a filled strip as done, so leftovers would keep the
// next record's screenshots from appearing.
void CompletionReview::forgetRecord() {
    m_record.reset();
    clearThumbnails();
}

void CompletionReview::showThumbnails() {
    if (!m_record || !thumbnails().isEmpty())
        return;
    QLayout *row = m_screenshots->layout();
    for (const QString &evidenceId : m_record->evidenceIds)
        row->addWidget(new EvidenceThumbnail(m_api, evidenceId, m_screenshots));
}

void CompletionReview::clearThumbnails() {
    QLayout *row = m_screenshots->layout();
    // The layout hands over the item but the widget belongs to m_screenshots, so each is deleted
    // on its own, the widget first because it is reached through the item.
    while (QLayoutItem *item = row->takeAt(0)) {
        // Deleting a thumbnail ends its fetch and drops its image.
        delete item->widget();
        delete item;
    }
}

// Callers follow this with render(), which writes the error and earlier-dispute lines in the new
// language.
void CompletionReview::applyTexts() {
    m_heading->setText(text(Entry::Heading));
    m_explanation->setText(text(Entry::Explanation));
    m_screenshotsToggle->setText(text(Entry::ScreenshotsToggle));
    m_screenshotsToggle->setAccessibleName(m_screenshotsToggle->text());
    m_reasonLabel->setText(text(Entry::DisputeLabel));
    m_reason->setAccessibleName(m_reasonLabel->text());
    m_send->setText(text(Entry::DisputeSend));
    m_send->setAccessibleName(m_send->text());
    m_confirm->setText(text(Entry::Confirm));
    m_confirm->setAccessibleName(m_confirm->text());
    m_disputeToggle->setText(text(Entry::DisputeToggle));
    m_disputeToggle->setAccessibleName(m_disputeToggle->text());
    m_heading->setAccessibleName(m_heading->text());
    m_explanation->setAccessibleName(m_explanation->text());
    // A failure shown now speaks the new language too.
    if (!m_error.isEmpty())
        m_error = text(Entry::SubmitFailed);
}

void CompletionReview::render() {
    const bool shown = m_record.has_value() && m_status == awaitingConfirmation;
    if (m_record && m_record->disputeReason) {
        m_earlierDispute->setText(text(Entry::EarlierDisputePrefix) + *m_record->disputeReason);
        m_earlierDispute->setAccessibleName(m_earlierDispute->text());
    }
    m_earlierDispute->setVisible(m_record && m_record->disputeReason);
    m_errorLine->setText(m_error);
    m_errorLine->setAccessibleName(m_error);
    m_errorLine->setVisible(!m_error.isEmpty());
    m_form->setVisible(m_formOpen);
    m_send->setEnabled(!m_submitting && !reason().trimmed().isEmpty());
    m_confirm->setEnabled(!m_submitting);
    m_disputeToggle->setEnabled(!m_submitting);
    // Emits toggled but not clicked, so it does not lead back into toggleDisputeForm().
    m_disputeToggle->setChecked(m_formOpen);
    // isHidden() reflects the panel's own flag, whereas isVisible() would also be false under a
    // hidden parent. Equal values mean a mismatch: hidden but wanted, or not hidden and unwanted.
    if (isHidden() == shown)
        setVisible(shown);
}

QString CompletionReview::text(Entry entry) const {
    return CompletionReviewText::text(m_language, entry);
}

} // namespace quolm::ui
