/*
 * Carries out voice operations and gathers what the screens show in one state object, announced by
 * a signal that carries no data. A join gets credentials, enters the room through the transport,
 * then claims the endpoint; leaving undoes both. Messages go through the shared line, whose change
 * signal comes back here and publishes. Operations are coroutines, so after a wait they check that
 * the object still exists and, where the result belongs to an account, that the session generation
 * is unchanged. The joining key, set before the first wait, keeps joins and leaves from
 * overlapping.
 */
#include "ui/voice/VoiceFlow.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/OrderVoiceJoin.h"
#include "ui/orders/VoiceInBrowser.h"
#include "ui/voice/PushToTalkHotkey.h"
#include "ui/voice/VoiceEndpointClaim.h"
#include "ui/voice/VoiceJoinOptions.h"
#include "ui/voice/VoiceMessageLine.h"
#include "ui/voice/VoiceTransport.h"

#include <QJsonObject>
#include <QPointer>

namespace quolm::ui {
namespace {

// A refused answer fails with its `error`, else the caller's code.
void throwUnlessOk(const HttpResponse &response, const QString &fallback) {
    // The throw is meant for the calling coroutine's own try block, where the catch turns the code
    // into a message.
    if (!response.ok())
        throw response.refusal(fallback);
}

// Only a JSON true counts. A missing group reads as an empty object and a missing name as
// undefined, so both give false, as do 1 and "true".
bool flag(const QJsonObject &answer, QLatin1StringView group, QLatin1StringView name) {
    return answer.value(group).toObject().value(name) == QJsonValue(true);
}

// The chosen device when the new list still has it, else the first listed.
QString keptOrFirst(const QString &chosen, const QList<AudioRoomKit::Device> &devices) {
    // With "b" chosen, the list a, b keeps "b", while the list a, c falls back to "a". An empty
    // choice skips the match and takes the first device.
    for (const AudioRoomKit::Device &device : devices) {
        if (!chosen.isEmpty() && device.deviceId == chosen)
            return chosen;
    }
    // An empty list gives an empty id, which the state reads as the system default.
    return devices.isEmpty() ? QString() : devices.first().deviceId;
}

} // namespace

// The hotkey is built from references held in m_setup, so m_setup must stay declared before
// m_hotkey in the class: members are initialised in declaration order, and the setup parameter has
// been moved from by then.
VoiceFlow::VoiceFlow(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_hotkey(std::make_unique<PushToTalkHotkey>(m_setup.bridge, m_setup.preferences)) {
    m_state.insideHost = m_setup.bridge.insideHost();
    m_state.hotkey = m_hotkey->key();
    connect(m_hotkey.get(), &PushToTalkHotkey::changed, this, &VoiceFlow::showHotkey);
    // The key talks only in push-to-talk mode and while connected; a missed
    // press is silent.
    connect(m_hotkey.get(), &PushToTalkHotkey::pressed, this, [this] { runDetached(talkDown()); });
    connect(m_hotkey.get(), &PushToTalkHotkey::released, this, [this] { runDetached(talkUp()); });
    m_state.roomLanguageDefault = resolveRoomLanguage(m_setup.preferences, m_setup.language.code());
    m_state.messageLine = m_setup.line.text();
    if (m_setup.transport) {
        m_state.snapshot = m_setup.transport->current();
        connect(m_setup.transport, &VoiceTransport::changed, this, &VoiceFlow::setSnapshot);
        connect(m_setup.transport, &VoiceTransport::localAudioLevel, this, [this](int level) {
            // A level still on its way after the session ended shows nothing.
            if (!connected() || level == m_level)
                return;
            // The last level is remembered so that repeats are dropped: 40, 40, 41 emits 40 and
            // 41. It also tells setSnapshot whether a final 0 is still owed.
            m_level = level;
            Q_EMIT microphoneLevelChanged(level);
        });
    }
    // A takeover writes here too.
    connect(&m_setup.line, &VoiceMessageLine::changed, this, [this](const QString &text) {
        // resetAccount relies on this check: it empties its own copy first, so the line's change
        // finds equal texts and causes no extra publish.
        if (text == m_state.messageLine)
            return;
        m_state.messageLine = text;
        publish();
    });
}

VoiceFlow::~VoiceFlow() {
    // The shell ends: the key goes back to the desktop.
    m_hotkey->stop();
}

// Copies the hotkey's key, registration and error together, so the screens don't see a new key
// beside the old key's error.
void VoiceFlow::showHotkey() {
    m_state.hotkey = m_hotkey->key();
    m_state.hotkeyRegistered = m_hotkey->registered();
    m_state.hotkeyError = m_hotkey->error();
    publish();
}

QString VoiceFlow::resolveRoomLanguage(Preferences &preferences, const QString &interfaceLanguage) {
    // A stored language counts only while the list contains it; otherwise the interface language
    // decides. The result is written back, so a later change of interface language does not move a
    // default that is still listed.
    const std::optional<QString> stored = preferences.value(roomLanguageKey);
    const QString resolved =
        stored && LanguageList::contains(*stored) ? *stored : LanguageList::resolve(interfaceLanguage);
    preferences.setValue(roomLanguageKey, resolved);
    return resolved;
}

bool VoiceFlow::connected() const {
    // Any other state text, including one for a connection still being made, counts as not
    // connected.
    return m_state.snapshot.state == QLatin1String("connected");
}

bool VoiceFlow::sameSession(quint64 generation) const {
    // Callers take the generation before a wait and compare it afterwards; a difference means the
    // answer belongs to an earlier session and must not touch the state.
    return m_setup.api.sessionGeneration() == generation;
}

void VoiceFlow::publish() {
    Q_EMIT changed();
}

void VoiceFlow::setSnapshot(const VoiceSnapshot &snapshot) {
    if (snapshot == m_state.snapshot)
        return;
    // The snapshot is stored before the signals go out, so a listener that reads the state on
    // level 0 already finds the session ended. Without this 0 the meter would stay at its last
    // value, as later levels are dropped while not connected.
    m_state.snapshot = snapshot;
    if (!connected() && m_level != 0) {
        m_level = 0;
        Q_EMIT microphoneLevelChanged(0);
    }
    publish();
}

void VoiceFlow::setJoiningKey(std::optional<QString> key) {
    if (key == m_state.joiningKey)
        return;
    m_state.joiningKey = std::move(key);
    publish();
}

void VoiceFlow::showMessage(const QString &key, const QString &error) {
    // Null, the default argument, means a message without an error. An empty but non-null string
    // still fills the error placeholder.
    const QString text = error.isNull() ? m_setup.language.translate(key)
                                        : m_setup.language.translate(key, {{QStringLiteral("error"), error}});
    // The line announces the change; its handler publishes.
    m_setup.line.setText(text);
}

void VoiceFlow::clearMessage() {
    m_setup.line.setText({});
}

// Drops what belongs to the account; device choices, push-to-talk and the voice snapshot stay.
// Clearing the joining key frees the guard for the next account, since a join from the old session
// returns without clearing it.
void VoiceFlow::resetAccount() {
    m_state.rooms.clear();
    m_state.roomsLoading = false;
    m_state.joiningKey.reset();
    m_state.messageLine.clear();
    m_setup.line.setText({});
    publish();
}

QCoro::Task<> VoiceFlow::refreshVoiceRooms() {
    // One refresh at a time: one asked for meanwhile runs once more after
    // it (for the account of that moment), so the list ends as fresh as the
    // last request wanted.
    if (m_refreshing) {
        // One flag holds any number of requests: three calls made during a running pass lead to
        // one further pass, not three.
        m_refreshAgain = true;
        m_refreshAgainGeneration = m_setup.api.sessionGeneration();
        co_return;
    }
    // The guarded pointer lives in the coroutine's frame and turns null when the object is
    // destroyed, so it can be tested after a wait when members can no longer be touched.
    QPointer<VoiceFlow> self(this);
    m_refreshing = true;
    do {
        // Cleared before the pass starts, so a request that arrives during the pass sets it again
        // and is not lost.
        m_refreshAgain = false;
        m_state.roomsLoading = true;
        publish();
        // The generation is read anew for each pass, so a repeat runs for the account signed in at
        // that moment.
        auto once = refreshOnce(m_setup.api.sessionGeneration());
        co_await std::move(once);
        if (!self)
            co_return;
        // A pass asked for by an account that has gone meanwhile is dropped.
    } while (m_refreshAgain && sameSession(m_refreshAgainGeneration));
    m_refreshAgain = false;
    m_refreshing = false;
    m_state.roomsLoading = false;
    publish();
}

// Runs one pass and lets no failure out: each one ends as a message or, for an outdated session,
// in silence. The loop in refreshVoiceRooms depends on this to reach the lines that reset its
// flags.
QCoro::Task<> VoiceFlow::refreshOnce(quint64 generation) {
    QPointer<VoiceFlow> self(this);
    try {
        {
            // A health request that fails, or is answered with a failure,
            // keeps what desktop voice was, and no rooms are asked for.
            auto health = m_setup.api.plainRequest(QStringLiteral("/health"));
            const HttpResponse response = co_await std::move(health);
            if (!self || !sameSession(generation))
                co_return;
            throwUnlessOk(response, QStringLiteral("UNKNOWN"));
            const QJsonObject answer = response.json();
            // Both flags must be true: a configured signer without a configured coordinator leaves
            // desktop voice off. The result is published before the rooms are requested, so it
            // stands even if that request fails.
            m_state.desktopReady =
                flag(answer, QLatin1StringView("voiceTransport"), QLatin1StringView("signerConfigured")) &&
                flag(answer, QLatin1StringView("voiceEndpoint"), QLatin1StringView("coordinatorConfigured"));
            publish();
        }
        auto request = m_setup.api.authorizedRequest(QStringLiteral("/api/v1/voice/rooms"));
        const HttpResponse response = co_await std::move(request);
        if (!self || !sameSession(generation))
            co_return;
        throwUnlessOk(response, QStringLiteral("VOICE_ROOMS_FAILED"));
        m_state.rooms = VoiceRoom::listFromJson(response.json());
        // The new rooms need no publish here, because refreshVoiceRooms publishes once its passes
        // are over.
        clearMessage();
    } catch (...) {
        if (!self || !sameSession(generation))
            co_return;
        showMessage(QStringLiteral("voice.loadFailed"), currentFailureCodeOr(QStringLiteral("UNKNOWN")));
    }
}

// Only the path takes the encoded id; the joining key and the claim context carry it as given.
QCoro::Task<> VoiceFlow::joinOrderVoice(QString orderId) {
    auto joining =
        joinWithToken(QStringLiteral("/api/v1/orders/") + HttpClient::encodeComponent(orderId) +
                          QStringLiteral("/voice/token"),
                      OrderVoiceJoin::keyFor(orderId), ClaimContext{QStringLiteral("order"), orderId});
    co_await std::move(joining);
}

QCoro::Task<> VoiceFlow::joinRoomVoice(QString roomId) {
    auto joining =
        joinWithToken(QStringLiteral("/api/v1/voice/rooms/") + HttpClient::encodeComponent(roomId) +
                          QStringLiteral("/token"),
                      QStringLiteral("room-") + roomId, ClaimContext{QStringLiteral("room"), roomId});
    co_await std::move(joining);
}

QCoro::Task<> VoiceFlow::joinWithToken(QString path, QString joiningKey, ClaimContext context) {
    // The joining key is the one guard against overlapping voice work.
    if (m_state.joiningKey)
        co_return;
    const quint64 generation = m_setup.api.sessionGeneration();
    QPointer<VoiceFlow> self(this);
    // Set before the first wait, so a second click during the token request finds the key and
    // returns.
    setJoiningKey(joiningKey);
    std::optional<VoiceCredentials> credentials;
    try {
        auto request = m_setup.api.authorizedRequest(path, RequestOptions::postJson({}));
        const HttpResponse response = co_await std::move(request);
        if (!self || !sameSession(generation))
            co_return;
        throwUnlessOk(response, QStringLiteral("VOICE_TOKEN_FAILED"));
        credentials =
            VoiceCredentials::fromJson(response.json().value(QLatin1StringView("voice")).toObject());
        // A successful answer without usable credentials is handled like a refusal and reaches the
        // same catch.
        if (!credentials)
            throw Failure(QStringLiteral("VOICE_TOKEN_FAILED"));
    } catch (...) {
        // An outdated join leaves the key alone, since by now it may belong to an operation of the
        // next account.
        if (!self || !sameSession(generation))
            co_return;
        showMessage(QStringLiteral("voice.joinFailed"),
                    currentFailureCodeOr(QStringLiteral("VOICE_TOKEN_FAILED")));
        setJoiningKey(std::nullopt);
        co_return;
    }
    // Asked separately from the generation, which can still match while a sign-out is under way.
    // The join then ends without a message but must free the key.
    if (signingOut()) {
        setJoiningKey(std::nullopt);
        co_return;
    }
    auto joining = enterAndClaim(*credentials, context);
    co_await std::move(joining);
}

// For a caller that already holds credentials: the same guard and key as joinWithToken, without
// the token request.
QCoro::Task<> VoiceFlow::joinVoice(VoiceCredentials credentials, QString joiningKey, ClaimContext context) {
    if (signingOut() || m_state.joiningKey)
        co_return;
    setJoiningKey(joiningKey);
    auto joining = enterAndClaim(credentials, context);
    co_await std::move(joining);
}

bool VoiceFlow::signingOut() const {
    // An unset function means no sign-out; calling an empty std::function would throw.
    return m_setup.signingOut && m_setup.signingOut();
}

QCoro::Task<> VoiceFlow::enterAndClaim(VoiceCredentials credentials, ClaimContext context) {
    const quint64 generation = m_setup.api.sessionGeneration();
    QPointer<VoiceFlow> self(this);
    try {
        // A missing transport is raised inside the try, so it takes the common way out: message
        // shown, key freed.
        if (!m_setup.transport)
            throw Failure(QStringLiteral("VOICE_TRANSPORT_FAILED"));
        VoiceJoinOptions options;
        options.publishAudio = true;
        if (!m_state.chosenMicrophone.isEmpty())
            options.microphoneId = m_state.chosenMicrophone;
        if (!m_state.chosenSpeaker.isEmpty())
            options.speakerId = m_state.chosenSpeaker;
        // In push-to-talk the room is entered muted, so nothing is sent until the key is pressed.
        options.muted = m_state.pushToTalk;
        {
            auto join = m_setup.transport->join(credentials, options);
            co_await std::move(join);
        }
        // A sign-out or another account meanwhile: the sign-out stops the
        // claim and leaves the room itself.
        if (!self || !sameSession(generation))
            co_return;
        // The failure is carried out of the catch as a code because C++ allows no co_await inside
        // a handler, and leaving the room has to be awaited.
        std::optional<QString> claimError;
        try {
            auto claim = m_setup.claim.claim(context);
            co_await std::move(claim);
        } catch (...) {
            claimError = currentFailureCodeOr(QStringLiteral("VOICE_TRANSPORT_FAILED"));
        }
        if (claimError) {
            // Never in a room without the claim.
            if (self && m_setup.transport) {
                // A failure to leave is swallowed so that the message names the claim's failure,
                // the reason the join ended.
                try {
                    auto leave = m_setup.transport->leave();
                    co_await std::move(leave);
                } catch (...) {
                }
            }
            // Thrown to the outer catch, which shows the join failure and frees the key if the
            // session is still the same.
            throw Failure(*claimError);
        }
        if (!self || !sameSession(generation))
            co_return;
        showMessage(QStringLiteral("voice.connected"));
    } catch (...) {
        if (!self || !sameSession(generation))
            co_return;
        showMessage(QStringLiteral("voice.joinFailed"),
                    currentFailureCodeOr(QStringLiteral("VOICE_TRANSPORT_FAILED")));
        setJoiningKey(std::nullopt);
        co_return;
    }
    // The key is freed before the devices are listed, so a slow listing does not block a leave or
    // another join.
    setJoiningKey(std::nullopt);
    auto listing = listDevicesFor(false, Listing::AfterJoin);
    co_await std::move(listing);
}

QCoro::Task<> VoiceFlow::leaveVoice() {
    if (m_state.joiningKey)
        co_return;
    QPointer<VoiceFlow> self(this);
    setJoiningKey(QStringLiteral("leave"));
    try {
        // Without a transport there is no room to leave, but the claim is still released.
        if (m_setup.transport) {
            auto leave = m_setup.transport->leave();
            co_await std::move(leave);
        }
        if (!self)
            co_return;
        // Released only after the leave has finished, so the account's endpoint stays held while
        // this client is still leaving the room. The release reports no failure of its own.
        auto release = m_setup.claim.release();
        co_await std::move(release);
        if (!self)
            co_return;
        showMessage(QStringLiteral("voice.disconnected"));
    } catch (...) {
        if (!self)
            co_return;
        showMessage(QStringLiteral("voice.leaveFailed"),
                    currentFailureCodeOr(QStringLiteral("VOICE_LEAVE_FAILED")));
    }
    // An account change meanwhile cleared the key already.
    if (m_state.joiningKey == QStringLiteral("leave"))
        setJoiningKey(std::nullopt);
}

QCoro::Task<> VoiceFlow::toggleMute() {
    QPointer<VoiceFlow> self(this);
    try {
        if (!m_setup.transport)
            throw Failure(QStringLiteral("VOICE_CONTROL_FAILED"));
        // The target is the opposite of the transport's last snapshot, and nothing is changed
        // here: the screens follow when the transport reports its new snapshot.
        auto muting = m_setup.transport->setMuted(!m_state.snapshot.muted);
        co_await std::move(muting);
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("voice.controlFailed"),
                        currentFailureCodeOr(QStringLiteral("VOICE_CONTROL_FAILED")));
    }
}

QCoro::Task<> VoiceFlow::togglePushToTalk() {
    QPointer<VoiceFlow> self(this);
    // The mode changes at once, even outside a room; the next join then reads it to decide whether
    // to enter muted.
    m_state.pushToTalk = !m_state.pushToTalk;
    publish();
    m_hotkey->setWanted(m_state.pushToTalk);
    if (!connected() || !m_setup.transport)
        co_return;
    try {
        // Talking starts held back in push-to-talk, open without it.
        auto muting = m_setup.transport->setMuted(m_state.pushToTalk);
        co_await std::move(muting);
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("voice.controlFailed"),
                        currentFailureCodeOr(QStringLiteral("VOICE_CONTROL_FAILED")));
    }
}

