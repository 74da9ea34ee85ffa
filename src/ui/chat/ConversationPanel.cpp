#include "ui/chat/ConversationPanel.h"

#include "common/Detached.h"
#include "ui/chat/ChatPolicyNote.h"
#include "ui/chat/ConversationStore.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/chat/MessageTranslations.h"
#include "ui/chat/TranslationTargetSelector.h"
#include "ui/composer/ChatComposer.h"
#include "ui/composer/DraftBinding.h"
#include "ui/composer/DraftStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// A head line: one line, never wrapped.
QLabel *label(const char *name, QWidget *parent) {
    QLabel *label = TextLabel::make(name, nullptr, parent);
    label->setWordWrap(false);
    return label;
}

// The next frame, then the delay: what was shown has been laid out and
// painted before the focus moves.
void afterNextFrame(QWidget *context, int delayMs, std::function<void()> act) {
    QTimer::singleShot(
        0, context, [context, delayMs, act = std::move(act)] { QTimer::singleShot(delayMs, context, act); });
}

} // namespace

ConversationPanel::ConversationPanel(ConversationStore &store, OrderStore &orders, DraftStore &drafts,
                                     DeviceSettings &settings, CurrentLanguage &language, CoreApi &api,
                                     QWidget *parent)
    : QFrame(parent)
    , m_store(store)
    , m_orders(orders)
    , m_language(language)
    , m_translations(new MessageTranslations(api, this))
    , m_model(new MessageListModel(*m_translations, language, this))
    , m_draft(new DraftBinding(drafts, this))
    , m_heading(label("conversationHeading", this))
    , m_channelName(label("conversationChannel", this))
    , m_count(label("conversationCount", this))
    , m_target(new TranslationTargetSelector(settings, language,
                                             TranslationTargetSelector::Description::Hidden, this))
    , m_history(new MessageHistoryView(*m_model, language, this))
    , m_note(TextLabel::make("conversationPolicyNote", nullptr, this))
    , m_composer(new ChatComposer(language, this)) {
    setObjectName(QStringLiteral("conversationPanel"));
    m_note->hide();

    auto *head = new QHBoxLayout;
    head->addWidget(m_heading);
    head->addWidget(m_channelName);
    head->addStretch(1);
    head->addWidget(m_count);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_target);
    layout->addWidget(m_history);
    layout->addWidget(m_note);
    layout->addWidget(m_composer);

    m_translations->setTarget(settings.translationTarget());
    connect(&settings, &DeviceSettings::translationTargetChanged, m_translations,
            &MessageTranslations::setTarget);
    connect(&m_store, &ConversationStore::conversationChanged, this, &ConversationPanel::renderConversation);
    connect(&m_store, &ConversationStore::sendStateChanged, this, &ConversationPanel::renderSendState);
    // A new copy of the order (every poll) or a new language changes only
    // the texts and what the policy allows; the messages follow the store,
    // and the message list follows the language itself.
    const auto renderPolicy = [this] {
        renderTexts();
        renderSendState();
    };
    connect(&m_orders, &OrderStore::changed, this, renderPolicy);
    connect(&m_language, &CurrentLanguage::changed, this, renderPolicy);

    connect(m_draft, &DraftBinding::changed, m_composer, [this] { m_composer->setValue(m_draft->text()); });
    connect(m_composer, &ChatComposer::valueChanged, m_draft, &DraftBinding::setText);
    connect(m_composer, &ChatComposer::sendRequested, this, &ConversationPanel::runDetachedSend);
    renderConversation();
}

ConversationPanel::~ConversationPanel() = default;

void ConversationPanel::renderConversation() {
    const std::optional<QString> key = m_store.conversationKey();
    const QString shownKey = m_store.accountKey() + QLatin1Char('\n') + key.value_or(QString());
    if (shownKey != m_shownKey) {
        // Another conversation or account: the translations of the one left
        // go with it.
        m_shownKey = shownKey;
        m_translations->clear();
    }
    m_translations->setAccountKey(m_store.accountKey());
    m_model->setMessages(m_store.messages());
    renderTexts();
    bindDraft();
    renderSendState();
}

void ConversationPanel::renderTexts() {
    const bool support = m_store.channel() == QLatin1String("support");
    Theme::setStyleProperty(this, "channel", m_store.channel());
    m_heading->setText(m_language.translate(QStringLiteral("orders.messages")));
    m_channelName->setText(m_language.translate(support ? QStringLiteral("orders.contactSupport")
                                                        : QStringLiteral("orders.messageTeam")));
    m_count->setText(m_language.translate(QStringLiteral("orders.messagesCount"),
                                          {{QStringLiteral("count"), m_store.messages().size()}}));
    const ChatPolicyNote::Note note =
        ChatPolicyNote::forChannel(m_store.channel(), m_store.effectivePolicy(), m_language);
    m_note->setText(note.text);
    m_note->setVisible(note.kind != ChatPolicyNote::Kind::None);
    Theme::setStyleProperty(m_note, "kind",
                            note.kind == ChatPolicyNote::Kind::ReadOnly ? QStringLiteral("readOnly")
                                                                        : QStringLiteral("openUntil"));
}

void ConversationPanel::bindDraft() {
    m_draft->setKeys(m_store.accountKey(), m_store.conversationKey().value_or(QString()));
    m_composer->setValue(m_draft->text());
}

void ConversationPanel::renderSendState() {
    const bool writable = m_store.effectivePolicy().writable;
    const bool usable = !m_store.accountKey().isEmpty() && m_store.conversationKey() && writable;
    m_composer->setInputDisabled(!usable);
    m_composer->setSending(m_store.sending());
    m_composer->setErrorText(
        m_store.shownSendFailed() ? m_language.translate(QStringLiteral("chat.sendFailed")) : QString());
}

void ConversationPanel::runDetachedSend() {
    runDetached(m_store.sendOrderMessage());
}

void ConversationPanel::focusComposerAfter(int delayMs) {
    const QPointer<QPlainTextEdit> input(m_composer->input());
    afterNextFrame(this, delayMs, [input] {
        if (input && input->isEnabled())
            input->setFocus(Qt::OtherFocusReason);
    });
}

void ConversationPanel::revealAndFocusAfter(int delayMs) {
    QTimer::singleShot(0, this, [this] {
        QScrollArea *area = nullptr;
        for (QWidget *parent = parentWidget(); parent && !area; parent = parent->parentWidget())
            area = qobject_cast<QScrollArea *>(parent);
        if (!area || !area->widget())
            return;
        QScrollBar *bar = area->verticalScrollBar();
        const int centre = mapTo(area->widget(), QPoint(0, height() / 2)).y();
        const int target =
            std::clamp(centre - area->viewport()->height() / 2, bar->minimum(), bar->maximum());
        auto *scroll = new QPropertyAnimation(bar, "value", this);
        scroll->setDuration(200);
        scroll->setEasingCurve(QEasingCurve::OutCubic);
        scroll->setEndValue(target);
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
    });
    focusComposerAfter(delayMs);
}

} // namespace quolm::ui
