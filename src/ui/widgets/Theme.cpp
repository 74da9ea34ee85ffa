#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace quolm::ui {
namespace {

// In cascade order: later sheets refine the earlier ones.
constexpr const char *sheets[] = {
    ":/quolm/theme/base.qss",
    ":/quolm/theme/signin.qss",
    ":/quolm/theme/shell.qss",
    ":/quolm/theme/settings.qss",
};

double currentRoot = 0;

QString sheetSources() {
    QString text;
    for (const char *path : sheets) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString Theme::styleSheet(double rootPixels) {
    static const QString sources = sheetSources();
    static const QRegularExpression remLength(QStringLiteral("(\\d+(?:\\.\\d+)?)rem\\b"));
    QString result;
    result.reserve(sources.size());
    qsizetype last = 0;
    auto matches = remLength.globalMatch(sources);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(sources).mid(last, match.capturedStart() - last);
        const double pixels = match.captured(1).toDouble() * rootPixels;
        // Qt's style sheets take whole pixels for text.
        result += QString::number(std::lround(pixels)) + QLatin1String("px");
        last = match.capturedEnd();
    }
    result += QStringView(sources).mid(last);
    return result;
}

void Theme::install(QApplication &app) {
    QDirIterator fonts(QStringLiteral(":/quolm/fonts"), {QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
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

double Theme::rootTextSize() {
    return currentRoot == 0 ? defaultRootTextSize : currentRoot;
}

} // namespace quolm::ui
