#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace quolm::ui {

void Theme::install(QApplication &app) {
    QDirIterator fonts(QStringLiteral(":/quolm/fonts"), {QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());

    QFont font(QString::fromLatin1(uiFamily));
    font.setPixelSize(16);
    app.setFont(font);

    QFile sheet(QStringLiteral(":/quolm/theme.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace quolm::ui
