/*
 * Builds the voice screen once and then redraws it in place from a stored state, the order store
 * and the current language. setState keeps the new state and redraws everything, a language change
 * does the same, and a change of the order store redraws just the order section. What the person
 * does leaves as signals; m_state is replaced nowhere but in setState, so a button's new text
 * appears with the next state. The card lists are matched by id before the cards are rendered,
 * which keeps existing cards alive across updates.
 */
#include "ui/voice/VoiceRoomsScreen.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/voice/HoldToTalkButton.h"
#include "ui/voice/VoiceDeviceSelector.h"
#include "ui/voice/VoiceNetworkDisplay.h"
#include "ui/voice/VoiceOrderCard.h"
#include "ui/voice/VoiceRoomCard.h"
#include "ui/voice/VoiceRoomsText.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/Card.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/Spinner.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/WidgetPlace.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// The order here is the order of the drop-down, so an index into one fits the other: "F8" is 2 in
// both.
const QStringList hotkeys{QStringLiteral("F6"), QStringLiteral("F7"),  QStringLiteral("F8"),
                          QStringLiteral("F9"), QStringLiteral("F10"), QStringLiteral("F11"),
                          QStringLiteral("F12")};

void setButton(QPushButton *button, const QString &text) {
    ButtonText::set(button, text, text);
}

// Without a variant the property is left unset instead of being set empty.
QPushButton *button(const char *name, QWidget *parent, const char *variant = nullptr) {
    auto *result = new QPushButton(parent);
    result->setObjectName(QString::fromLatin1(name));
    if (variant)
        result->setProperty("variant", QString::fromLatin1(variant));
    return result;
}

// A spinner and its text on one line, for a list that is still on its way.
QWidget *loadingRow(const char *name, QLabel *text, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto *spinner = new Spinner(row);
    // The label was made as a child of the screen; moving it into the row lets one setVisible on
    // the row cover both text and spinner.
    text->setParent(row);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(spinner);
    layout->addWidget(text, 1);
    return row;
}

// Returns the layout, not the widget: callers reach the list through parentWidget(), both to place
// it in the screen and to parent new cards.
QVBoxLayout *cardList(const char *name, QWidget *parent) {
    auto *list = new QWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// Brings a list of cards in line with the ids to show, in their order. The
// card of an id that stays is kept, whatever else of its item changed; a
// card that goes is deleted once the event that removed it is over, since it
// may be the sender of that very event.
template <typename Card, typename Make>
void arrange(QList<Card *> &cards, QStringList &cardIds, const QStringList &ids, QVBoxLayout *layout,
             Make make) {
    // The same ids in the same order need no work here; the caller still renders the cards
    // afterwards, so changed contents are not lost.
    if (ids == cardIds)
        return;
    // For cards a, b, c and new ids c, a, d: c and a are taken from kept, d is made, and b is left
    // over to be removed.
    QList<Card *> gone;
    QHash<QString, Card *> kept;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // cards and cardIds run in parallel. A repeated id keeps its first card alone, since
        // inserting again would replace the entry and lose track of a card.
        if (kept.contains(cardIds.at(i)))
            gone.append(cards.at(i));
        else
            kept.insert(cardIds.at(i), cards.at(i));
    }
    QList<Card *> next;
    for (const QString &id : ids) {
        // take removes the entry, so an id listed twice gets the kept card once and a new one the
        // second time; no card is placed twice.
        Card *card = kept.take(id);
        next.append(card ? card : make());
    }
    gone.append(kept.values());
    for (Card *card : gone) {
        layout->removeWidget(card);
        // Deletion comes later, so until then the card is hidden, to keep it from being seen
        // outside the layout.
        card->hide();
        card->deleteLater();
    }
    // Taking the cards out first lets the next loop append them in the new order; for a card just
    // made, not yet in the layout, this does nothing.
    for (Card *card : next)
        layout->removeWidget(card);
    // Shown now rather than when the layout gets round to it, so the card is
    // there as soon as its item is.
    for (Card *card : next) {
        layout->addWidget(card);
        card->show();
    }
    // From here on cards and ids have equal length and order, which the render loops rely on when
    // they pair by index.
    cards = next;
    cardIds = ids;
}

} // namespace

