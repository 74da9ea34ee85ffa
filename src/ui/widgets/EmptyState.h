#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quolm::ui {

// What a view shows where its content would be when there is none: a title,
// a line that says what to do about it, and one way to do it, centred. The
// title is a heading and names the block for assistive technology.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // Empty hides the line.
    void setDescription(const QString &description);

    // A primary button reading `text`, whose click is actionTriggered(). An
    // empty text takes the action away.
    void setActionText(const QString &text);
    // The caller's own control as the action, which the block then owns;
    // null takes the action away. The action it replaces is deleted.
    void setAction(QWidget *action);
    QWidget *action() const { return m_action; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }

Q_SIGNALS:
    void actionTriggered();

private:
    QLabel *m_title;
    QLabel *m_description;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_actionRow;
    QPointer<QWidget> m_action;
    // Set while the action is the block's own button.
    QPointer<QPushButton> m_button;
};

} // namespace quolm::ui
