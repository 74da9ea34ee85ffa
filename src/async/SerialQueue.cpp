#include "async/SerialQueue.h"

namespace quolm {

SerialQueue::SerialQueue() {
    m_tail.resolve();
}

} // namespace quolm