// The store and the language are kept as references and read again when rendering, so both must
// outlive the screen's use of them. The lists of cards start empty; renderOrders and renderRooms
// fill them.
VoiceRoomsScreen::VoiceRoomsScreen(OrderStore &orders, const CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_orders(orders)
    , m_language(language)
    , m_head(new HeadingBlock(this))
    , m_refresh(button("voiceRefresh", this))
    , m_message(TextLabel::make("voiceMessage", nullptr, this))
    , m_panelEyebrow(TextLabel::make("voicePanelEyebrow", "eyebrow", this))
    , m_stateText(TextLabel::make("voiceStateText", "cardTitle", this))
    , m_roomLine(TextLabel::make("voiceRoomLine", "muted", this))
    , m_devices(button("voiceDevices", this))
    , m_microphoneLabel(TextLabel::make("voiceMicrophoneLabel", "fieldLabel", this))
    , m_microphone(new VoiceDeviceSelector(QStringLiteral("voice.microphoneNumber"), this))
    , m_level(new ProgressBar(this))
    , m_speakerLabel(TextLabel::make("voiceSpeakerLabel", "fieldLabel", this))
    , m_speaker(new VoiceDeviceSelector(QStringLiteral("voice.speakerNumber"), this))
    , m_network(new QFrame(this))
    , m_qualityLabel(TextLabel::make("voiceNetworkQualityLabel", "eyebrow", this))
    , m_quality(TextLabel::make("voiceNetworkQuality", "networkValue", this))
    , m_latencyLabel(TextLabel::make("voiceLatencyLabel", "eyebrow", this))
    , m_latency(TextLabel::make("voiceLatency", "networkFigure", this))
    , m_lossLabel(TextLabel::make("voicePacketLossLabel", "eyebrow", this))
    , m_loss(TextLabel::make("voicePacketLoss", "networkFigure", this))
    , m_hotkeyLabel(TextLabel::make("voiceHotkeyLabel", "fieldLabel", this))
    , m_hotkey(new QComboBox(this))
    , m_hotkeyStatus(TextLabel::make("voiceHotkeyStatus", "muted", this))
    , m_pushToTalk(button("voicePushToTalk", this))
    , m_holdToTalk(new HoldToTalkButton(this))
    , m_mute(button("voiceMute", this))
    , m_leave(button("voiceLeave", this, "danger"))
    , m_captionPlace(WidgetPlace::make("voiceCaptionPlace", Qt::Vertical, this))
    , m_orderTitle(TextLabel::make("voiceOrderRoomsTitle", "sectionTitle", this))
    , m_ordersLoadingText(TextLabel::make("voiceOrdersLoadingText", "status", this))
    , m_noOrderRooms(TextLabel::make("voiceNoOrderRooms", "muted", this))
    , m_orderCardsLayout(cardList("voiceOrderCards", this))
    , m_roomTitle(TextLabel::make("voiceInvitedRoomsTitle", "sectionTitle", this))
    , m_roomsLoadingText(TextLabel::make("voiceRoomsLoadingText", "status", this))
    , m_noRooms(TextLabel::make("voiceNoInvitedRooms", "muted", this))
    , m_roomCardsLayout(cardList("voiceRoomCards", this)) {
    Theme::addSignedInSheets();
    setObjectName(QStringLiteral("voiceRoomsScreen"));
    m_head->setObjectName(QStringLiteral("voiceHead"));
    m_head->addAction(m_refresh);
    LiveRegion::mark(m_message, LiveRegion::Kind::Status);
    m_message->hide();
    m_microphone->setObjectName(QStringLiteral("voiceMicrophone"));
    m_microphoneLabel->setBuddy(m_microphone);
    m_speaker->setObjectName(QStringLiteral("voiceSpeaker"));
    m_speakerLabel->setBuddy(m_speaker);
    m_level->setObjectName(QStringLiteral("voiceMicrophoneLevel"));
    m_network->setObjectName(QStringLiteral("voiceNetwork"));
    m_network->setAttribute(Qt::WA_StyledBackground);
    m_network->setProperty("reconnecting", false);
    m_hotkey->setObjectName(QStringLiteral("voiceHotkey"));
    m_hotkey->addItems(hotkeys);
    m_hotkeyLabel->setBuddy(m_hotkey);
    m_hotkeyStatus->hide();
    m_pushToTalk->setProperty("active", false);
    m_holdToTalk->setObjectName(QStringLiteral("voiceHoldToTalk"));
    m_holdToTalk->setProperty("variant", QStringLiteral("primary"));
    m_holdToTalk->hide();
    // The filter watches for children being added to or removed from the place; updateCaptionPlace
    // then shows it just while it holds a widget.
    m_captionPlace->installEventFilter(this);
    // These rows are built here, not in the initialiser list, and must exist before render()
    // below, which sets their visibility.
    m_ordersLoading = loadingRow("voiceOrdersLoading", m_ordersLoadingText, this);
    m_roomsLoading = loadingRow("voiceRoomsLoading", m_roomsLoadingText, this);

    // The status panel: the state and its room, then the devices, the
    // network, the hotkey and the controls.
    auto *panel = new Card("voiceStatusPanel", this);
    auto *stateRow = new QHBoxLayout;
    auto *stateTexts = new QVBoxLayout;
    stateTexts->setSpacing(4);
    stateTexts->addWidget(m_panelEyebrow);
    stateTexts->addWidget(m_stateText);
    stateTexts->addWidget(m_roomLine);
    stateRow->addLayout(stateTexts, 1);
    stateRow->addWidget(m_devices, 0, Qt::AlignTop);

    auto *devices = new QGridLayout;
    devices->setHorizontalSpacing(16);
    devices->setVerticalSpacing(6);
    devices->addWidget(m_microphoneLabel, 0, 0);
    devices->addWidget(m_speakerLabel, 0, 1);
    devices->addWidget(m_microphone, 1, 0);
    devices->addWidget(m_speaker, 1, 1);
    devices->addWidget(m_level, 2, 0);
    devices->setColumnStretch(0, 1);
    devices->setColumnStretch(1, 1);

    auto *network = new QHBoxLayout(m_network);
    network->setContentsMargins(16, 12, 16, 12);
    network->setSpacing(24);
    // Each pair becomes a column of equal stretch, caption above value, so that the three figures
    // share the width.
    const std::pair<QLabel *, QLabel *> figures[] = {
        {m_qualityLabel, m_quality}, {m_latencyLabel, m_latency}, {m_lossLabel, m_loss}};
    for (const auto &[caption, value] : figures) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(caption);
        column->addWidget(value);
        network->addLayout(column, 1);
    }

    auto *hotkey = new QHBoxLayout;
    hotkey->setSpacing(12);
    hotkey->addWidget(m_hotkeyLabel);
    hotkey->addWidget(m_hotkey);
    hotkey->addWidget(m_hotkeyStatus);
    hotkey->addStretch();

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    // Hold-to-talk and mute sit side by side in the layout, but renderControls shows just one of
    // them at a time. The stretch pushes the leave button to the far end.
    controls->addWidget(m_pushToTalk);
    controls->addWidget(m_holdToTalk);
    controls->addWidget(m_mute);
    controls->addStretch();
    controls->addWidget(m_leave);

    panel->body()->setSpacing(14);
    panel->body()->addLayout(stateRow);
    panel->body()->addLayout(devices);
    panel->body()->addWidget(m_network);
    panel->body()->addLayout(hotkey);
    panel->body()->addLayout(controls);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_head);
    layout->addWidget(m_message);
    layout->addWidget(panel);
    layout->addWidget(m_captionPlace);
    layout->addSpacing(8);
    layout->addWidget(m_orderTitle);
    layout->addWidget(m_ordersLoading);
    layout->addWidget(m_noOrderRooms);
    layout->addWidget(m_orderCardsLayout->parentWidget());
    layout->addSpacing(8);
    layout->addWidget(m_roomTitle);
    layout->addWidget(m_roomsLoading);
    layout->addWidget(m_noRooms);
    layout->addWidget(m_roomCardsLayout->parentWidget());
    layout->addStretch();

    connect(m_refresh, &QPushButton::clicked, this, &VoiceRoomsScreen::refreshRequested);
    connect(m_devices, &QPushButton::clicked, this, &VoiceRoomsScreen::devicesRequested);
    connect(m_microphone, &VoiceDeviceSelector::chosen, this, &VoiceRoomsScreen::microphoneChosen);
    connect(m_speaker, &VoiceDeviceSelector::chosen, this, &VoiceRoomsScreen::speakerChosen);
    // activated is emitted for a person's choice, not for setCurrentIndex. Picking the key already
    // in the state sends nothing; another choice stays shown until the next render selects the
    // state's key again.
    connect(m_hotkey, &QComboBox::activated, this, [this](int index) {
        const QString key = m_hotkey->itemText(index);
        if (key != m_state.hotkey)
            Q_EMIT hotkeyChosen(key);
    });
    connect(m_pushToTalk, &QPushButton::clicked, this, &VoiceRoomsScreen::pushToTalkToggled);
    connect(m_holdToTalk, &HoldToTalkButton::talkDown, this, &VoiceRoomsScreen::talkDown);
    connect(m_holdToTalk, &HoldToTalkButton::talkUp, this, &VoiceRoomsScreen::talkUp);
    connect(m_mute, &QPushButton::clicked, this, &VoiceRoomsScreen::muteToggled);
    connect(m_leave, &QPushButton::clicked, this, &VoiceRoomsScreen::leaveRequested);
    // Orders come from the store and not from m_state, so its change redraws that section alone. A
    // language change touches texts all over and needs the full render.
    connect(&m_orders, &OrderStore::changed, this, &VoiceRoomsScreen::renderOrders);
    connect(&m_language, &CurrentLanguage::changed, this, &VoiceRoomsScreen::render);
    // The first render comes last, when the widgets and layouts it works on exist; it fills in the
    // texts from the initial state.
    render();
}

