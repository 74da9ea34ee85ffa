#pragma once

#include <QCoroTask>
#include <QUrl>

namespace quolm::ui {

class HostBridge;

// Opens the sign-in and account-linking pages the core API names (the
// website's authorization page, a provider's launch page) in the default
// browser. Inside the Host the Host decides which addresses it opens; alone,
// only a web page is handed to the desktop, never a file or another handler.
class AuthPageOpener final {
public:
    explicit AuthPageOpener(HostBridge &bridge)
        : m_bridge(bridge) {}

    // Raises the Host's refusal ("invalid authorization URL"), that same text
    // for a page that is not http or https outside the Host, or
    // "BROWSER_OPEN_FAILED" when the desktop cannot open it.
    QCoro::Task<> open(QUrl url) const;

private:
    HostBridge &m_bridge;
};

} // namespace quolm::ui
