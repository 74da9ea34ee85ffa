#include "ui/widgets/ButtonText.h"

namespace quolm::ui {

QString ButtonText::literal(const QString &text) {
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace quolm::ui
