#include "ui/session/DeviceLogoutError.h"

namespace quolm::ui {

DeviceLogoutError::DeviceLogoutError(LogoutOutcome outcome)
    : Failure(QString::fromLatin1(outcome.localCleared ? revokeFailed : localClearFailed))
    , m_outcome(outcome) {}

} // namespace quolm::ui
