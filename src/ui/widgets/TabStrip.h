#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace quolm::ui {

class TabButton;

// A row of tabs of which at most one is current, each known by a key. The
// person picks one by click, by its press action or with the arrow keys;
// Tab reaches the strip at the current tab only, and Left/Right (Home/End)
// move to another tab and pick it, wrapping around at the ends.
class TabStrip final : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    // The button is named "<objectName>Tab_<key>" when the strip has an
    // object name by then. A key already present only changes its text.
    void addTab(const QString &key, const QString &text);
    void setTabText(const QString &key, const QString &text);
    // Picks a tab from code: `currentChanged` is not emitted. An unknown key
    // changes nothing.
    void setCurrent(const QString &key);
    // Empty while no tab is current.
    QString current() const { return m_current; }

    TabButton *button(const QString &key) const;

Q_SIGNALS:
    // The person picked another tab.
    void currentChanged(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tab {
        QString key;
        TabButton *button;
    };

    qsizetype indexOf(const QString &key) const;
    void select(qsizetype index);
    void pickByPerson(qsizetype index);
    void updateFocusStops();

    QHBoxLayout *m_layout;
    QList<Tab> m_tabs;
    QString m_current;
};

} // namespace quolm::ui
