#pragma once

#include <QWidget>

class QToolButton;

namespace quolm::ui {

// A titled section whose content folds away behind its header button.
// Folding only hides the content; it stays alive and keeps its state.
class CollapsibleSection final : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleSection(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Takes ownership; replaces (and deletes) any earlier content.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *header() const { return m_header; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void sync();

    QToolButton *m_header;
    QWidget *m_content = nullptr;
};

} // namespace quolm::ui