QCoro::Task<> VoiceFlow::setMutedQuietly(bool muted) {
    // Checked at each press and release. If the mode is switched off while the key is held, the
    // later release is ignored and does not mute a microphone that is now meant to stay open.
    if (!m_state.pushToTalk || !connected() || !m_setup.transport)
        co_return;
    try {
        auto muting = m_setup.transport->setMuted(muted);
        co_await std::move(muting);
    } catch (...) {
        // A missed talk press is not worth a message.
    }
}

QCoro::Task<> VoiceFlow::talkDown() {
    auto talking = setMutedQuietly(false);
    co_await std::move(talking);
}

QCoro::Task<> VoiceFlow::talkUp() {
    auto stopping = setMutedQuietly(true);
    co_await std::move(stopping);
}

void VoiceFlow::chooseHotkey(const QString &key) {
    // The state is not written here; it follows through showHotkey when the hotkey reports a
    // change.
    m_hotkey->setKey(key);
}

QCoro::Task<> VoiceFlow::listDevices(bool requestPermission) {
    auto listing = listDevicesFor(requestPermission, Listing::Asked);
    co_await std::move(listing);
}

QCoro::Task<> VoiceFlow::listDevicesFor(bool requestPermission, Listing listing) {
    QPointer<VoiceFlow> self(this);
    try {
        if (!m_setup.transport)
            throw Failure(QStringLiteral("DEVICE_ERROR"));
        // Both lists are asked for at once.
        auto microphoneListing = m_setup.transport->microphoneList(requestPermission);
        auto speakerListing = m_setup.transport->speakerList(requestPermission);
        // Both answers are awaited before anything is stored, so a failure of either leaves the
        // former lists and choices as they were.
        QList<AudioRoomKit::Device> microphones = co_await std::move(microphoneListing);
        QList<AudioRoomKit::Device> speakers = co_await std::move(speakerListing);
        if (!self)
            co_return;
        // The choices are worked out before the lists are moved into the state, as a moved-from
        // list can no longer be searched. If a headset chosen earlier is gone, the first listed
        // device takes its place.
        m_state.chosenMicrophone = keptOrFirst(m_state.chosenMicrophone, microphones);
        m_state.chosenSpeaker = keptOrFirst(m_state.chosenSpeaker, speakers);
        m_state.microphones = std::move(microphones);
        m_state.speakers = std::move(speakers);
        // The listing after a join leaves "connected" on the line.
        if (listing == Listing::Asked)
            clearMessage();
        publish();
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("voice.deviceFailed"),
                        currentFailureCodeOr(QStringLiteral("DEVICE_ERROR")));
    }
}

