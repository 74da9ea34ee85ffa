#include "ui/widgets/Theme.h"

#include "ui/widgets/Palette.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace quolm::ui {
namespace {

// In cascade order: later sheets refine the earlier ones. The start loads
// only what the sign-in screen needs; the sheets of the views after sign-in
// follow them when the first of those views is built.
constexpr const char *firstViewSheets[] = {
    ":/quolm/theme/base.qss",
    ":/quolm/theme/signin.qss",
};
constexpr const char *signedInSheets[] = {
    ":/quolm/theme/shell.qss",     ":/quolm/theme/settings.qss", ":/quolm/theme/orders.qss",
    ":/quolm/theme/composer.qss",  ":/quolm/theme/account.qss",  ":/quolm/theme/messages.qss",
    ":/quolm/theme/chat.qss",      ":/quolm/theme/catalog.qss",  ":/quolm/theme/support.qss",
    ":/quolm/theme/voicedock.qss", ":/quolm/theme/voice.qss",
};

double currentRoot = 0;
bool signedInSheetsAdded = false;

template <std::size_t N> QString sheetSources(const char *const (&paths)[N]) {
    QString text;
    for (const char *path : paths) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString Theme::render(const QString &sheet, double rootPixels, QStringList *unknownTokens) {
    static const QRegularExpression lengthOrToken(
        QStringLiteral("(\\d+(?:\\.\\d+)?)rem\\b|@([A-Za-z][A-Za-z0-9-]*)"));
    QString result;
    result.reserve(sheet.size());
    qsizetype last = 0;
    auto matches = lengthOrToken.globalMatch(sheet);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(sheet).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        if (match.hasCaptured(1)) {
            const double pixels = match.captured(1).toDouble() * rootPixels;
            // Qt's style sheets take whole pixels for text.
            result += QString::number(std::lround(pixels)) + QLatin1String("px");
            continue;
        }
        const QString name = match.captured(2);
        const auto token =
            std::find_if(std::begin(palette::tokens), std::end(palette::tokens),
                         [&](const palette::Token &t) { return name == QLatin1String(t.name); });
        if (token != std::end(palette::tokens)) {
            result += token->colour.name(QColor::HexRgb).toUpper();
        } else {
            result += match.captured(0);
            if (unknownTokens != nullptr)
                unknownTokens->append(name);
        }
    }
    result += QStringView(sheet).mid(last);
    return result;
}

QString Theme::styleSheet(double rootPixels) {
    static const QString firstView = sheetSources(firstViewSheets);
    static const QString signedIn = sheetSources(signedInSheets);
    QStringList unknown;
    QString result = render(signedInSheetsAdded ? firstView + signedIn : firstView, rootPixels, &unknown);
    for (const QString &name : unknown)
        qCritical("style sheet names @%s, which the palette lacks", qPrintable(name));
    return result;
}

void Theme::install(QApplication &app) {
    // The embedded copies stand in where the desktop lacks a family. Where
    // it has it (the packages the build takes the files from), loading the
    // same faces again would only lengthen the start.
    for (const EmbeddedFont &font : embeddedFonts) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(font.family)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(font.file));
    }
    currentRoot = 0;
    setRootTextSize(app, defaultRootTextSize);
}

void Theme::setRootTextSize(QApplication &app, double pixels) {
    if (pixels == currentRoot)
        return;
    currentRoot = pixels;
    QFont font(QString::fromLatin1(uiFamily));
    font.setPixelSize(int(std::lround(pixels)));
    app.setFont(font);
    // Under a style sheet, windows that already exist keep the font they
    // were created with, and so would every widget later made inside them:
    // each window takes the new size itself.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->setFont(font);
    app.setStyleSheet(styleSheet(pixels));
}

void Theme::setStyleProperty(QWidget *widget, const char *name, const QVariant &value) {
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    const auto children = widget->findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
}

void Theme::addSignedInSheets() {
    if (signedInSheetsAdded)
        return;
    signedInSheetsAdded = true;
    // Restyles what exists once; without an installed theme there is
    // nothing to restyle.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app && !app->styleSheet().isEmpty())
        app->setStyleSheet(styleSheet(rootTextSize()));
}

double Theme::rootTextSize() {
    return currentRoot == 0 ? defaultRootTextSize : currentRoot;
}

} // namespace quolm::ui
