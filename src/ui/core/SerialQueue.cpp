#include "ui/core/SerialQueue.h"

namespace quolm::ui {

SerialQueue::SerialQueue() {
    m_tail.resolve();
}

} // namespace quolm::ui
