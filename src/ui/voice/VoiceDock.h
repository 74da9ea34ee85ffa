#pragma once

#include "ui/voice/VoiceDockDisplay.h"
#include "ui/voice/VoiceFlowState.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace quolm::ui {

class CurrentLanguage;
class HoldToTalkButton;
class ToggleButton;

// The voice bar at the bottom of every signed-in view: the room and its
// state, push-to-talk or mute, leave, and the way to the voice view. It
// shows the voice state it is given and asks for every change through its
// signals; network reports arrive every two seconds, so a new state
// changes texts and enabled states in place and never rebuilds a widget.
// Its texts are its own, in the dock's language (see VoiceDockText).
class VoiceDock final : public QFrame {
    Q_OBJECT
public:
    explicit VoiceDock(const CurrentLanguage &language, QWidget *parent = nullptr);

    void setState(const VoiceFlowState &state);
    const VoiceFlowState &state() const { return m_state; }
    const VoiceDockDisplay &display() const { return m_display; }
    // The language of the texts shown now: one of VoiceDockText::languages().
    QString textLanguage() const;

    // Places the caption panel and the overlay launch control go into
    // (their layouts take the widget); each is shown only while the dock is
    // active and the place holds a widget.
    QWidget *captionPlace() const { return m_captionPlace; }
    QWidget *overlayPlace() const { return m_overlayPlace; }

Q_SIGNALS:
    // The room button and "Voice & devices": the voice view.
    void roomsRequested();
    void talkDown();
    void talkUp();
    void muteToggled();
    void leaveRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void showRoomText();
    void showPlaces();
    QString text(VoiceDockText::Entry entry) const;

    const CurrentLanguage &m_language;
    VoiceFlowState m_state;
    VoiceDockDisplay m_display;
    QPushButton *m_room;
    QLabel *m_status;
    QWidget *m_captionPlace;
    QWidget *m_overlayPlace;
    HoldToTalkButton *m_talk;
    ToggleButton *m_mute;
    QPushButton *m_leave;
    QPushButton *m_rooms;
    // The tone the room button's dot is painted in now.
    std::optional<VoiceDockDisplay::Dot> m_paintedDot;
};

} // namespace quolm::ui
