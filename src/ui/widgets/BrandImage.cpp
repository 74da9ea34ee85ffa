/*
 * Shows an embedded SVG at a fixed size and gives it a picture's role and name for assistive
 * technology.
 */
#include "ui/widgets/BrandImage.h"

#include "ui/widgets/AccessibleFactory.h"

#include <QAccessibleWidget>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(BrandImage *image) {
    return new QAccessibleWidget(image, QAccessible::Graphic);
}

} // namespace

BrandImage::BrandImage(Artwork artwork, QSize size, const QString &text, QWidget *parent)
    : QSvgWidget(resourcePath(artwork), parent) {
    installAccessibleFactory<BrandImage, &accessibleFor>();
    setProperty("role", QStringLiteral("brandImage"));
    setFixedSize(size);
    setAccessibleName(text);
}

QString BrandImage::resourcePath(Artwork artwork) {
    switch (artwork) {
    case Artwork::Panda:
        return QStringLiteral(":/quolm/brand/panda.svg");
    case Artwork::Wordmark:
        return QStringLiteral(":/quolm/brand/wordmark.svg");
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // when a new artwork lacks its path.
    return {};
}

} // namespace quolm::ui
