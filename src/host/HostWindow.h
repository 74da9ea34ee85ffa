#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace quolm::host {

// What the shell knows of a window before it creates it.
struct WindowSpec {
    QString label;
    QString title;
    QSize size;
    QSize minimumSize;
};

// A top-level window of the Host, known by its label. The UI layer's widget
// tree is loaded into it.
class HostWindow final : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(const WindowSpec &shape, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    // Replaces whatever page the window shows.
    void setPage(QWidget *page);

    static WindowSpec mainWindowSpec(const QString &title);

private:
    QString m_label;
    QWidget *m_page = nullptr;
};

} // namespace quolm::host
