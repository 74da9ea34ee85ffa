#pragma once

#include <QObject>
#include <QString>

namespace quolm::ui {

// The voice view's one line of news: the last voice outcome or error. Every
// voice path writes here and the voice screens show it; empty shows nothing.
class VoiceMessageLine final : public QObject {
    Q_OBJECT
public:
    explicit VoiceMessageLine(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    // Announces only a text that differs from the one shown.
    void setText(const QString &text);

Q_SIGNALS:
    void changed(const QString &text);

private:
    QString m_text;
};

} // namespace quolm::ui
