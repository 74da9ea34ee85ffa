#include "ui/shell/ShellView.h"

namespace quolm::ui {

QString shellViewName(ShellView view) {
    switch (view) {
    case ShellView::Home:
        return QStringLiteral("home");
    case ShellView::Prices:
        return QStringLiteral("prices");
    case ShellView::Orders:
        return QStringLiteral("orders");
    case ShellView::Messages:
        return QStringLiteral("messages");
    case ShellView::Voice:
        return QStringLiteral("voice");
    case ShellView::Support:
        return QStringLiteral("support");
    case ShellView::Settings:
        return QStringLiteral("settings");
    case ShellView::Profile:
        return QStringLiteral("profile");
    }
    return {};
}

std::optional<ShellView> shellViewFromName(const QString &name) {
    for (const ShellView view : allShellViews) {
        if (shellViewName(view) == name)
            return view;
    }
    return std::nullopt;
}

} // namespace quolm::ui
