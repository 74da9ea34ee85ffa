#pragma once

#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentPicker.h"

#include <QFrame>
#include <QJsonObject>
#include <QString>

class QLabel;
class QMimeData;
class QPushButton;

namespace quolm::ui {

class ChatComposer;
class CurrentLanguage;
class DeviceSettings;
class DraftBinding;
class DraftStore;
class MessageHistoryView;
class MessageListModel;
class MessageTranslations;
class PresalesState;
class SupportClient;
class SupportProgressPanel;
class TranslationTargetSelector;

// The pre-sales consultation of one account: its head with who handles it,
// the offline note and the error alert, the support progress panel, the
// history (one painted list, attachments as chips in the bubbles), the files
// for the next message and the composer bound to the draft. A new account
// gets a new panel.
//
// Files pasted into its composer while it shows become attachments; no
// other composer takes pasted files.
class PresalesChat final : public QFrame {
    Q_OBJECT
public:
    PresalesChat(SupportClient &client, DraftStore &drafts, DeviceSettings &settings,
                 CurrentLanguage &language, QString accountKey, QWidget *parent = nullptr);
    ~PresalesChat() override;

    PresalesState &state() const { return *m_state; }

    // The support view shows with the pre-sales tab selected.
    void setActive(bool active);
    void setWindowActive(bool active);
    void setOffline(bool offline);
    // A new live event of the account's channel.
    void liveEvent(const QJsonObject &event);
    // Where fetched files that are not images go.
    void setSaver(AttachmentList::Saver saver);
    void setFileChooser(AttachmentPicker::FileChooser chooser);

    ChatComposer &composer() const { return *m_composer; }
    MessageHistoryView &history() const { return *m_history; }
    MessageListModel &model() const { return *m_model; }
    AttachmentPicker &picker() const { return *m_picker; }
    // Opens the files of the history's messages; its lines say where a file
    // went or that it failed.
    AttachmentList &historyFiles() const { return *m_historyFiles; }
    SupportProgressPanel &progress() const { return *m_progress; }
    QPushButton *clipButton() const { return m_clip; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *errorLabel() const { return m_errorText; }
    QLabel *offlineLabel() const { return m_offline; }
    QLabel *handlerLabel() const { return m_handler; }
    QLabel *statusBadge() const { return m_status; }

Q_SIGNALS:
    // The sum of the pre-sales conversations' unread messages.
    void unreadChanged(int count);

private:
    void renderHead();
    void renderConversation();
    void renderMessages();
    void renderFlags();
    void renderError();
    void retranslate();
    void onScrolled();
    void openAttachment(int row, int which);
    bool takePaste(const QMimeData *source);

    SupportClient &m_client;
    CurrentLanguage &m_language;
    const QString m_accountKey;
    PresalesState *m_state;
    MessageTranslations *m_translations;
    MessageListModel *m_model;
    DraftBinding *m_draft;

    QLabel *m_title;
    QLabel *m_handler;
    QLabel *m_status;
    TranslationTargetSelector *m_target;
    QLabel *m_offline;
    QFrame *m_error;
    QLabel *m_errorText;
    QPushButton *m_retry;
    SupportProgressPanel *m_progress;
    MessageHistoryView *m_history;
    AttachmentList *m_historyFiles;
    AttachmentPicker *m_picker;
    QPushButton *m_clip;
    ChatComposer *m_composer;
};

} // namespace quolm::ui
