/*
 * Lays out the two brand pictures in a row and keeps the brand role as a dynamic property on the
 * widget. The property is the only store for the role: brandRole() reads it back and
 * setBrandRole() changes it through Theme.
 */
#include "ui/widgets/BrandMark.h"

#include "ui/widgets/BrandImage.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QVariant>

namespace quolm::ui {
namespace {

// Shared by the constructor, getter and setter, so they cannot drift apart.
constexpr const char *roleProperty = "brandRole";

} // namespace

BrandMark::BrandMark(QWidget *parent)
    : QWidget(parent)
    , m_panda(new BrandImage(BrandImage::Artwork::Panda, pandaSize, QStringLiteral("Quolm"), this))
    , m_wordmark(
          new BrandImage(BrandImage::Artwork::Wordmark, wordmarkSize, QStringLiteral("Quolm RARURI"), this)) {
    setProperty("role", QStringLiteral("lumak-brand"));
    setProperty(roleProperty, QStringLiteral("raruri"));
    m_panda->setObjectName(QStringLiteral("brandPanda"));
    m_wordmark->setObjectName(QStringLiteral("brandWordmark"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_panda);
    layout->addWidget(m_wordmark);
    // Takes up the spare width, keeping both pictures together at the leading edge.
    layout->addStretch();
}

QString BrandMark::brandRole() const {
    return property(roleProperty).toString();
}

void BrandMark::setBrandRole(const QString &role) {
    Theme::setStyleProperty(this, roleProperty, role);
}

BrandImage *BrandMark::makePanda(int side, const QString &text, QWidget *parent) {
    auto *panda = new BrandImage(BrandImage::Artwork::Panda, QSize(side, side), text, parent);
    // Same object name as the panda inside the block, so a lookup or style rule by name matches
    // both.
    panda->setObjectName(QStringLiteral("brandPanda"));
    return panda;
}

} // namespace quolm::ui
