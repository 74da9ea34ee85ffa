/*
 * Drives the upload of support attachments one batch at a time and holds the resulting pending
 * list. Chosen paths, handed-over paths and pasted images all become BatchFile entries and meet in
 * startBatch, which checks the shared state and starts the coroutine runBatch. That coroutine
 * reads, sends and records the files in turn, emitting pendingChanged after each success and
 * batchFinished at the end. m_pending, m_error, m_disabled and m_uploading are the state behind
 * the widgets, and refresh redraws from them, so a change to one of these fields is followed by
 * refresh.
 */
#include "ui/support/AttachmentPicker.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/support/AttachmentFileReader.h"
#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentText.h"
#include "ui/support/AttachmentUpload.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

using Entry = AttachmentText::Entry;

// The default chooser. It blocks until the dialog closes, and a cancelled dialog gives an empty
// list, which startBatch ignores.
QStringList chooseWithDialog(QWidget *parent, const QString &title) {
    return QFileDialog::getOpenFileNames(parent, title, QString(),
                                         QStringLiteral("PNG, JPG, WEBP, PDF, TXT "
                                                        "(*.png *.jpg *.jpeg *.webp *.pdf *.txt)"));
}

} // namespace

// The widgets are created without most of their texts; the closing refresh fills them in and sets
// what is visible and enabled from the initial state.
AttachmentPicker::AttachmentPicker(CoreApi &api, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_chooser(&chooseWithDialog)
    , m_choose(new QPushButton(this))
    , m_note(TextLabel::make("attachmentPickerNote", "muted", this))
    , m_progress(TextLabel::make("attachmentPickerProgress", nullptr, this))
    , m_list(new AttachmentList(api, this))
    , m_remove(new QPushButton(this))
    , m_alert(TextLabel::make("attachmentPickerError", nullptr, this)) {
    setObjectName(QStringLiteral("attachmentPicker"));
    m_choose->setObjectName(QStringLiteral("attachmentPickerChoose"));
    m_choose->setCursor(Qt::PointingHandCursor);
    m_remove->setObjectName(QStringLiteral("attachmentPickerRemove"));
    m_note->setText(AttachmentText::typesNote());
    m_note->setAccessibleName(AttachmentText::typesNote());
    LiveRegion::mark(m_progress, LiveRegion::Kind::Status);
    LiveRegion::mark(m_alert, LiveRegion::Kind::Alert);
    m_progress->hide();
    m_alert->hide();
    connect(m_choose, &QPushButton::clicked, this, &AttachmentPicker::choose);
    connect(m_remove, &QPushButton::clicked, this, &AttachmentPicker::removePending);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(m_choose);
    buttonRow->addWidget(m_note, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(buttonRow);
    layout->addWidget(m_progress);
    layout->addWidget(m_list);
    layout->addWidget(m_remove, 0, Qt::AlignLeft);
    layout->addWidget(m_alert);
    refresh();
}

AttachmentPicker::~AttachmentPicker() {
    // A batch on its way resumes with the abort and stops there.
    m_lifetime.abort();
}

// Emits nothing, which keeps an owner that answers pendingChanged by calling this from going round
// in a loop.
void AttachmentPicker::setPending(const AttachmentRecords &pending) {
    m_pending = pending;
    refresh();
}

// Stops new batches only: runBatch does not look at m_disabled, so a batch already running goes on
// to its end.
void AttachmentPicker::setUploadsDisabled(bool disabled) {
    m_disabled = disabled;
    refresh();
}

void AttachmentPicker::setLanguage(const QString &code) {
    m_language = code;
    m_list->setLanguage(code);
    refresh();
}

void AttachmentPicker::choose() {
    if (m_disabled || m_uploading)
        return;
    // The dialog runs its own event loop, so uploads may have been disabled by the time it
    // returns; startBatch therefore checks the same flags again.
    const QStringList paths = m_chooser(this, AttachmentText::text(m_language, Entry::ChooserTitle));
    uploadFiles(paths);
}

void AttachmentPicker::uploadFiles(QStringList paths) {
    QList<BatchFile> files;
    for (const QString &path : std::as_const(paths)) {
        // The server keeps and shows the name; where the file lives on this
        // machine is nobody's business there.
        files.append(BatchFile{QFileInfo(path).fileName(), path, std::nullopt});
    }
    startBatch(std::move(files));
}

// Encodes the image to PNG in memory, since it has no file to read later. The size limit is
// applied to the encoded bytes in runBatch, not here.
void AttachmentPicker::uploadImage(QImage image) {
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        fail(AttachmentText::text(m_language, Entry::ReadFailed));
        return;
    }
    startBatch({BatchFile{pastedImageName, QString(), std::move(png)}});
}

void AttachmentPicker::startBatch(QList<BatchFile> files) {
    if (m_disabled || m_uploading || files.isEmpty() || m_conversationId.isEmpty())
        return;
    // Counts the files already pending as well: 3 pending and 2 new make 5 and pass, 3 and 3 make
    // 6 and the whole batch is refused before anything is sent.
    if (m_pending.size() + files.size() > maxFiles) {
        fail(AttachmentText::text(m_language, Entry::TooManyFiles));
        return;
    }
    m_error.clear();
    // Set before the coroutine starts, because it runs at once up to its first suspension, and
    // this flag is what keeps a second batch from starting beside it.
    m_uploading = true;
    refresh();
    runDetached(runBatch(std::move(files)));
}

QCoro::Task<> AttachmentPicker::runBatch(QList<BatchFile> files) {
    // The widget can be destroyed while an upload is awaited. These locals live in the coroutine
    // frame, so they can still be read then, unlike the members.
    const QPointer<AttachmentPicker> self(this);
    const AbortSignal lifetime = m_lifetime.signal();
    // Copied so that the whole batch goes to the conversation it began in, even if
    // setConversationId is called between two files.
    const QString conversationId = m_conversationId;
    std::optional<QString> failure;
    bool dropped = false;
    for (BatchFile &file : files) {
        QByteArray bytes;
        if (file.bytes) {
            bytes = std::move(*file.bytes);
            // The limit itself is allowed: 5242880 bytes pass, 5242881 do not.
            if (bytes.size() > maxFileBytes) {
                failure = AttachmentText::text(m_language, Entry::FileTooLarge);
                break;
            }
        } else {
            // Each path is read only when its turn comes, so the contents of the later files are
            // not held in memory while earlier ones upload.
            AttachmentFileReader::Result read = AttachmentFileReader::read(file.path, maxFileBytes);
            if (read.outcome == AttachmentFileReader::Outcome::TooLarge) {
                failure = AttachmentText::text(m_language, Entry::FileTooLarge);
                break;
            }
            if (read.outcome == AttachmentFileReader::Outcome::Unreadable) {
                failure = AttachmentText::text(m_language, Entry::ReadFailed);
                break;
            }
            bytes = std::move(read.bytes);
        }

        const QString name = file.name;
        m_progress->setText(name + QStringLiteral(" · 0 %"));
        m_progress->show();
        // Holds the guarded pointer instead of this, as the upload may report progress when the
        // picker is already gone.
        AttachmentUpload::Progress progress = [self, name](qint64 sent, qint64 total) {
            if (!self)
                return;
            const int percent = int(sent * 100 / total);
            self->m_progress->setText(name + QStringLiteral(" · ") + QString::number(percent) +
                                      QStringLiteral(" %"));
            Q_EMIT self->uploadProgressed(name, percent);
        };
        std::optional<AttachmentRecord> stored;
        try {
            auto upload = AttachmentUpload::send(m_api, conversationId, name, std::move(bytes),
                                                 std::move(progress), lifetime);
            stored = co_await std::move(upload);
        } catch (const Failure &refused) {
            // A changed sign-in context ends the batch without an alert. Any other exception just
            // leaves stored empty, which is reported below as a failed upload.
            dropped = refused.code() == QLatin1String("AUTH_CONTEXT_CHANGED");
        } catch (...) {
        }
        // Both tests are needed: the destructor aborts while the QObject still exists, so a resume
        // from inside that abort finds self set and only the signal tells. No member may be
        // touched before this point.
        if (!self || lifetime.aborted())
            co_return;
        if (!stored) {
            if (!dropped)
                failure = AttachmentText::text(m_language, Entry::UploadFailed);
            break;
        }
        m_pending.append(*stored);
        refresh();
        // The signal carries a copy because a receiver may call setPending, which would change
        // m_pending while other receivers are still reading it.
        const AttachmentRecords pending = m_pending;
        Q_EMIT pendingChanged(pending);
        // A receiver may also have deleted the picker, so the loop must not go on to the members
        // without this check.
        if (!self)
            co_return;
    }
    // Cleared before fail or refresh runs, since refresh reads it to enable the buttons and to
    // pick the label.
    m_uploading = false;
    m_progress->hide();
    if (failure)
        fail(*failure);
    else
        refresh();
    Q_EMIT batchFinished();
}

void AttachmentPicker::removePending() {
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    refresh();
    const AttachmentRecords pending = m_pending;
    Q_EMIT pendingChanged(pending);
}

// The text is set and the label shown by refresh before the announcement, so that the live region
// already holds the new message.
void AttachmentPicker::fail(const QString &text) {
    m_error = text;
    refresh();
    LiveRegion::announce(m_alert);
}

void AttachmentPicker::refresh() {
    const QString label =
        AttachmentText::clip() +
        AttachmentText::text(m_language, m_uploading ? Entry::Uploading : Entry::ChooseFiles);
    m_choose->setText(label);
    m_choose->setAccessibleName(label);
    m_choose->setEnabled(!m_disabled && !m_uploading);
    // The list is handed over only when it differs, so a refresh for a language or flag change
    // does not set the same attachments again.
    if (m_list->attachments() != m_pending)
        m_list->setAttachments(m_pending);
    m_list->setVisible(!m_pending.isEmpty());
    const QString remove = AttachmentText::text(m_language, Entry::RemovePending);
    m_remove->setText(remove);
    m_remove->setAccessibleName(remove);
    m_remove->setVisible(!m_pending.isEmpty());
    m_remove->setEnabled(!m_disabled && !m_uploading);
    m_alert->setText(m_error);
    m_alert->setVisible(!m_error.isEmpty());
}

} // namespace quolm::ui