VoiceRoomsScreen::~VoiceRoomsScreen() = default;

QString VoiceRoomsScreen::say(const char *key) const {
    return m_language.translate(QString::fromLatin1(key));
}

// The state replaces the previous one as a whole, so the caller passes a complete one each time.
// It is stored first because the render steps read m_state.
void VoiceRoomsScreen::setState(const VoiceFlowState &state) {
    m_state = state;
    render();
}

// The level goes straight to the bar and is no part of the state: render() leaves the bar's value
// alone, so redraws do not reset it.
void VoiceRoomsScreen::setMicrophoneLevel(int level) {
    m_level->setValue(level);
}

void VoiceRoomsScreen::render() {
    renderHead();
    renderMessage();
    renderStatus();
    renderNetwork();
    renderHotkey();
    renderControls();
    renderOrders();
    renderRooms();
}

void VoiceRoomsScreen::renderHead() {
    const QString eyebrow = QStringLiteral("Quolm ") + say("nav.voice");
    m_head->setEyebrow(eyebrow);
    m_head->setTitle(say("voice.title"));
    m_head->setDescription(say("voice.desc"));
    // The button reads as loading and cannot be pressed while the rooms are on their way, which
    // stops a second refresh from here.
    setButton(m_refresh, say(m_state.roomsLoading ? "voice.loading" : "voice.refresh"));
    m_refresh->setEnabled(!m_state.roomsLoading);
    TextLabel::setText(m_panelEyebrow, eyebrow);
}

