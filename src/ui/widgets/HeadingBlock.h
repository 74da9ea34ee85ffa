#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quolm::ui {

// The head of a view: a small upper-case eyebrow, the title, a description,
// and room on the right for actions or a status. Lines left empty are hidden.
class HeadingBlock final : public QWidget {
    Q_OBJECT
public:
    explicit HeadingBlock(QWidget *parent = nullptr);

    void setEyebrow(const QString &text);
    void setTitle(const QString &text);
    void setDescription(const QString &text);
    // Placed on the right, in the order added.
    void addAction(QWidget *widget);
    // A one-line chip on the right (a current value, an id).
    QLabel *addChip(const char *name);

    QLabel *eyebrowLabel() const { return m_eyebrow; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }

private:
    static void setLine(QLabel *label, const QString &text);

    QLabel *m_eyebrow;
    QLabel *m_title;
    QLabel *m_description;
    QHBoxLayout *m_actions;
};

} // namespace quolm::ui
