#pragma once

class QApplication;

namespace quolm::ui {

// Loads the embedded fonts and the style sheet into the application. Only
// families that were loaded here are ever asked for: a lookup of a missing
// family makes fontconfig search for an alias, which costs start-up time.
class Theme {
public:
    static void install(QApplication &app);
    static constexpr const char *uiFamily = "Inter";
    static constexpr const char *monoFamily = "JetBrains Mono";
};

} // namespace quolm::ui
