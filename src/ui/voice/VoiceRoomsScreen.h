#pragma once

#include "ui/voice/VoiceFlowState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quolm::ui {

class CurrentLanguage;
class HeadingBlock;
class HoldToTalkButton;
class OrderStore;
class ProgressBar;
class VoiceDeviceSelector;
class VoiceOrderCard;
class VoiceRoomCard;

// The main window's voice view: the head with its refresh, the voice message
// line, the status panel with the devices, the network, the push-to-talk
// hotkey and the voice controls, a place for the caption panel, the rooms of
// the customer's orders and the support and invited rooms.
//
// It holds no voice logic: it shows the VoiceFlowState it is given and asks
// for every action by a signal. The state arrives every two seconds while a
// room reports its network, so showing it only changes what differs: texts
// are set in place and cards are kept per order and per room, created or
// removed only when the list's members change.
class VoiceRoomsScreen final : public QWidget {
    Q_OBJECT
public:
    VoiceRoomsScreen(OrderStore &orders, const CurrentLanguage &language, QWidget *parent = nullptr);
    ~VoiceRoomsScreen() override;

    void setState(const VoiceFlowState &state);
    const VoiceFlowState &state() const { return m_state; }
    // The kit's microphone level, 0–100.
    void setMicrophoneLevel(int level);
    // An empty container for the caption panel; shown only while it holds a widget.
    QWidget *captionPlace() const { return m_captionPlace; }

Q_SIGNALS:
    void refreshRequested();
    // The "Audio devices" button: list the devices, asking for permission.
    void devicesRequested();
    // Device ids; empty is the system default.
    void microphoneChosen(const QString &deviceId);
    void speakerChosen(const QString &deviceId);
    void hotkeyChosen(const QString &key);
    void pushToTalkToggled();
    void talkDown();
    void talkUp();
    void muteToggled();
    void leaveRequested();
    void orderJoinRequested(const QString &orderId);
    void orderBrowserRequested(const QString &orderId);
    void roomJoinRequested(const QString &roomId);
    void roomLanguageChosen(const QString &roomId, const QString &languageCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderHead();
    void renderMessage();
    void renderStatus();
    void renderNetwork();
    void renderHotkey();
    void renderControls();
    void renderOrders();
    void renderRooms();
    void updateCaptionPlace();
    VoiceOrderCard *makeOrderCard();
    VoiceRoomCard *makeRoomCard();
    QString say(const char *key) const;

    OrderStore &m_orders;
    const CurrentLanguage &m_language;
    VoiceFlowState m_state;

    HeadingBlock *m_head;
    QPushButton *m_refresh;
    QLabel *m_message;
    QLabel *m_panelEyebrow;
    QLabel *m_stateText;
    QLabel *m_roomLine;
    QPushButton *m_devices;
    QLabel *m_microphoneLabel;
    VoiceDeviceSelector *m_microphone;
    ProgressBar *m_level;
    QLabel *m_speakerLabel;
    VoiceDeviceSelector *m_speaker;
    QFrame *m_network;
    QLabel *m_qualityLabel;
    QLabel *m_quality;
    QLabel *m_latencyLabel;
    QLabel *m_latency;
    QLabel *m_lossLabel;
    QLabel *m_loss;
    QLabel *m_hotkeyLabel;
    QComboBox *m_hotkey;
    QLabel *m_hotkeyStatus;
    QPushButton *m_pushToTalk;
    HoldToTalkButton *m_holdToTalk;
    QPushButton *m_mute;
    QPushButton *m_leave;
    QWidget *m_captionPlace;
    QLabel *m_orderTitle;
    QWidget *m_ordersLoading;
    QLabel *m_ordersLoadingText;
    QLabel *m_noOrderRooms;
    QVBoxLayout *m_orderCardsLayout;
    QList<VoiceOrderCard *> m_orderCards;
    QStringList m_orderCardIds;
    QLabel *m_roomTitle;
    QWidget *m_roomsLoading;
    QLabel *m_roomsLoadingText;
    QLabel *m_noRooms;
    QVBoxLayout *m_roomCardsLayout;
    QList<VoiceRoomCard *> m_roomCards;
    QStringList m_roomCardIds;
};

} // namespace quolm::ui
