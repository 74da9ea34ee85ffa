#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QVariant;
class QWidget;

namespace quolm::ui {

// Loads the embedded fonts the desktop lacks and the style sheets into the
// application. Only families that are present after that are ever asked for:
// a lookup of a missing family makes fontconfig search for an alias, which
// costs start-up time.
//
// Every text size of the style sheets is written in rem, a multiple of the
// root text size; changing the root size re-renders the sheets, so the whole
// client scales from one number. Colours are written as the palette's tokens
// ("@accent"), so each colour is set in one place.
class Theme {
public:
    static constexpr const char *uiFamily = "Inter";
    static constexpr const char *monoFamily = "JetBrains Mono";
    static constexpr double defaultRootTextSize = 16.0;

    // The font files embedded in the client, with the family each holds.
    struct EmbeddedFont {
        const char *family;
        const char *file;
    };
    static constexpr EmbeddedFont embeddedFonts[] = {
        {uiFamily, ":/quolm/fonts/Inter-Regular.otf"},
        {uiFamily, ":/quolm/fonts/Inter-SemiBold.otf"},
        {monoFamily, ":/quolm/fonts/JetBrainsMono-Regular.ttf"},
    };

    static void install(QApplication &app);
    // Does nothing when the size is already in force.
    static void setRootTextSize(QApplication &app, double pixels);
    static double rootTextSize();

    // Sets a dynamic property the style sheets select on ("state") and restyles the widget and everything
    // inside it, whose rules may depend on it too.
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

    // The sheets of the views after sign-in join the application's the first
    // time one of them is built; until then only the sign-in screen's are
    // in force, which keeps the start's styling small.
    static void addSignedInSheets();

    // The style sheets in force with every "<n>rem" turned into pixels and
    // every "@token" into its palette colour.
    static QString styleSheet(double rootPixels);
    // One sheet's text turned the same way. A token the palette lacks stays
    // as written and is added to `unknownTokens`; a name runs over letters,
    // digits and "-", so "@surface-raised" is not "@surface" and a suffix.
    static QString render(const QString &sheet, double rootPixels, QStringList *unknownTokens = nullptr);
};

} // namespace quolm::ui