void VoiceRoomsScreen::renderMessage() {
    const QString &state = m_state.snapshot.state;
    const bool error = state == QLatin1String("error");
    const QString tone = error                                 ? QStringLiteral("error")
                         : state == QLatin1String("connected") ? QStringLiteral("success")
                                                               : QString();
    const LiveRegion::Kind kind = error ? LiveRegion::Kind::Alert : LiveRegion::Kind::Status;
    // The kind is marked again just when it changes, and before the text is set, so that the
    // announcement at the end is made with the right kind.
    if (LiveRegion::kindOf(m_message) != kind)
        LiveRegion::mark(m_message, kind);
    Theme::setStyleProperty(m_message, "tone", tone);
    // Compared before the text is set; afterwards the two would be equal and nothing would be
    // announced. Redraws with the same line, such as after a language change, stay silent.
    const bool changed = m_message->text() != m_state.messageLine;
    TextLabel::setText(m_message, m_state.messageLine);
    m_message->setVisible(!m_state.messageLine.isEmpty());
    if (changed)
        LiveRegion::announce(m_message);
}

void VoiceRoomsScreen::renderStatus() {
    const QString &state = m_state.snapshot.state;
    // A state outside these four, the empty one included, reads as idle.
    const char *stateKey = state == QLatin1String("connected") ? "voice.stateConnected"
                           : state == QLatin1String("joining") ? "voice.stateJoining"
                           : state == QLatin1String("leaving") ? "voice.stateLeaving"
                           : state == QLatin1String("error")   ? "voice.stateError"
                                                               : "voice.stateIdle";
    TextLabel::setText(m_stateText, say(stateKey));
    Theme::setStyleProperty(m_stateText, "voiceState", state);
    const std::optional<QString> &room = m_state.snapshot.roomKey;
    // A room key is shown as it is, untranslated; without one the line says whether the desktop is
    // ready.
    TextLabel::setText(m_roomLine,
                       room && !room->isEmpty()
                           ? *room
                           : say(m_state.desktopReady ? "voice.desktopReadyHint" : "voice.desktopPending"));
    setButton(m_devices, say("voice.devices"));
    m_devices->setEnabled(!m_state.joiningKey);

    const Translator &translator = m_language.translator();
    // A selector reads its current entry as its name unless it is given its label's.
    TextLabel::setText(m_microphoneLabel, say("voice.microphone"));
    // Taken from the label, so the label's text has to be set first.
    m_microphone->setAccessibleName(m_microphoneLabel->text());
    TextLabel::setText(m_speakerLabel, say("voice.speaker"));
    m_speaker->setAccessibleName(m_speakerLabel->text());
    m_microphone->render(m_state.microphones, m_state.chosenMicrophone, translator);
    m_speaker->render(m_state.speakers, m_state.chosenSpeaker, translator);
    m_level->setAccessibleName(
        VoiceRoomsText::text(m_language.code(), VoiceRoomsText::Entry::MicrophoneLevel));
}

