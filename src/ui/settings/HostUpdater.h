#pragma once

#include "common/Updater.h"

#include <QObject>

namespace quolm::ui {

class HostBridge;

// The updater as the main window reaches it inside the Host: every call is a
// host command ("plugin:updater|…", "plugin:process|restart"), and download
// progress arrives as the host event "plugin:updater|progress" of the
// release being downloaded.
class HostUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    explicit HostUpdater(HostBridge &bridge, QObject *parent = nullptr);

    QCoro::Task<std::optional<UpdateHandle>> check() override;
    QCoro::Task<> download(quint64 handle, ProgressCallback onEvent) override;
    QCoro::Task<> install(quint64 handle) override;
    QCoro::Task<> close(quint64 handle) override;
    QCoro::Task<> restart() override;

private:
    QCoro::Task<> call(QString command, quint64 handle);

    HostBridge &m_bridge;
};

} // namespace quolm::ui
