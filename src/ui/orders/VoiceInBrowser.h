#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quolm::ui {

class CoreApi;
class HostBridge;

// Opens an order's voice room in the default browser, for when desktop voice
// cannot join: asks the core API for the room's browser address and hands it
// to the Host, which opens only addresses of the website's voice lobby.
class VoiceInBrowser final : public QObject {
    Q_OBJECT
public:
    VoiceInBrowser(CoreApi &api, HostBridge &bridge, QObject *parent = nullptr);

    // Outside the Host, who opens the page; by default the desktop.
    void setPageOpener(std::function<bool(const QUrl &)> opener);

    // None when the page opened, else the error code to show.
    QCoro::Task<std::optional<QString>> open(QString orderId);

private:
    CoreApi &m_api;
    HostBridge &m_bridge;
    std::function<bool(const QUrl &)> m_openPage;
};

} // namespace quolm::ui
