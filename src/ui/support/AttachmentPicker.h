#pragma once

#include "async/AbortController.h"
#include "ui/support/AttachmentRecord.h"

#include <QCoroTask>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quolm::ui {

class AttachmentList;
class CoreApi;

// Uploads the customer's files for the next pre-sales message and keeps the
// ones uploaded as the pending list, which the owner sends with the message.
// A batch is refused as a whole when it would bring the pending files past
// five; otherwise its files go one after the other, and the first that is too
// large, unreadable or refused stops the rest, the ones before it staying
// pending. The failure shows as an alert under the picker.
class AttachmentPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype maxFiles = 5;
    static constexpr qint64 maxFileBytes = 5 * 1024 * 1024;
    // What a pasted image is called on the server.
    static inline const QString pastedImageName = QStringLiteral("image.png");

    // Answers the paths the customer chose, none when the choice was
    // cancelled. The default is a native multi-file dialog of the accepted
    // types; tests answer paths of their own.
    using FileChooser = std::function<QStringList(QWidget *parent, const QString &title)>;

    explicit AttachmentPicker(CoreApi &api, QWidget *parent = nullptr);
    ~AttachmentPicker() override;

    void setConversationId(const QString &id) { m_conversationId = id; }
    const QString &conversationId() const { return m_conversationId; }

    // The owner's list; setting it does not report a change back.
    void setPending(const AttachmentRecords &pending);
    const AttachmentRecords &pending() const { return m_pending; }

    // While set, nothing is chosen or uploaded (the owner is sending, or
    // offline).
    void setUploadsDisabled(bool disabled);
    bool uploadsDisabled() const { return m_disabled; }

    void setLanguage(const QString &code);
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // Files that reach the picker other than by its button: the pre-sales
    // composer hands pasted files here. Ignored while disabled, while an
    // upload runs, and for an empty batch.
    void uploadFiles(QStringList paths);
    // A pasted image, sent as "image.png".
    void uploadImage(QImage image);

    bool uploading() const { return m_uploading; }
    // The alert under the picker; empty when the last batch went through.
    const QString &errorText() const { return m_error; }
    // The list of the pending files: the owner gives it the saving seam.
    AttachmentList *pendingList() const { return m_list; }

Q_SIGNALS:
    // The pending list changed: a file was uploaded, or the customer removed
    // the pending files.
    void pendingChanged(const quolm::ui::AttachmentRecords &pending);
    // The upload of one file went on: `percent` of its request body is sent.
    void uploadProgressed(const QString &name, int percent);
    // A batch ended, all of it uploaded or stopped by a failure.
    void batchFinished();

private:
    // A file of a batch: a path to read when its turn comes, or bytes
    // already in hand.
    struct BatchFile {
        QString name;
        QString path;
        std::optional<QByteArray> bytes;
    };

    void choose();
    void removePending();
    void startBatch(QList<BatchFile> files);
    QCoro::Task<> runBatch(QList<BatchFile> files);
    void fail(const QString &text);
    void refresh();

    CoreApi &m_api;
    QString m_conversationId;
    AttachmentRecords m_pending;
    QString m_language = QStringLiteral("en");
    bool m_disabled = false;
    bool m_uploading = false;
    QString m_error;
    FileChooser m_chooser;
    AbortController m_lifetime;

    QPushButton *m_choose;
    QLabel *m_note;
    QLabel *m_progress;
    AttachmentList *m_list;
    QPushButton *m_remove;
    QLabel *m_alert;
};

} // namespace quolm::ui
