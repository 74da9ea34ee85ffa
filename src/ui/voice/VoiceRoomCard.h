#pragma once

#include "ui/voice/VoiceRoom.h"

#include <QFrame>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace quolm::ui {

class Translator;

// One support or invited room on the voice view: its kind and occupancy,
// name, whether the customer may join, the customer's language for the room
// and the join. It is rendered in place from each new copy of the room, so
// an open language list survives the view's updates.
class VoiceRoomCard final : public QFrame {
    Q_OBJECT
public:
    explicit VoiceRoomCard(QWidget *parent = nullptr);

    // fallbackLanguage is shown when the room names no language of its own.
    void render(const VoiceRoom &room, const std::optional<QString> &joiningKey,
                const QString &fallbackLanguage, const Translator &translator);
    const QString &roomId() const { return m_roomId; }

    // The joining key of a room's join.
    static QString keyFor(const QString &roomId);

Q_SIGNALS:
    void joinRequested(const QString &roomId);
    void languageChosen(const QString &roomId, const QString &languageCode);

private:
    QString m_roomId;
    QString m_shownLanguage;
    QLabel *m_kind;
    QLabel *m_name;
    QLabel *m_authorized;
    QLabel *m_languageLabel;
    QComboBox *m_language;
    QPushButton *m_join;
};

} // namespace quolm::ui
