#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quolm::ui {

class OverlayBridge;

// A plain read-out of the overlay state in an overlay window: mode, voice
// status and the latest captions in the captions window, the way back to
// normal mode in the controls window. It keeps itself current from the
// overlay state event and reads the state once when it starts.
class OverlayPanel final : public QWidget {
    Q_OBJECT
public:
    // kind: "captions" or "controls", as the Host marked the window.
    OverlayPanel(OverlayBridge &bridge, QString kind, QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCaptions();
    void buildControls();
    void showState(const QJsonValue &state);
    void showError(const QString &text);
    QCoro::Task<> run(QString command, QString failureText);

    OverlayBridge &m_bridge;
    QString m_kind;
    bool m_game = false;
    QLabel *m_header = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_captions = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_return = nullptr;
};

} // namespace quolm::ui
