#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quolm::ui {

class NavigationEntry;

// The side column's navigation entries, one below the other. Assistive
// technology hears a page tab list holding them.
class NavigationList final : public QWidget {
    Q_OBJECT
public:
    explicit NavigationList(QWidget *parent = nullptr);

    void addEntry(NavigationEntry *entry);

private:
    QVBoxLayout *m_layout;
};

} // namespace quolm::ui