void VoiceRoomsScreen::renderNetwork() {
    const VoiceSnapshot &snapshot = m_state.snapshot;
    Theme::setStyleProperty(m_network, "reconnecting", snapshot.reconnecting);
    TextLabel::setText(m_qualityLabel, say("voice.networkQuality"));
    TextLabel::setText(m_latencyLabel, say("voice.latency"));
    TextLabel::setText(m_lossLabel, say("voice.packetLoss"));
    // The worse direction counts: an uplink grade of 2 and a downlink grade of 4 give 4, the poor
    // text. Reconnecting and disconnected take precedence over any grade.
    TextLabel::setText(m_quality, VoiceNetworkDisplay::quality(snapshot, m_language.translator()));
    // Round trips of 40.5 and 32 ms show as "41 ms"; a larger loss of 0.4 shows as "0%".
    TextLabel::setText(m_latency, VoiceNetworkDisplay::latency(snapshot));
    TextLabel::setText(m_loss, VoiceNetworkDisplay::packetLoss(snapshot));
}

void VoiceRoomsScreen::renderHotkey() {
    TextLabel::setText(m_hotkeyLabel, say("voice.pttHotkey"));
    m_hotkey->setAccessibleName(m_hotkeyLabel->text());
    {
        const QSignalBlocker quiet(m_hotkey);
        // A key outside the list gives -1, which max turns into 0, so F6 is shown while the state
        // keeps its own key.
        m_hotkey->setCurrentIndex(std::max(0, int(hotkeys.indexOf(m_state.hotkey))));
    }
    // The global hotkey is a service of the desktop shell.
    m_hotkey->setEnabled(m_state.insideHost);
    // Outside the Host no key is ever registered: a status would wait
    // forever.
    m_hotkeyStatus->setVisible(m_state.pushToTalk && m_state.insideHost);
    if (!m_state.pushToTalk || !m_state.insideHost)
        return;
    // Registered wins over an error; with neither, the registration is still awaited and the
    // joining text stands in.
    const QString status = m_state.hotkeyRegistered
                               ? m_language.translate(QStringLiteral("voice.pttHotkeyReady"),
                                                      {{QStringLiteral("key"), m_state.hotkey}})
                           : !m_state.hotkeyError.isEmpty()
                               ? m_language.translate(QStringLiteral("voice.pttHotkeyUnavailable"),
                                                      {{QStringLiteral("error"), m_state.hotkeyError}})
                               : say("voice.stateJoining");
    TextLabel::setText(m_hotkeyStatus, status);
    Theme::setStyleProperty(m_hotkeyStatus, "tone",
                            m_state.hotkeyRegistered         ? QStringLiteral("success")
                            : !m_state.hotkeyError.isEmpty() ? QStringLiteral("error")
                                                             : QString());
}

void VoiceRoomsScreen::renderControls() {
    const bool connected = m_state.snapshot.state == QLatin1String("connected");
    setButton(m_pushToTalk, say(m_state.pushToTalk ? "voice.pttOn" : "voice.pttOff"));
    Theme::setStyleProperty(m_pushToTalk, "active", m_state.pushToTalk);
    setButton(m_holdToTalk, say("voice.holdToTalk"));
    m_holdToTalk->setEnabled(connected);
    // Push-to-talk decides which of two buttons is there: hold-to-talk when it is on, mute when it
    // is off. Both are enabled only while connected, whereas the mode itself can be switched at
    // any time.
    m_holdToTalk->setVisible(m_state.pushToTalk);
    setButton(m_mute, say(m_state.snapshot.muted ? "voice.unmute" : "voice.mute"));
    m_mute->setEnabled(connected);
    m_mute->setVisible(!m_state.pushToTalk);
    setButton(m_leave, say("voice.leave"));
    m_leave->setEnabled(connected && !m_state.joiningKey);
}

