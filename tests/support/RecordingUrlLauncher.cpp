/*
 * Logs each URL, or throws while a failure text is set, logging nothing.
 */
#include "support/RecordingUrlLauncher.h"

#include "common/Failure.h"

namespace quolm::test {

void RecordingUrlLauncher::open(const QString &url) {
    if (!m_failure.isEmpty())
        throw Failure(m_failure);
    m_opened.append(url);
}

} // namespace quolm::test