QCoro::Task<> VoiceFlow::chooseMicrophone(QString deviceId) {
    QPointer<VoiceFlow> self(this);
    // Stored before the transport is asked, so a choice made outside a room is kept for the next
    // join, and a failed switch does not undo it.
    m_state.chosenMicrophone = deviceId;
    publish();
    if (!connected() || !m_setup.transport)
        co_return;
    try {
        auto choosing = m_setup.transport->setMicrophone(deviceId);
        co_await std::move(choosing);
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("voice.deviceFailed"),
                        currentFailureCodeOr(QStringLiteral("DEVICE_ERROR")));
    }
}

QCoro::Task<> VoiceFlow::chooseSpeaker(QString deviceId) {
    QPointer<VoiceFlow> self(this);
    m_state.chosenSpeaker = deviceId;
    publish();
    try {
        // Unlike the microphone, the speaker is passed on even when not connected, and a missing
        // transport is reported instead of passed over.
        if (!m_setup.transport)
            throw Failure(QStringLiteral("DEVICE_ERROR"));
        auto choosing = m_setup.transport->setSpeaker(deviceId);
        co_await std::move(choosing);
    } catch (...) {
        if (self)
            showMessage(QStringLiteral("voice.deviceFailed"),
                        currentFailureCodeOr(QStringLiteral("DEVICE_ERROR")));
    }
}

