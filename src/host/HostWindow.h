#pragma once

#include <QPointer>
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
    // The page goes while the window is still whole: its own teardown may
    // still change what it shows (flows woken by the session's end render
    // once more), which needs an intact window around it.
    ~HostWindow() override;

    const QString &label() const { return m_label; }
    // Replaces whatever page the window shows.
    void setPage(QWidget *page);

    static WindowSpec mainWindowSpec(const QString &title);

private:
    QString m_label;
    QPointer<QWidget> m_page;
};

} // namespace quolm::host
