#include "ui/support/AttachmentList.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/support/AttachmentPreview.h"
#include "ui/support/AttachmentSaver.h"
#include "ui/support/AttachmentText.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"

#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

Q_LOGGING_CATEGORY(attachmentsLog, "quolm.attachments")

const QString attachmentsPath = QStringLiteral("/api/v1/support/attachments/");

} // namespace

AttachmentList::AttachmentList(CoreApi &api, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_saver(savingInto(AttachmentSaver::defaultFolder()))
    , m_buttonColumn(new QVBoxLayout)
    , m_statusLine(TextLabel::make("attachmentListStatus", nullptr, this))
    , m_alert(TextLabel::make("attachmentListError", nullptr, this)) {
    setObjectName(QStringLiteral("attachmentList"));
    LiveRegion::mark(m_statusLine, LiveRegion::Kind::Status);
    LiveRegion::mark(m_alert, LiveRegion::Kind::Alert);
    m_statusLine->hide();
    m_alert->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_buttonColumn->setContentsMargins(0, 0, 0, 0);
    m_buttonColumn->setSpacing(4);
    layout->addLayout(m_buttonColumn);
    layout->addWidget(m_statusLine);
    layout->addWidget(m_alert);
}

AttachmentList::~AttachmentList() {
    // A fetch on its way resumes with the abort and touches nothing here.
    m_lifetime.abort();
}

AttachmentList::Saver AttachmentList::savingInto(const QString &folder) {
    return [saver = AttachmentSaver(folder)](const QString &name,
                                             const QByteArray &bytes) -> std::optional<QString> {
        try {
            return saver.save(name, bytes);
        } catch (const Failure &failure) {
            qCWarning(attachmentsLog) << "attachment not saved:" << failure.code();
            return std::nullopt;
        }
    };
}

QString AttachmentList::buttonText(const AttachmentRecord &attachment) {
    const qint64 kilobytes = (attachment.size + 1023) / 1024;
    return AttachmentText::clip() + attachment.name + QStringLiteral(" · ") + QString::number(kilobytes) +
           QStringLiteral(" KB");
}

void AttachmentList::setAttachments(const AttachmentRecords &attachments) {
    m_attachments = attachments;
    // Later, not now: the change may come while one of them is being clicked.
    for (QPushButton *button : std::as_const(m_buttons)) {
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    for (const AttachmentRecord &attachment : m_attachments) {
        auto *button = new QPushButton(buttonText(attachment), this);
        button->setObjectName(QStringLiteral("attachmentButton"));
        button->setAccessibleName(button->text());
        button->setProperty("role", QStringLiteral("attachment"));
        button->setCursor(Qt::PointingHandCursor);
        button->setEnabled(!m_fetching);
        connect(button, &QPushButton::clicked, this, [this, attachment] { open(attachment); });
        m_buttonColumn->addWidget(button);
        m_buttons.append(button);
    }
}

void AttachmentList::setLanguage(const QString &code) {
    m_language = code;
}

void AttachmentList::open(const AttachmentRecord &attachment) {
    if (m_fetching)
        return;
    setFetching(true);
    setError({});
    setStatus({});
    runDetached(fetch(attachment));
}

QCoro::Task<> AttachmentList::fetch(AttachmentRecord attachment) {
    const QPointer<AttachmentList> self(this);
    const AbortSignal lifetime = m_lifetime.signal();
    QByteArray bytes;
    bool fetched = false;
    bool dropped = false;
    try {
        RequestOptions options;
        options.signal = lifetime;
        auto request = m_api.authorizedRequest(attachmentsPath + HttpClient::encodeComponent(attachment.id),
                                               std::move(options));
        HttpResponse response = co_await std::move(request);
        fetched = response.ok();
        if (fetched)
            bytes = std::move(response.body);
    } catch (const Failure &failure) {
        // The account changed meanwhile: the file is no longer this
        // customer's to see, and nothing is said.
        dropped = failure.code() == QLatin1String("AUTH_CONTEXT_CHANGED");
    } catch (...) {
    }
    if (!self || lifetime.aborted())
        co_return;
    setFetching(false);
    if (!dropped) {
        if (fetched)
            showFetched(attachment, bytes);
        else
            setError(AttachmentText::fileUnavailable());
    }
    Q_EMIT openFinished();
}

void AttachmentList::showFetched(const AttachmentRecord &attachment, const QByteArray &bytes) {
    if (!attachment.isImage()) {
        const std::optional<QString> saved = m_saver(attachment.name, bytes);
        if (saved)
            setStatus(AttachmentText::text(m_language, AttachmentText::Entry::SavedTo) + *saved);
        else
            setError(AttachmentText::fileUnavailable());
        return;
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        setError(AttachmentText::fileUnavailable());
        return;
    }
    if (m_preview)
        m_preview->close();
    auto *preview = new AttachmentPreview(image, attachment.name, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview = preview;
    preview->present(preview->closeButton());
}

void AttachmentList::setFetching(bool fetching) {
    m_fetching = fetching;
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(!fetching);
}

void AttachmentList::setError(const QString &text) {
    m_error = text;
    m_alert->setText(text);
    m_alert->setVisible(!text.isEmpty());
    LiveRegion::announce(m_alert);
}

void AttachmentList::setStatus(const QString &text) {
    m_status = text;
    m_statusLine->setText(text);
    m_statusLine->setVisible(!text.isEmpty());
}

} // namespace quolm::ui
