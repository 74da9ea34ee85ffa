/*
 * Loads a named SVG from the resources, writes the asked colour into its source and rasterises it
 * into a pixmap for a QIcon. A file that cannot be opened gives a null pixmap. The colour is fixed
 * at that moment, so another colour needs another icon.
 */
#include "ui/widgets/LineIcon.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quolm::ui {
namespace {

QPixmap render(const QString &name, const QColor &color, int size) {
    QFile file(QStringLiteral(":/quolm/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // name() gives "#rrggbb" without alpha, so only the colour's red, green and blue count.
    svg.replace("currentColor", color.name().toLatin1());
    QSvgRenderer renderer(svg);
    // Drawn at twice the size so the icon stays sharp on a scaled screen.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    // For size 20 the 40-pixel bitmap then counts as 20 logical pixels.
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

} // namespace

QIcon LineIcon::icon(const QString &name, const QColor &color, int size) {
    QIcon result;
    result.addPixmap(render(name, color, size));
    return result;
}

QIcon LineIcon::stateful(const QString &name, const QColor &color, const QColor &active, int size) {
    QIcon result;
    const QPixmap normal = render(name, color, size);
    const QPixmap highlighted = render(name, active, size);
    result.addPixmap(normal, QIcon::Normal, QIcon::Off);
    result.addPixmap(highlighted, QIcon::Normal, QIcon::On);
    result.addPixmap(highlighted, QIcon::Active, QIcon::Off);
    result.addPixmap(highlighted, QIcon::Active, QIcon::On);
    return result;
}

} // namespace quolm::ui
