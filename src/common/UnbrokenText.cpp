#include "common/UnbrokenText.h"

namespace quolm {

bool UnbrokenText::holds(const QString &text) {
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace quolm
