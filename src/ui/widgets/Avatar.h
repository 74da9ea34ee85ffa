#pragma once

#include <QWidget>

namespace quolm::ui {

// A person's initial on a tinted circle with a presence dot in its lower
// right corner: green while online, muted while not. Assistive technology
// hears an image named "Name, Presence".
class Avatar final : public QWidget {
    Q_OBJECT
public:
    explicit Avatar(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    // The first character a reader sees in the name, leading spaces skipped,
    // upper-cased; "?" when the name has none.
    QString initial() const { return m_initial; }
    static QString initialOf(const QString &name);

    void setOnline(bool online);
    bool online() const { return m_online; }
    // The word for the current presence ("Online" / "Offline"), which the
    // accessible name carries after the name.
    void setPresenceText(const QString &text);

    // The circle's size in pixels; 32 unless set.
    void setDiameter(int pixels);
    int diameter() const { return m_diameter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleName();

    QString m_name;
    QString m_initial;
    QString m_presence;
    int m_diameter = 32;
    bool m_online = false;
};

} // namespace quolm::ui
