#include "ui/settings/AboutUpdatesPanel.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/core/HostBridge.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/PanelLanguage.h"
#include "ui/shell/BusyState.h"
#include "ui/widgets/DisclosureButton.h"
#include "ui/widgets/TextLabel.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quolm::ui {

using Entry = AboutUpdatesText::Entry;

// The panel's state, shared with the flows it starts. A flow outlives the
// panel when the view goes away mid-check or mid-download; it then sees
// `gone` and never touches the widget again.
struct AboutUpdatesPanel::Flow {
    Updater *updater = nullptr;
    QPointer<BusyState> busyState;
    AboutUpdatesPanel *panel = nullptr; // valid while not gone
    bool gone = false;

    QString installedVersion;
    Status status = Status::None;
    Reason reason = Reason::None;
    bool busy = false;
    std::optional<int> progress;
    std::optional<UpdateHandle> update;

    // What installation has to wait for right now; the first that holds wins.
    Reason gate() const {
        if (busyState && busyState->voiceBusy())
            return Reason::Voice;
        if (busyState && busyState->serviceBusy())
            return Reason::Service;
        if (gone)
            return Reason::Transfer;
        return Reason::None;
    }

    void changed() const {
        if (!gone)
            panel->render();
    }
};

namespace {

struct DownloadCount {
    quint64 downloaded = 0;
    quint64 total = 0;
};

std::optional<Entry> reasonEntry(AboutUpdatesPanel::Reason reason) {
    switch (reason) {
    case AboutUpdatesPanel::Reason::Voice:
        return Entry::Voice;
    case AboutUpdatesPanel::Reason::Service:
        return Entry::Service;
    case AboutUpdatesPanel::Reason::Transfer:
        return Entry::Transfer;
    case AboutUpdatesPanel::Reason::None:
        break;
    }
    return std::nullopt;
}

std::optional<Entry> statusEntry(AboutUpdatesPanel::Status status) {
    switch (status) {
    case AboutUpdatesPanel::Status::DesktopRequired:
        return Entry::DesktopRequired;
    case AboutUpdatesPanel::Status::Available:
        return Entry::Available;
    case AboutUpdatesPanel::Status::NoRelease:
        return Entry::NoRelease;
    case AboutUpdatesPanel::Status::CheckFailed:
        return Entry::CheckFailed;
    case AboutUpdatesPanel::Status::InstallFailed:
        return Entry::InstallFailed;
    case AboutUpdatesPanel::Status::None:
        break;
    }
    return std::nullopt;
}

QLabel *textLine(const QString &name, const QString &role, QWidget *parent) {
    QLabel *label = TextLabel::make(name, nullptr, parent);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

AboutUpdatesPanel::AboutUpdatesPanel(HostBridge &bridge, Updater *updater, BusyState &busy,
                                     CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_language(language)
    , m_flow(std::make_shared<Flow>()) {
    setObjectName(QStringLiteral("aboutUpdates"));
    m_flow->updater = updater;
    m_flow->busyState = &busy;
    m_flow->panel = this;
    m_confirm = [this](const QString &question) {
        return QMessageBox::question(this, applicationName, question) == QMessageBox::Yes;
    };

    m_title = textLine(QStringLiteral("aboutUpdatesTitle"), QStringLiteral("title"), this);
    m_channel = textLine(QStringLiteral("aboutUpdatesChannel"), QStringLiteral("muted"), this);
    m_check = new QPushButton(this);
    m_check->setObjectName(QStringLiteral("aboutUpdatesCheck"));

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("aboutUpdatesDetails"));
    m_reason = textLine(QStringLiteral("aboutUpdatesReason"), QStringLiteral("alert"), m_details);
    m_status = textLine(QStringLiteral("aboutUpdatesStatus"), QStringLiteral("status"), m_details);

    m_update = new QWidget(m_details);
    m_update->setObjectName(QStringLiteral("aboutUpdatesFound"));
    m_updateVersion = textLine(QStringLiteral("aboutUpdatesFoundVersion"), {}, m_update);
    m_notesToggle = new DisclosureButton(m_update);
    m_notesToggle->setObjectName(QStringLiteral("aboutUpdatesNotesToggle"));
    m_notes = textLine(QStringLiteral("aboutUpdatesNotes"), QStringLiteral("muted"), m_update);
    // Release notes come from the update service; like every text line they
    // are shown as written, never interpreted as markup.
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_install = new QPushButton(m_update);
    m_install->setObjectName(QStringLiteral("aboutUpdatesInstall"));
    m_install->setProperty("variant", QStringLiteral("primary"));
    auto *updateLayout = new QVBoxLayout(m_update);
    updateLayout->setContentsMargins(0, 0, 0, 0);
    updateLayout->addWidget(m_updateVersion);
    updateLayout->addWidget(m_notesToggle, 0, Qt::AlignLeft);
    updateLayout->addWidget(m_notes);
    updateLayout->addWidget(m_install, 0, Qt::AlignLeft);

    m_progressLine = textLine(QStringLiteral("aboutUpdatesProgress"), QStringLiteral("muted"), m_details);
    m_progressBar = new QProgressBar(m_details);
    m_progressBar->setObjectName(QStringLiteral("aboutUpdatesProgressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    auto *detailsLayout = new QVBoxLayout(m_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(m_reason);
    detailsLayout->addWidget(m_status);
    detailsLayout->addWidget(m_update);
    detailsLayout->addWidget(m_progressLine);
    detailsLayout->addWidget(m_progressBar);

    m_safety = textLine(QStringLiteral("aboutUpdatesSafety"), QStringLiteral("muted"), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_channel);
    layout->addWidget(m_check, 0, Qt::AlignLeft);
    layout->addWidget(m_details);
    layout->addWidget(m_safety);

    connect(m_check, &QPushButton::clicked, this, &AboutUpdatesPanel::check);
    connect(m_install, &QPushButton::clicked, this, &AboutUpdatesPanel::install);
    connect(m_notesToggle, &QToolButton::toggled, this, &AboutUpdatesPanel::render);
    connect(&busy, &BusyState::changed, this, &AboutUpdatesPanel::render);
    connect(&m_language, &CurrentLanguage::changed, this, &AboutUpdatesPanel::render);
    render();

    if (m_bridge.insideHost())
        runDetached(readVersion(m_flow, &m_bridge));
}

AboutUpdatesPanel::~AboutUpdatesPanel() {
    m_flow->gone = true;
    m_flow->panel = nullptr;
    if (m_flow->update && m_flow->updater)
        runDetached(m_flow->updater->close(m_flow->update->id));
}

QString AboutUpdatesPanel::installedVersion() const {
    return m_flow->installedVersion;
}

AboutUpdatesPanel::Status AboutUpdatesPanel::status() const {
    return m_flow->status;
}

AboutUpdatesPanel::Reason AboutUpdatesPanel::reason() const {
    return m_flow->reason;
}

bool AboutUpdatesPanel::busy() const {
    return m_flow->busy;
}

std::optional<int> AboutUpdatesPanel::progress() const {
    return m_flow->progress;
}

std::optional<UpdateHandle> AboutUpdatesPanel::foundUpdate() const {
    return m_flow->update;
}

void AboutUpdatesPanel::check() {
    if (m_flow->busy)
        return;
    if (!m_bridge.insideHost()) {
        m_flow->status = Status::DesktopRequired;
        render();
        return;
    }
    m_flow->busy = true;
    m_flow->status = Status::None;
    m_flow->reason = Reason::None;
    m_flow->progress.reset();
    render();
    runDetached(runCheck(m_flow));
}

void AboutUpdatesPanel::install() {
    const std::shared_ptr<Flow> flow = m_flow;
    if (!flow->update || flow->busy)
        return;
    if (const Reason reason = flow->gate(); reason != Reason::None) {
        flow->reason = reason;
        render();
        return;
    }
    const Confirm confirm = m_confirm;
    const bool accepted = confirm && confirm(text(Entry::Confirm));
    // The question runs its own event loop: the view may have gone away or
    // the state moved on before it was answered.
    if (!accepted || flow->gone || flow->busy || !flow->update)
        return;
    const quint64 handle = flow->update->id;
    flow->busy = true;
    flow->status = Status::None;
    flow->reason = Reason::None;
    flow->progress.reset();
    render();
    runDetached(runInstall(flow, handle));
}

QCoro::Task<> AboutUpdatesPanel::readVersion(std::shared_ptr<Flow> flow, HostBridge *bridge) {
    QString version;
    try {
        auto reading = bridge->invoke(versionCommand);
        const QJsonValue value = co_await std::move(reading);
        version = value.toString();
    } catch (...) {
        // Without an answer the title shows the placeholder.
        co_return;
    }
    if (flow->gone)
        co_return;
    flow->installedVersion = version;
    flow->changed();
}

QCoro::Task<> AboutUpdatesPanel::runCheck(std::shared_ptr<Flow> flow) {
    Updater *updater = flow->updater;
    std::optional<UpdateHandle> found;
    bool failed = false;
    try {
        if (!updater)
            throw Failure(QStringLiteral("UPDATER_UNAVAILABLE"));
        auto checking = updater->check();
        found = co_await std::move(checking);
    } catch (...) {
        failed = true;
    }
    flow->busy = false;
    if (flow->gone) {
        // Nobody will ever install this release: let the updater forget it.
        if (found)
            runDetached(updater->close(found->id));
        co_return;
    }
    if (failed) {
        flow->status = Status::CheckFailed;
    } else {
        if (flow->update && (!found || found->id != flow->update->id))
            runDetached(updater->close(flow->update->id));
        flow->update = found;
        flow->status = found ? Status::Available : Status::NoRelease;
    }
    flow->changed();
}

QCoro::Task<> AboutUpdatesPanel::runInstall(std::shared_ptr<Flow> flow, quint64 handle) {
    Updater *updater = flow->updater;
    bool failed = false;
    try {
        Reason stop = flow->gate();
        if (stop == Reason::None) {
            auto count = std::make_shared<DownloadCount>();
            Updater::ProgressCallback onEvent = [flow, count](const UpdateDownloadEvent &event) {
                if (event.kind == UpdateDownloadEvent::Kind::Started) {
                    count->total = event.contentLength.value_or(0);
                    return;
                }
                count->downloaded += event.chunkLength;
                if (flow->gone)
                    return;
                if (count->total > 0)
                    flow->progress = int(std::min<quint64>(100, count->downloaded * 100 / count->total));
                else
                    flow->progress.reset();
                flow->changed();
            };
            auto downloading = updater->download(handle, std::move(onEvent));
            co_await std::move(downloading);
            // A call joined or a service started meanwhile: the downloaded
            // release stays uninstalled.
            stop = flow->gate();
        }
        if (stop == Reason::None) {
            auto installing = updater->install(handle);
            co_await std::move(installing);
            auto restarting = updater->restart();
            co_await std::move(restarting);
        }
        flow->reason = stop;
    } catch (...) {
        failed = true;
    }
    if (failed)
        flow->status = Status::InstallFailed;
    flow->busy = false;
    flow->changed();
}

QString AboutUpdatesPanel::language() const {
    return PanelLanguage::normalise(m_language.localeTag(), AboutUpdatesText::languages());
}

QString AboutUpdatesPanel::text(Entry entry) const {
    return AboutUpdatesText::text(language(), entry);
}

void AboutUpdatesPanel::render() {
    const Flow &flow = *m_flow;
    const QString version = flow.installedVersion.isEmpty() ? QStringLiteral("—") : flow.installedVersion;
    m_title->setText(applicationName + QStringLiteral(" · ") + version);
    m_channel->setText(text(Entry::Version) + QStringLiteral(" · ") + text(Entry::Channel) +
                       QStringLiteral(": ") + channelName);

    m_check->setText(text(flow.busy ? Entry::Waiting : Entry::Check));
    m_check->setAccessibleName(m_check->text());
    m_check->setEnabled(!flow.busy);

    const Reason current = flow.gate();
    const std::optional<Entry> reason = reasonEntry(current != Reason::None ? current : flow.reason);
    const std::optional<Entry> status = statusEntry(flow.status);
    m_details->setVisible(reason || status || flow.update || flow.progress);

    m_reason->setVisible(reason.has_value());
    m_reason->setText(reason ? text(*reason) : QString());
    m_status->setVisible(status.has_value());
    m_status->setText(status ? text(*status) : QString());

    m_update->setVisible(flow.update.has_value());
    const QString notes = flow.update ? flow.update->body.trimmed() : QString();
    m_updateVersion->setText(flow.update ? flow.update->version : QString());
    m_notesToggle->setVisible(!notes.isEmpty());
    m_notesToggle->setText(text(Entry::Notes));
    m_notesToggle->setAccessibleName(m_notesToggle->text());
    m_notes->setVisible(!notes.isEmpty() && m_notesToggle->isChecked());
    m_notes->setText(notes);
    m_install->setText(text(current != Reason::None ? Entry::Paused : Entry::Install));
    m_install->setAccessibleName(m_install->text());
    m_install->setEnabled(!flow.busy && current == Reason::None);

    m_progressLine->setVisible(flow.progress.has_value());
    m_progressBar->setVisible(flow.progress.has_value());
    m_progressLine->setText(text(Entry::Progress) + QStringLiteral(" · ") +
                            QString::number(flow.progress.value_or(0)) + QStringLiteral("%"));
    m_progressBar->setValue(flow.progress.value_or(0));
    m_progressBar->setAccessibleName(text(Entry::Progress));

    m_safety->setText(text(Entry::Safety));
}

} // namespace quolm::ui
