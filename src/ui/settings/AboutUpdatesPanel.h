#pragma once

#include "common/Updater.h"
#include "ui/settings/AboutUpdatesText.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace quolm::ui {

class BusyState;
class CurrentLanguage;
class HostBridge;

// Shows the installed version, checks for a newer release and downloads and
// installs it. Installation waits for running work: it pauses while a voice
// call or a service is busy and stops when the panel goes away. The panel is
// created each time the settings view is shown and closes the release it
// holds when it goes away; flows still running then drop their results.
class AboutUpdatesPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Status { None, DesktopRequired, Available, NoRelease, CheckFailed, InstallFailed };
    enum class Reason { None, Voice, Service, Transfer };
    using Confirm = std::function<bool(const QString &text)>;

    static inline const QString applicationName = QStringLiteral("Quolm Raruri");
    static inline const QString channelName = QStringLiteral("production");
    static inline const QString versionCommand = QStringLiteral("plugin:app|version");

    // The updater may be null until the desktop shell provides one: checks
    // then fail. It must outlive every panel.
    AboutUpdatesPanel(HostBridge &bridge, Updater *updater, BusyState &busy, CurrentLanguage &language,
                      QWidget *parent = nullptr);
    ~AboutUpdatesPanel() override;

    // Asked before a download starts; the default asks with a question box.
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    void check();
    void install();

    QString installedVersion() const;
    Status status() const;
    // The reason the last installation attempt stopped for.
    Reason reason() const;
    bool busy() const;
    std::optional<int> progress() const;
    std::optional<UpdateHandle> foundUpdate() const;

private:
    struct Flow;

    static QCoro::Task<> readVersion(std::shared_ptr<Flow> flow, HostBridge *bridge);
    static QCoro::Task<> runCheck(std::shared_ptr<Flow> flow);
    static QCoro::Task<> runInstall(std::shared_ptr<Flow> flow, quint64 handle);

    QString language() const;
    QString text(AboutUpdatesText::Entry entry) const;
    void render();

    HostBridge &m_bridge;
    CurrentLanguage &m_language;
    std::shared_ptr<Flow> m_flow;
    Confirm m_confirm;

    QLabel *m_title;
    QLabel *m_channel;
    QPushButton *m_check;
    QWidget *m_details;
    QLabel *m_reason;
    QLabel *m_status;
    QWidget *m_update;
    QLabel *m_updateVersion;
    QToolButton *m_notesToggle;
    QLabel *m_notes;
    QPushButton *m_install;
    QLabel *m_progressLine;
    QProgressBar *m_progressBar;
    QLabel *m_safety;
};

} // namespace quolm::ui
