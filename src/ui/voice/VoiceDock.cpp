/*
 * Draws the voice bar from a stored voice state and passes clicks on as signals, without changing
 * that state itself. A new state or a language change both end in render, which derives the
 * display values once and then sets texts, enabled states and visibility on widgets that live as
 * long as the dock. The event filter covers what render is not told about: a new font on the room
 * button, and widgets entering or leaving the two places. Both of those paths read what the last
 * render left behind, so render has to run first, as the constructor sees to.
 */
#include "ui/voice/VoiceDock.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/voice/HoldToTalkButton.h"
#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToggleButton.h"
#include "ui/widgets/WidgetPlace.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace quolm::ui {
namespace {

using Entry = VoiceDockText::Entry;
using Dot = VoiceDockDisplay::Dot;

constexpr int dotSize = 10;
// The room button shows this many characters of the room at most.
constexpr int roomTextLength = 24;

// A group of controls with a name, as a landmark is for a reader.
QAccessibleInterface *accessibleFor(VoiceDock *dock) {
    return new QAccessibleWidget(dock, QAccessible::Grouping);
}

const QColor &dotColour(Dot dot) {
    switch (dot) {
    case Dot::Connected:
        return palette::success;
    case Dot::Reconnecting:
        return palette::warning;
    case Dot::Error:
        return palette::danger;
    case Dot::Idle:
        break;
    }
    return palette::textMuted;
}

// The state's colour as the room button's icon: a style sheet cannot paint
// a dot inside a button's text.
QIcon dotIcon(Dot dot, qreal pixelRatio) {
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 1.5 it is 15
    // by 15 pixels, while the drawing below still counts to 10.
    QPixmap pixmap(QSize(dotSize, dotSize) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColour(dot));
    // One logical pixel stays free on each side, so the smoothed edge of the 8-wide circle is not
    // cut off.
    painter.drawEllipse(QRectF(1, 1, dotSize - 2, dotSize - 2));
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

VoiceDock::VoiceDock(const CurrentLanguage &language, QWidget *parent)
    : QFrame(parent)
    , m_language(language)
    , m_room(new QPushButton(this))
    , m_status(TextLabel::make("voiceDockStatus", nullptr, this))
    , m_captionPlace(WidgetPlace::make("voiceDockCaptionPlace", Qt::Horizontal, this))
    , m_overlayPlace(WidgetPlace::make("voiceDockOverlayPlace", Qt::Horizontal, this))
    , m_talk(new HoldToTalkButton(this))
    , m_mute(new ToggleButton(this))
    , m_leave(new QPushButton(this))
    , m_rooms(new QPushButton(this)) {
    installAccessibleFactory<VoiceDock, &accessibleFor>();
    setObjectName(QStringLiteral("voiceDock"));
    setAttribute(Qt::WA_StyledBackground);

    m_room->setObjectName(QStringLiteral("voiceDockRoom"));
    m_room->setIconSize(QSize(dotSize, dotSize));
    // Inside a QDialog an auto-default button can be pressed by Enter; the bar's plain buttons opt
    // out, so Enter in a dialog's field cannot join, mute or leave by accident.
    m_room->setAutoDefault(false);
    m_room->installEventFilter(this);
    LiveRegion::mark(m_status, LiveRegion::Kind::Status);
    m_talk->setObjectName(QStringLiteral("voiceDockTalk"));
    m_mute->setObjectName(QStringLiteral("voiceDockMute"));
    m_mute->setAutoDefault(false);
    m_leave->setObjectName(QStringLiteral("voiceDockLeave"));
    m_leave->setAutoDefault(false);
    m_rooms->setObjectName(QStringLiteral("voiceDockRooms"));
    m_rooms->setAutoDefault(false);
    for (QPushButton *button :
         {static_cast<QPushButton *>(m_talk), static_cast<QPushButton *>(m_mute), m_leave})
        button->hide();
    m_status->hide();
    // The widgets for these places arrive after construction, through the places' own layouts, so
    // their child events are the only notice the dock gets.
    m_captionPlace->installEventFilter(this);
    m_overlayPlace->installEventFilter(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    layout->addWidget(m_room);
    layout->addWidget(m_status);
    layout->addWidget(m_captionPlace);
    layout->addWidget(m_overlayPlace);
    // The stretch pushes the controls after it to the right edge, while the room, its status and
    // the two places stay on the left.
    layout->addStretch(1);
    layout->addWidget(m_talk);
    layout->addWidget(m_mute);
    layout->addWidget(m_leave);
    layout->addWidget(m_rooms);

    connect(m_room, &QPushButton::clicked, this, &VoiceDock::roomsRequested);
    connect(m_rooms, &QPushButton::clicked, this, &VoiceDock::roomsRequested);
    connect(m_talk, &HoldToTalkButton::talkDown, this, &VoiceDock::talkDown);
    connect(m_talk, &HoldToTalkButton::talkUp, this, &VoiceDock::talkUp);
    connect(m_mute, &QPushButton::clicked, this, &VoiceDock::muteToggled);
    connect(m_leave, &QPushButton::clicked, this, &VoiceDock::leaveRequested);
    // A language change brings no new state, so render works again from the stored one.
    connect(&m_language, &CurrentLanguage::changed, this, &VoiceDock::render);
    render();
}

void VoiceDock::setState(const VoiceFlowState &state) {
    m_state = state;
    render();
}

QString VoiceDock::textLanguage() const {
    return VoiceDockText::language(m_language.localeTag());
}

QString VoiceDock::text(Entry entry) const {
    return VoiceDockText::text(textLanguage(), entry);
}

// The order matters in two spots: m_display must be set before showPlaces reads it, and the room
// button's accessible name before showRoomText shortens it. The rest can run any number of times
// with the same state and gives the same bar.
void VoiceDock::render() {
    const VoiceDockDisplay display = VoiceDockDisplay::from(m_state);
    m_display = display;
    setAccessibleName(text(Entry::Label));

    const QString room = display.room.isEmpty() ? text(Entry::NotConnected) : display.room;
    m_room->setAccessibleName(room);
    m_room->setToolTip(room);
    Theme::setStyleProperty(m_room, "connected", display.live);
    Theme::setStyleProperty(m_room, "hasRoom", !display.room.isEmpty());
    showRoomText();
    // Painting is skipped while the tone stays the same, which spares the frequent updates a new
    // pixmap. The optional is empty at first, so the first render paints even the idle dot.
    if (m_paintedDot != display.dot) {
        m_paintedDot = display.dot;
        m_room->setIcon(dotIcon(display.dot, devicePixelRatioF()));
    }

    TextLabel::setText(m_status, text(display.status));
    m_status->setAccessibleName(m_status->text());
    Theme::setStyleProperty(m_status, "tone", display.live ? QStringLiteral("live") : QString());
    m_status->setVisible(display.active);

    const QString talk = text(Entry::HoldToTalk);
    ButtonText::set(m_talk, talk, talk);
    m_talk->setEnabled(display.talkEnabled);
    // Hold-to-talk and mute share one enabled flag, and their visibility conditions exclude each
    // other, so an active dock shows exactly one of them.
    m_talk->setVisible(display.active && display.pushToTalk);

    const QString mute = text(display.muted ? Entry::Unmute : Entry::Mute);
    ButtonText::set(m_mute, mute, mute);
    m_mute->setOn(display.muted);
    m_mute->setEnabled(display.talkEnabled);
    m_mute->setVisible(display.active && !display.pushToTalk);

    const QString leave = text(Entry::Leave);
    ButtonText::set(m_leave, leave, leave);
    m_leave->setEnabled(display.leaveEnabled);
    // Visible through the whole active time even when disabled: during a join the button is
    // already there but cannot be clicked.
    m_leave->setVisible(display.active);

    const QString rooms = text(Entry::RoomsAndDevices);
    ButtonText::set(m_rooms, rooms, rooms);
    showPlaces();
}

void VoiceDock::showRoomText() {
    // A room key is the server's text and may be long; the bar keeps its
    // room for the controls, and the tooltip and accessible name have it
    // whole.
    const QFontMetrics metrics = m_room->fontMetrics();
    // This is a width, not a character count: with a zero 7 pixels wide the limit is 24 × 7 = 168
    // pixels, so narrow letters may fit more than 24 characters and wide ones fewer.
    const int limit = metrics.horizontalAdvance(QLatin1Char('0')) * roomTextLength;
    m_room->setText(
        ButtonText::literal(metrics.elidedText(m_room->accessibleName(), Qt::ElideMiddle, limit)));
}

// Needs both halves: a widget placed while the dock is idle stays hidden until a render turns
// active, and an active dock does not leave a gap for an empty place.
void VoiceDock::showPlaces() {
    m_captionPlace->setVisible(m_display.active && WidgetPlace::holdsWidget(m_captionPlace));
    m_overlayPlace->setVisible(m_display.active && WidgetPlace::holdsWidget(m_overlayPlace));
}

// Only reacts and never swallows: each event goes on to the base class, so the watched widgets
// still handle it themselves.
bool VoiceDock::eventFilter(QObject *watched, QEvent *event) {
    // The text size or the theme changed the room's font.
    if (watched == m_room && event->type() == QEvent::FontChange)
        showRoomText();
    if ((watched == m_captionPlace || watched == m_overlayPlace) &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        showPlaces();
    return QFrame::eventFilter(watched, event);
}

} // namespace quolm::ui
