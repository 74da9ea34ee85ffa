/*
 * Puts the pre-sales support chat together and keeps its widgets in step with one PresalesState.
 * User actions go to the state, the draft or the picker; the state's signals come back to the
 * render methods, which read the state afresh and write it into the widgets. Without a
 * conversation the clip button stands in for the picker and asks the state to create one. The
 * account key is fixed at construction, while activity, connection and live events are passed in
 * by the owner.
 */
#include "ui/support/PresalesChat.h"

#include "common/Detached.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/chat/MessageTranslations.h"
#include "ui/chat/OrderMessage.h"
#include "ui/chat/TranslationTargetSelector.h"
#include "ui/composer/ChatComposer.h"
#include "ui/composer/DraftBinding.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/support/AttachmentText.h"
#include "ui/support/PastedFiles.h"
#include "ui/support/PresalesState.h"
#include "ui/support/SupportClient.h"
#include "ui/support/SupportProgressPanel.h"
#include "ui/widgets/Heading.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

constexpr qsizetype composerLimit = 4000;
// Within this distance of its end the history counts as followed.
constexpr int followDistance = 70;

// Serves as the sender text given to the message model and as the fallback when a conversation has
// no support name.
const QString supportName = QStringLiteral("Quolm Support");

// The support messages as the shared message list shows them.
QList<OrderMessage> rowsOf(const QList<SupportMessage> &messages) {
    // One row per message and one label per attachment, both in the original order. openAttachment
    // relies on this when it uses a row and label index on the state's own messages.
    QList<OrderMessage> rows;
    rows.reserve(messages.size());
    for (const SupportMessage &message : messages) {
        OrderMessage row;
        row.id = message.id;
        row.idText = message.id;
        row.senderRole = message.senderRole;
        row.senderDisplayName = message.senderDisplayName;
        row.createdAt = message.createdAt;
        row.message = message.message;
        for (const AttachmentRecord &attachment : message.attachments)
            row.attachmentLabels.append(AttachmentList::buttonText(attachment));
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

// Several members are built from earlier ones: the state from m_accountKey, the model from
// m_translations, the history from m_model, and the error text and retry button from m_error. C++
// initialises members in the order of their declaration, so the class must declare them in that
// order.
PresalesChat::PresalesChat(SupportClient &client, DraftStore &drafts, DeviceSettings &settings,
                           CurrentLanguage &language, QString accountKey, QWidget *parent)
    : QFrame(parent)
    , m_client(client)
    , m_language(language)
    , m_accountKey(std::move(accountKey))
    , m_state(new PresalesState(client, drafts, m_accountKey, this))
    , m_translations(new MessageTranslations(client.api(), this))
    , m_model(new MessageListModel(*m_translations, language, this))
    , m_draft(new DraftBinding(drafts, this))
    , m_title(TextLabel::make("presalesTitle", "cardTitle", this))
    , m_handler(TextLabel::make("presalesHandler", "muted", this))
    , m_status(TextLabel::make("presalesStatus", "statusBadge", this))
    , m_target(new TranslationTargetSelector(settings, language,
                                             TranslationTargetSelector::Description::Hidden, this))
    , m_offline(TextLabel::make("presalesOffline", "status", this))
    , m_error(new QFrame(this))
    , m_errorText(TextLabel::make("presalesErrorText", nullptr, m_error))
    , m_retry(new QPushButton(m_error))
    , m_progress(new SupportProgressPanel(client.api(), language, this))
    , m_history(new MessageHistoryView(*m_model, language, this))
    , m_historyFiles(new AttachmentList(client.api(), this))
    , m_picker(new AttachmentPicker(client.api(), this))
    , m_clip(new QPushButton(AttachmentText::clip().trimmed(), this))
    , m_composer(new ChatComposer(language, this)) {
    setObjectName(QStringLiteral("presalesChat"));
    // The document-wide paste rule of the website names this class.
    setProperty("class", QStringLiteral("presales-card"));
    Heading::mark(m_title);
    LiveRegion::mark(m_offline, LiveRegion::Kind::Status);
    LiveRegion::mark(m_errorText, LiveRegion::Kind::Alert);
    m_error->setObjectName(QStringLiteral("presalesError"));
    m_retry->setObjectName(QStringLiteral("presalesRetry"));
    m_retry->setProperty("variant", QStringLiteral("secondary"));
    m_clip->setObjectName(QStringLiteral("presalesClip"));
    m_clip->setProperty("variant", QStringLiteral("secondary"));
    m_clip->setCursor(Qt::PointingHandCursor);
    m_history->setObjectName(QStringLiteral("presalesHistory"));
    m_model->setSenderTexts(QStringLiteral("presales.you"), supportName);
    m_composer->setObjectName(QStringLiteral("presalesComposer"));
    m_composer->setMaximumLength(composerLimit);
    // Offers pasted content to takePaste first, so that files go to the picker.
    m_composer->setMimeTaker([this](const QMimeData *source) { return takePaste(source); });

    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_handler);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    head->addLayout(titles, 1);
    head->addWidget(m_status, 0, Qt::AlignTop);

    auto *errorRow = new QHBoxLayout(m_error);
    errorRow->setContentsMargins(12, 8, 12, 8);
    errorRow->setSpacing(12);
    errorRow->addWidget(m_errorText, 1);
    errorRow->addWidget(m_retry, 0, Qt::AlignVCenter);

    auto *clipRow = new QHBoxLayout;
    clipRow->setContentsMargins(0, 0, 0, 0);
    clipRow->addWidget(m_clip);
    clipRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(head);
    layout->addWidget(m_target);
    layout->addWidget(m_offline);
    layout->addWidget(m_error);
    layout->addWidget(m_progress);
    layout->addWidget(m_history);
    layout->addWidget(m_historyFiles);
    layout->addWidget(m_picker);
    layout->addLayout(clipRow);
    layout->addWidget(m_composer);

    // The selector writes the chosen target into the settings, so the current value is read once
    // here and later changes arrive by the signal.
    m_translations->setAccountKey(m_accountKey);
    m_translations->setTarget(settings.translationTarget());
    connect(&settings, &DeviceSettings::translationTargetChanged, m_translations,
            &MessageTranslations::setTarget);
    // An empty account key means nobody is signed in, which the panel is told as no key at all.
    m_progress->setAccountKey(m_accountKey.isEmpty() ? std::nullopt : std::optional<QString>(m_accountKey));

    connect(m_state, &PresalesState::conversationChanged, this, &PresalesChat::renderConversation);
    connect(m_state, &PresalesState::messagesChanged, this, &PresalesChat::renderMessages);
    connect(m_state, &PresalesState::flagsChanged, this, &PresalesChat::renderFlags);
    connect(m_state, &PresalesState::errorChanged, this, &PresalesChat::renderError);
    connect(m_state, &PresalesState::unreadChanged, this, &PresalesChat::unreadChanged);
    // The pending files live in the state and in the picker, and these two connections keep them
    // equal. The circle ends in setPending, which emits nothing.
    connect(m_state, &PresalesState::pendingAttachmentsChanged, m_picker,
            [this] { m_picker->setPending(m_state->pendingAttachments()); });
    connect(m_picker, &AttachmentPicker::pendingChanged, m_state,
            [this](const AttachmentRecords &pending) { m_state->setPendingAttachments(pending); });
    connect(m_retry, &QPushButton::clicked, m_state, &PresalesState::retry);
    // The result is not awaited here: once the state holds a conversation, conversationChanged
    // leads to renderConversation, which hides this button and shows the picker.
    connect(m_clip, &QPushButton::clicked, m_state, [this] { runDetached(m_state->createConversation()); });

    // Draft and composer feed each other: a draft changed elsewhere replaces the text, and typing
    // is stored in the draft.
    connect(m_draft, &DraftBinding::changed, m_composer, [this] { m_composer->setValue(m_draft->text()); });
    connect(m_composer, &ChatComposer::valueChanged, m_draft, &DraftBinding::setText);
    connect(m_composer, &ChatComposer::sendRequested, m_state, [this] { runDetached(m_state->send()); });

    connect(m_history->verticalScrollBar(), &QScrollBar::valueChanged, this, &PresalesChat::onScrolled);
    connect(m_history, &MessageHistoryView::attachmentActivated, this, &PresalesChat::openAttachment);
    // The counterpart of openAttachment, which disables the history's attachments before a fetch
    // begins.
    connect(m_historyFiles, &AttachmentList::openFinished, m_history,
            [this] { m_history->setAttachmentsEnabled(true); });
    connect(&m_language, &CurrentLanguage::changed, this, &PresalesChat::retranslate);

    // The signals report later changes only, so the first state is rendered by hand. The texts
    // come first; renderConversation then sets the draft keys and the picker's conversation, which
    // retranslate leaves alone.
    retranslate();
    renderConversation();
    renderFlags();
    renderError();
}

PresalesChat::~PresalesChat() = default;

void PresalesChat::setActive(bool active) {
    m_state->setActive(active);
    m_progress->setActive(active);
    // renderMessages does not scroll while the chat is inactive, so messages that came in
    // meanwhile are caught up with here, unless the customer had scrolled up.
    if (active && m_state->followBottom())
        m_history->scrollToBottom();
}

void PresalesChat::setWindowActive(bool active) {
    m_state->setWindowActive(active);
}

void PresalesChat::setOffline(bool offline) {
    m_state->setOffline(offline);
}

void PresalesChat::liveEvent(const QJsonObject &event) {
    // Going through a variant accepts the id as a number or as text: 42 and "42" both give "42",
    // and a missing id gives an empty string.
    m_progress->setLatestLiveEventId(event.value(QLatin1String("id")).toVariant().toString());
    m_state->liveEvent(event.value(QLatin1String("type")).toString());
}

void PresalesChat::setSaver(AttachmentList::Saver saver) {
    // The first list gets a copy and the last one the moved original; the other way round, the
    // history's list would receive an emptied function.
    m_historyFiles->setSaver(saver);
    m_picker->pendingList()->setSaver(std::move(saver));
}

void PresalesChat::setFileChooser(AttachmentPicker::FileChooser chooser) {
    m_picker->setFileChooser(std::move(chooser));
}

// Sets the fixed texts anew, then runs the render methods whose output also contains translated
// text. The message history is given a key here, not a finished text.
void PresalesChat::retranslate() {
    const QString code = m_language.code();
    m_title->setText(m_language.translate(QStringLiteral("presales.title")));
    m_offline->setText(m_language.translate(QStringLiteral("presales.offline")));
    m_retry->setText(m_language.translate(QStringLiteral("presales.retry")));
    m_composer->setPlaceholder(m_language.translate(QStringLiteral("presales.placeholder")));
    const QString clipName = AttachmentText::text(code, AttachmentText::Entry::ChooseFiles);
    m_clip->setAccessibleName(clipName);
    m_clip->setToolTip(clipName);
    m_picker->setLanguage(code);
    m_historyFiles->setLanguage(code);
    m_history->setNameKey(QStringLiteral("presales.history"));
    renderHead();
    renderFlags();
    renderError();
}

void PresalesChat::renderHead() {
    const std::optional<SupportConversation> &conversation = m_state->conversation();
    // Any other status, and having no conversation yet, shows as waiting.
    const bool handling = conversation && conversation->status == QLatin1String("handling");
    if (handling) {
        // A name of blanks only counts as missing, so "  " shows the general support name after
        // the "served by" text.
        const QString name = conversation->assignedSupportDisplayName.trimmed();
        m_handler->setText(m_language.translate(QStringLiteral("presales.servedBy")) + QLatin1Char(' ') +
                           (name.isEmpty() ? supportName : name));
    } else {
        m_handler->setText(m_language.translate(QStringLiteral("presales.description")));
    }
    m_status->setText(m_language.translate(handling ? QStringLiteral("presales.handling")
                                                    : QStringLiteral("presales.waiting")));
    Theme::setStyleProperty(m_status, "statusClass",
                            handling ? QStringLiteral("presales-handling")
                                     : QStringLiteral("presales-waiting"));
}

void PresalesChat::renderConversation() {
    const std::optional<SupportConversation> &conversation = m_state->conversation();
    // The keys must be set before the text is read, because they decide whose draft m_draft
    // answers with; otherwise the composer would show the previous conversation's draft.
    m_draft->setKeys(m_accountKey, m_state->conversationKey());
    m_composer->setValue(m_draft->text());
    // Without a conversation the id is empty, and the picker then starts no batch.
    m_picker->setConversationId(conversation ? conversation->id : QString());
    m_picker->setVisible(conversation.has_value());
    m_clip->setVisible(!conversation);
    renderHead();
    renderMessages();
    renderFlags();
}

void PresalesChat::renderMessages() {
    // The whole list is replaced. The view moves to the end only if the customer was following it
    // there, so reading older messages is not interrupted.
    m_model->setMessages(rowsOf(m_state->messages()));
    if (m_state->active() && m_state->followBottom())
        m_history->scrollToBottom();
}

void PresalesChat::renderFlags() {
    const bool noAccount = m_accountKey.isEmpty();
    const bool sending = m_state->sending();
    const bool offline = m_state->offline();
    m_offline->setVisible(offline);
    // A message being sent takes the pending files with it, so the picker must not change them
    // meanwhile.
    m_picker->setUploadsDisabled(sending || offline);
    m_clip->setEnabled(!noAccount && !sending);
    // Being offline blocks sending but not typing, so a message can be prepared until the
    // connection is back. Input itself is closed only without an account or during the first load.
    m_composer->setInputDisabled(noAccount || m_state->initialLoading());
    m_composer->setSendDisabled(offline);
    m_composer->setSending(sending);
    m_composer->setErrorText(m_state->sendFailed() ? m_language.translate(QStringLiteral("chat.sendFailed"))
                                                   : QString());
    // An empty history reads as loading until the first load is over, so that it is not mistaken
    // for a conversation without messages.
    m_history->setEmptyTextKey(m_state->initialLoading() ? QStringLiteral("presales.loading")
                                                         : QStringLiteral("presales.empty"));
}

// The state keeps a translation key, not a text, which lets retranslate show the same error in the
// new language. The label is filled and shown before it is announced; a language change with an
// error still up announces it again.
void PresalesChat::renderError() {
    const QString &key = m_state->errorKey();
    m_errorText->setText(key.isEmpty() ? QString() : m_language.translate(key));
    m_error->setVisible(!key.isEmpty());
    if (!key.isEmpty())
        LiveRegion::announce(m_errorText);
}

void PresalesChat::onScrolled() {
    const QScrollBar *bar = m_history->verticalScrollBar();
    // With a maximum of 1000, a value of 940 is 60 away and still follows, while 930 is exactly 70
    // away and does not. A history too short to scroll has a distance of 0 and follows.
    m_state->setFollowBottom(bar->maximum() - bar->value() < followDistance);
}

void PresalesChat::openAttachment(int row, int which) {
    const QList<SupportMessage> &messages = m_state->messages();
    // The indices come from the view, so they are checked against the state's current messages
    // before they are used.
    if (row < 0 || row >= messages.size() || which < 0 || which >= messages.at(row).attachments.size())
        return;
    // Only one attachment is fetched at a time. This is tested before the history is disabled, so
    // a second click changes nothing.
    if (m_historyFiles->fetching())
        return;
    // Disabled before open is called: openFinished enables the attachments again, and if it came
    // during open, the reverse order would leave them disabled for good.
    m_history->setAttachmentsEnabled(false);
    m_historyFiles->open(messages.at(row).attachments.at(which));
}

// Answers whether the content was taken as files. True means it was handed to the picker, even if
// the picker then refuses the batch, for example for too many files.
bool PresalesChat::takePaste(const QMimeData *source) {
    // Only while the customer sees this chat and its picker takes files.
    if (!m_state->active() || !m_state->conversation() || m_picker->uploadsDisabled())
        return false;
    std::optional<PastedFiles> files = PastedFiles::from(source);
    if (!files)
        return false;
    // PastedFiles::from answers only with paths or with a valid image, so without paths the image
    // is there to upload.
    if (!files->paths.isEmpty())
        m_picker->uploadFiles(std::move(files->paths));
    else
        m_picker->uploadImage(std::move(files->image));
    return true;
}

} // namespace quolm::ui
