#pragma once

#include "platform/UrlLauncher.h"

#include <QStringList>

namespace quolm::test {

// Records the URL texts it is asked to open instead of starting a browser;
// can be told to fail as an operating system would.
class RecordingUrlLauncher final : public platform::UrlLauncher {
public:
    void open(const QString &url) override;

    const QStringList &opened() const { return m_opened; }
    void failWith(const QString &systemError) { m_failure = systemError; }

private:
    QStringList m_opened;
    QString m_failure;
};

} // namespace quolm::test
