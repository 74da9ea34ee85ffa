#pragma once

#include "async/AbortController.h"
#include "ui/support/AttachmentPreview.h"
#include "ui/support/AttachmentRecord.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quolm::ui {

class CoreApi;

// The attachments of a message, one button each ("📎 name · 12 KB"). A
// button fetches its file: an image opens in a full-window preview, any
// other file goes to the saver, and a status line says where it went. While
// one file is fetched, every button waits. Failures, a file that could not
// be saved among them, show as an alert under the list.
class AttachmentList final : public QWidget {
    Q_OBJECT
public:
    // Keeps the bytes of a fetched file under that name and answers the path
    // it was saved to, or nothing when nothing was saved.
    using Saver = std::function<std::optional<QString>(const QString &name, const QByteArray &bytes)>;

    explicit AttachmentList(CoreApi &api, QWidget *parent = nullptr);
    ~AttachmentList() override;

    void setAttachments(const AttachmentRecords &attachments);
    const AttachmentRecords &attachments() const { return m_attachments; }
    void setLanguage(const QString &code);
    void setSaver(Saver saver) { m_saver = std::move(saver); }

    // Saves safely into that folder (AttachmentSaver); a failure saves
    // nothing. The default saves into the user's download folder.
    static Saver savingInto(const QString &folder);

    // "📎 name · ⌈size ÷ 1024⌉ KB".
    static QString buttonText(const AttachmentRecord &attachment);

    QList<QPushButton *> buttons() const { return m_buttons; }
    bool fetching() const { return m_fetching; }
    const QString &errorText() const { return m_error; }
    const QString &statusText() const { return m_status; }
    // The open preview, if any.
    AttachmentPreview *preview() const { return m_preview; }

    // What a click on the attachment's button does.
    void open(const AttachmentRecord &attachment);

Q_SIGNALS:
    // A fetch ended: shown, saved, or failed.
    void openFinished();

private:
    QCoro::Task<> fetch(AttachmentRecord attachment);
    void showFetched(const AttachmentRecord &attachment, const QByteArray &bytes);
    void setFetching(bool fetching);
    void setError(const QString &text);
    void setStatus(const QString &text);

    CoreApi &m_api;
    AttachmentRecords m_attachments;
    QString m_language = QStringLiteral("en");
    Saver m_saver;
    bool m_fetching = false;
    QString m_error;
    QString m_status;
    AbortController m_lifetime;
    QPointer<AttachmentPreview> m_preview;

    QVBoxLayout *m_buttonColumn;
    QList<QPushButton *> m_buttons;
    QLabel *m_statusLine;
    QLabel *m_alert;
};

} // namespace quolm::ui
