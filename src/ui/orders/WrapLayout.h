#pragma once

#include <QLayout>
#include <QList>

namespace quolm::ui {

// Lays its items out left to right and starts a new row where the width
// ends, like words in a line of text.
class WrapLayout final : public QLayout {
    Q_OBJECT
public:
    explicit WrapLayout(QWidget *parent = nullptr, int spacing = 8);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items (when place is set) and answers the height they take.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace quolm::ui