void VoiceRoomsScreen::renderOrders() {
    TextLabel::setText(m_orderTitle, say("voice.orderRooms"));
    TextLabel::setText(m_ordersLoadingText, say("orders.refreshing"));
    TextLabel::setText(m_noOrderRooms, say("voice.noOrderRooms"));
    QList<const ClientOrder *> shown;
    QStringList ids;
    for (const ClientOrder &order : m_orders.orders()) {
        if (order.voiceAvailable) {
            shown.append(&order);
            ids.append(order.id);
        }
    }
    // The loading row appears only when there is nothing to show yet. During a later refresh the
    // existing cards stay, and if the orders held none with voice, the empty text stays too.
    const bool waiting = m_orders.loading() && m_orders.orders().isEmpty();
    m_ordersLoading->setVisible(waiting);
    m_noOrderRooms->setVisible(!waiting && shown.isEmpty());
    arrange(m_orderCards, m_orderCardIds, ids, m_orderCardsLayout, [this] { return makeOrderCard(); });
    for (qsizetype i = 0; i < shown.size(); ++i)
        m_orderCards.at(i)->render(*shown.at(i), m_state.desktopReady, m_state.joiningKey,
                                   m_language.translator());
}

void VoiceRoomsScreen::renderRooms() {
    TextLabel::setText(m_roomTitle, say("voice.invitedRooms"));
    TextLabel::setText(m_roomsLoadingText, say("voice.loading"));
    TextLabel::setText(m_noRooms, say("voice.noInvitedRooms"));
    QList<const VoiceRoom *> shown;
    QStringList ids;
    for (const VoiceRoom &room : m_state.rooms) {
        // Archived rooms are left out of the ids, so a room that becomes archived loses its card
        // at the next render.
        if (!room.archived()) {
            shown.append(&room);
            ids.append(room.id);
        }
    }
    // The whole list is tested here, archived rooms included: with archived rooms alone the empty
    // text shows, even during a refresh.
    const bool waiting = m_state.roomsLoading && m_state.rooms.isEmpty();
    m_roomsLoading->setVisible(waiting);
    m_noRooms->setVisible(!waiting && shown.isEmpty());
    arrange(m_roomCards, m_roomCardIds, ids, m_roomCardsLayout, [this] { return makeRoomCard(); });
    for (qsizetype i = 0; i < shown.size(); ++i)
        m_roomCards.at(i)->render(*shown.at(i), m_state.joiningKey, m_state.roomLanguageDefault,
                                  m_language.translator());
}

VoiceOrderCard *VoiceRoomsScreen::makeOrderCard() {
    // The list widget becomes the parent and owns the card. Signals are connected once here, as
    // kept cards are reused; the order id arrives with the render that follows.
    auto *card = new VoiceOrderCard(m_orderCardsLayout->parentWidget());
    connect(card, &VoiceOrderCard::joinRequested, this, &VoiceRoomsScreen::orderJoinRequested);
    connect(card, &VoiceOrderCard::browserRequested, this, &VoiceRoomsScreen::orderBrowserRequested);
    return card;
}

VoiceRoomCard *VoiceRoomsScreen::makeRoomCard() {
    auto *card = new VoiceRoomCard(m_roomCardsLayout->parentWidget());
    connect(card, &VoiceRoomCard::joinRequested, this, &VoiceRoomsScreen::roomJoinRequested);
    connect(card, &VoiceRoomCard::languageChosen, this, &VoiceRoomsScreen::roomLanguageChosen);
    return card;
}

bool VoiceRoomsScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_captionPlace &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        // After the event: a child that is being added is not built yet, and
        // showing the place would show it half made.
        QMetaObject::invokeMethod(this, &VoiceRoomsScreen::updateCaptionPlace, Qt::QueuedConnection);
    }
    // The event is not swallowed: it goes on to the base class whether or not it concerned the
    // place.
    return QWidget::eventFilter(watched, event);
}

void VoiceRoomsScreen::updateCaptionPlace() {
    // Looks at the children as they are now, so several queued calls in a row end in the same
    // result.
    m_captionPlace->setVisible(WidgetPlace::holdsWidget(m_captionPlace));
}

} // namespace quolm::ui
