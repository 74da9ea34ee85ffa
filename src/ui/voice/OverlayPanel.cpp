/*
 * Shows the overlay state in one of two layouts chosen by kind: a column of labels, or a single
 * button that fills the window. State arrives both from the bridge's event and as the result of
 * the commands sent by run, and both paths end in showState. A failed command ends in showError,
 * which writes to the button or to the error label. m_return tells the layouts apart, as it is set
 * only in the controls window. The bridge is held by reference and has to outlive the panel.
 */
#include "ui/voice/OverlayPanel.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/voice/OverlayBridge.h"
#include "ui/widgets/TextLabel.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// Both failure texts carry two languages because the panel has no language setting to choose by.
const QString readFailed = QStringLiteral("Unable to read overlay state / 无法读取浮窗状态");
const QString actionFailed =
    QStringLiteral("操作未完成，请使用托盘返回正常模式 / Use the tray to return to normal mode");

// Room, speaker and caption texts come from other people: the lines show
// them as written.
QLabel *addLabel(QVBoxLayout &layout, const QString &name, QWidget *parent) {
    QLabel *label = TextLabel::make(name, nullptr, parent);
    label->setAccessibleName(name);
    layout.addWidget(label);
    return label;
}

} // namespace

OverlayPanel::OverlayPanel(OverlayBridge &bridge, QString kind, QWidget *parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_kind(std::move(kind)) {
    setObjectName(QStringLiteral("overlayPanel"));
    setProperty("overlayKind", m_kind);
    // Only the panel is painted; the window around it stays transparent.
    setAttribute(Qt::WA_StyledBackground);
    // The selectors depend on the object name set above. An alpha of 224 out of 255 leaves the
    // background about 88 percent opaque.
    setStyleSheet(QStringLiteral("#overlayPanel { background: rgba(12, 14, 20, 224); border-radius: 8px; }"
                                 "#overlayPanel QLabel { color: #f2f4f8; }"));
    // A kind other than "controls" gets the captions layout. The widgets have to exist before the
    // connect below, since showState writes to them.
    if (m_kind == QLatin1String("controls"))
        buildControls();
    else
        buildCaptions();

    connect(&m_bridge, &OverlayBridge::overlayStateChanged, this, &OverlayPanel::showState);
    // Subscribed first, then read: a change in between is not lost.
    runDetached(run(QStringLiteral("voice_overlay_get"), readFailed));
}

void OverlayPanel::buildCaptions() {
    auto *layout = new QVBoxLayout(this);
    m_header = addLabel(*layout, QStringLiteral("overlayHeader"), this);
    // Makes the header the handle for dragging the window; see eventFilter.
    m_header->installEventFilter(this);
    m_status = addLabel(*layout, QStringLiteral("overlayStatus"), this);
    m_captions = addLabel(*layout, QStringLiteral("overlayCaptions"), this);
    layout->addStretch();
    m_footer = addLabel(*layout, QStringLiteral("overlayFooter"), this);
    m_error = addLabel(*layout, QStringLiteral("overlayError"), this);
    // Fills the labels before the first answer: an empty state reads as normal mode with no active
    // room.
    showState(QJsonObject{});
}

void OverlayPanel::buildControls() {
    auto *layout = new QVBoxLayout(this);
    // Without margins and with an expanding size policy, the whole window is the button.
    layout->setContentsMargins(0, 0, 0, 0);
    m_return = new QPushButton(QStringLiteral("Return to normal mode"), this);
    m_return->setObjectName(QStringLiteral("overlayReturnButton"));
    m_return->setAccessibleName(QStringLiteral("Return to normal mode"));
    m_return->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_return);
    connect(m_return, &QPushButton::clicked, this,
            [this] { runDetached(run(QStringLiteral("voice_overlay_normal"), actionFailed)); });
}

void OverlayPanel::showState(const QJsonValue &state) {
    // A value that is not an object becomes an empty one, so missing members read as empty text,
    // false or no captions.
    const QJsonObject overlay = state.toObject();
    const QJsonObject voice = overlay.value(QStringLiteral("voice")).toObject();
    const QString shortcut = overlay.value(QStringLiteral("shortcut")).toString();
    // Kept as a member because eventFilter refuses dragging in game mode.
    m_game = overlay.value(QStringLiteral("game")).toBool();
    setProperty("mode", m_game ? QStringLiteral("game") : QStringLiteral("normal"));
    // The controls window has no labels, so it has to leave before the null label pointers below
    // are used.
    if (m_return) {
        m_return->setToolTip(shortcut);
        return;
    }
    m_header->setText(QStringLiteral("Quolm · ") +
                      (m_game ? QStringLiteral("Game mode") : QStringLiteral("Normal mode")));
    m_status->setText(voice.value(QStringLiteral("status")).toString());
    QStringList lines;
    for (const QJsonValue &entry : voice.value(QStringLiteral("captions")).toArray()) {
        const QJsonObject caption = entry.toObject();
        // The translation is preferred: speaker "A" with original "Hi" and no translation gives
        // "A: Hi"; once a translation "Hallo" is there, the line is "A: Hallo".
        const QString translation = caption.value(QStringLiteral("translation")).toString();
        lines << caption.value(QStringLiteral("speaker")).toString() + QStringLiteral(": ") +
                     (translation.isEmpty() ? caption.value(QStringLiteral("original")).toString()
                                            : translation);
    }
    m_captions->setText(lines.join(QLatin1Char('\n')));
    const QJsonValue room = voice.value(QStringLiteral("room"));
    QString footer = room.isString() ? room.toString() : QStringLiteral("No active room");
    if (!shortcut.isEmpty())
        footer += QStringLiteral(" · ") + shortcut;
    m_footer->setText(footer);
}

void OverlayPanel::showError(const QString &text) {
    // The controls window has no error label, so the button carries the message and gets its usual
    // caption back when the text is empty.
    if (m_return)
        m_return->setText(text.isEmpty() ? QStringLiteral("Return to normal mode") : text);
    else
        m_error->setText(text);
}

QCoro::Task<> OverlayPanel::run(QString command, QString failureText) {
    // The panel may be destroyed while the command is pending; after the co_await, members are
    // touched only if this pointer is still set.
    QPointer<OverlayPanel> self(this);
    // Clears the message of an earlier failure before the new attempt.
    showError({});
    try {
        const QJsonValue state = co_await m_bridge.invoke(command);
        if (self)
            showState(state);
    } catch (...) {
        if (self)
            showError(failureText);
    }
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event) {
    // Only a left press on the header outside game mode starts a drag, and it is then consumed;
    // other events take the normal path. In the controls window m_header is null and no filter is
    // installed.
    if (watched == m_header && event->type() == QEvent::MouseButtonPress && !m_game &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_bridge.startDragging();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quolm::ui