QCoro::Task<> VoiceFlow::setRoomLanguage(QString roomId, QString languageCode) {
    const quint64 generation = m_setup.api.sessionGeneration();
    QPointer<VoiceFlow> self(this);
    try {
        RequestOptions options =
            RequestOptions::postJson({{QStringLiteral("preferredLanguage"), languageCode}});
        // postJson supplies the body; only the method is replaced.
        options.method = "PATCH";
        auto request = m_setup.api.authorizedRequest(QStringLiteral("/api/v1/voice/rooms/") +
                                                         HttpClient::encodeComponent(roomId) +
                                                         QStringLiteral("/me/preferences"),
                                                     std::move(options));
        const HttpResponse response = co_await std::move(request);
        if (!self || !sameSession(generation))
            co_return;
        throwUnlessOk(response, QStringLiteral("VOICE_LANGUAGE_UPDATE_FAILED"));
        // The language the server answers with is stored, not the one requested.
        const QJsonValue saved = response.json().value(QLatin1StringView("preferredLanguage"));
        for (VoiceRoom &room : m_state.rooms) {
            if (room.id != roomId)
                continue;
            // Null, a non-text value or an empty text becomes none, and the room's selector then
            // shows the default room language.
            room.preferredLanguage = saved.isString() && !saved.toString().isEmpty()
                                         ? std::optional(saved.toString())
                                         : std::nullopt;
        }
        // Published apart from the message: when the line already says the language was saved, a
        // second save leaves the text unchanged and the line's handler would publish nothing.
        publish();
        showMessage(QStringLiteral("voice.languageSaved"));
    } catch (...) {
        if (self && sameSession(generation))
            showMessage(QStringLiteral("voice.languageFailed"),
                        currentFailureCodeOr(QStringLiteral("UNKNOWN")));
    }
}

QCoro::Task<> VoiceFlow::openVoiceInBrowser(QString orderId) {
    QPointer<VoiceFlow> self(this);
    auto opening = m_setup.browser.open(orderId);
    const std::optional<QString> error = co_await std::move(opening);
    // No value means the browser opened; an empty text is a failure without a code and is shown as
    // VOICE_NOT_AVAILABLE. The failure goes to the alert, not the message line, and stays silent
    // when no alert is set.
    if (self && error && m_setup.alert)
        m_setup.alert(m_setup.language.translate(
            QStringLiteral("voice.openFailed"),
            {{QStringLiteral("error"), error->isEmpty() ? QStringLiteral("VOICE_NOT_AVAILABLE") : *error}}));
}

} // namespace quolm::ui
