#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace quolm::ui {

class ChatComposer;
class ConversationStore;
class CurrentLanguage;
class CoreApi;
class DeviceSettings;
class DraftBinding;
class DraftStore;
class LiveRegion;
class MessageHistoryView;
class MessageListModel;
class MessageTranslations;
class OrderStore;
class TranslationTargetSelector;

// The shown conversation of the selected order: its head, the translation
// target, the messages, the team chat's policy note and the composer bound
// to the conversation's draft. It follows the store; sending goes through
// it. Made for each view that shows it.
class ConversationPanel final : public QFrame {
    Q_OBJECT
public:
    ConversationPanel(ConversationStore &store, OrderStore &orders, DraftStore &drafts,
                      DeviceSettings &settings, CurrentLanguage &language, CoreApi &api,
                      QWidget *parent = nullptr);
    ~ConversationPanel() override;

    ChatComposer &composer() const { return *m_composer; }
    MessageHistoryView &history() const { return *m_history; }
    MessageListModel &model() const { return *m_model; }
    MessageTranslations &translations() const { return *m_translations; }
    QLabel *policyNote() const { return m_note; }

    // After the next frame and `delay`, the composer takes the focus; the
    // page does not scroll for it.
    void focusComposerAfter(int delayMs);
    // Scrolls the page that holds the panel smoothly until the panel is in
    // its middle, then focuses the composer after `delayMs`.
    void revealAndFocusAfter(int delayMs);

private:
    void renderConversation();
    void renderSendState();
    void renderTexts();
    void bindDraft();
    void runDetachedSend();

    ConversationStore &m_store;
    OrderStore &m_orders;
    CurrentLanguage &m_language;
    MessageTranslations *m_translations;
    MessageListModel *m_model;
    DraftBinding *m_draft;
    QLabel *m_heading;
    QLabel *m_channelName;
    QLabel *m_count;
    TranslationTargetSelector *m_target;
    MessageHistoryView *m_history;
    QLabel *m_note;
    ChatComposer *m_composer;
    // The conversation the translations belong to: leaving it drops them.
    QString m_shownKey;
};

} // namespace quolm::ui
