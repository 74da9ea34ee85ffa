#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quolm::ui {

// The views of the signed-in layout, in the order of the navigation.
enum class ShellView { Home, Prices, Orders, Messages, Voice, Support, Settings, Profile };

inline constexpr std::array<ShellView, 8> allShellViews{
    ShellView::Home,  ShellView::Prices,  ShellView::Orders,   ShellView::Messages,
    ShellView::Voice, ShellView::Support, ShellView::Settings, ShellView::Profile,
};

// "home", "prices", … as the layout's class names and tests use them.
QString shellViewName(ShellView view);
std::optional<ShellView> shellViewFromName(const QString &name);

} // namespace quolm::ui
