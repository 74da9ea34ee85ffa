/*
 * Keeps, per account, who holds the voice, how often it has been claimed and whether the desktop
 * lost it, and turns calls into a status and a JSON body. claim and takeOver both raise the
 * generation and install a new holder; takeOver also leaves a takeover entry that decides the
 * answer to later heartbeats and blocks release, until the next claim removes it. None of these
 * methods writes the call list: the caller hands the Answer to record afterwards.
 */
#include "VoiceEndpointBook.h"

namespace quolm::devserver {

namespace {

// A long demo must not grow the call list without end.
constexpr int maxCalls = 500;

QJsonValue textOrNull(const QString &text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

VoiceEndpointBook::Answer refusal(int status, const QString &code) {
    return {status, {{QStringLiteral("error"), code}}};
}

} // namespace

// The counter is shared by all accounts and types and is not rewound by reset, so ids do not
// repeat: ep_raruri_1 may be followed by ep_browser_2.
QString VoiceEndpointBook::nextEndpointId(const QString &type) {
    return QStringLiteral("ep_%1_%2").arg(type).arg(m_nextEndpoint++);
}

// Builds the body shared by the successful answers. A null holder gives null room and endpoint
// fields and generation 0; heartbeat and release overwrite single fields afterwards where the case
// needs it.
QJsonObject VoiceEndpointBook::owner(const char *action, qint64 userId, bool active, const Holder *holder) {
    return {
        {QStringLiteral("ok"), true},
        {QStringLiteral("active"), active},
        {QStringLiteral("action"), QLatin1String(action)},
        {QStringLiteral("userId"), double(userId)},
        {QStringLiteral("roomKey"), holder ? textOrNull(holder->roomKey) : QJsonValue()},
        {QStringLiteral("endpointId"), holder ? textOrNull(holder->endpointId) : QJsonValue()},
        {QStringLiteral("endpointType"), holder ? textOrNull(holder->endpointType) : QJsonValue()},
        {QStringLiteral("generation"), holder ? double(holder->generation) : 0.0},
        {QStringLiteral("takenOverBy"), QJsonValue()},
    };
}

VoiceEndpointBook::Answer VoiceEndpointBook::claim(const QString &accountId, qint64 userId,
                                                   const Context &context, const QString &roomKey) {
    const qint64 generation = ++m_generations[accountId];
    // A claim wins the voice back whoever holds it: the takeover entry has to go, or heartbeat
    // would keep answering from it.
    m_takeovers.remove(accountId);
    const Holder holder{nextEndpointId(QLatin1String(desktopType)), QLatin1String(desktopType), generation,
                        roomKey, context};
    m_holders.insert(accountId, holder);
    return {200, owner("claim", userId, true, &holder)};
}

VoiceEndpointBook::Answer VoiceEndpointBook::heartbeat(const QString &accountId, qint64 userId,
                                                       const Context &context) {
    // The takeover is looked at before the holder, because takeOver stores a holder too, with the
    // earlier context copied in; checked the other way round, a lost voice could be confirmed as
    // active.
    const auto taken = m_takeovers.constFind(accountId);
    if (taken != m_takeovers.cend()) {
        switch (taken->status) {
        case 401:
            return refusal(401, QStringLiteral("AUTH_REQUIRED"));
        case 403:
            return refusal(403, QStringLiteral("VOICE_ENDPOINT_FORBIDDEN"));
        case 404:
            return refusal(404, QStringLiteral("VOICE_ENDPOINT_NOT_CLAIMED"));
        case 409:
            return refusal(409, QStringLiteral("VOICE_ENDPOINT_TAKEN_OVER"));
        default:
            break;
        }
        const auto holder = m_holders.constFind(accountId);
        QJsonObject body = owner("heartbeat", userId, false, holder != m_holders.cend() ? &*holder : nullptr);
        body.insert(QStringLiteral("takenOverBy"),
                    QJsonObject{{QStringLiteral("endpointType"), taken->endpointType}});
        return {200, body};
    }
    const auto holder = m_holders.constFind(accountId);
    if (holder == m_holders.cend())
        return refusal(404, QStringLiteral("VOICE_ENDPOINT_NOT_CLAIMED"));
    // The id is compared as a JSON value, so a claim for the number 7 is not confirmed by a
    // heartbeat for the string "7".
    if (!(holder->context == context))
        return refusal(409, QStringLiteral("VOICE_ENDPOINT_CONTEXT_MISMATCH"));
    return {200, owner("heartbeat", userId, true, &*holder)};
}

VoiceEndpointBook::Answer VoiceEndpointBook::release(const QString &accountId, qint64 userId,
                                                     const Context &context) {
    const auto holder = m_holders.constFind(accountId);
    const bool mine = holder != m_holders.cend() && !m_takeovers.contains(accountId) &&
                      holder->endpointType == QLatin1String(desktopType) && holder->context == context;
    if (!mine) {
        // Nothing of the desktop's to give back: whoever holds the voice keeps it.
        QJsonObject body = owner("release", userId, false, nullptr);
        // value reads without adding an entry, so an account that never claimed gets 0; owner had
        // no holder to take the number from.
        body.insert(QStringLiteral("generation"), double(m_generations.value(accountId)));
        return {200, body};
    }
    // Copied first, since removing the entry destroys what the iterator points at. m_generations
    // is left alone, so a claim after this release gets a higher number than the one released.
    const Holder released = *holder;
    m_holders.remove(accountId);
    return {200, owner("release", userId, false, &released)};
}

QJsonObject VoiceEndpointBook::takeOver(const QString &accountId, qint64 userId, const QString &endpointType,
                                        int status) {
    const qint64 generation = ++m_generations[accountId];
    const auto earlier = m_holders.constFind(accountId);
    Holder holder{nextEndpointId(endpointType), endpointType, generation, {}, {}};
    // The taker inherits the room and context of whoever held the voice; if nobody did, both stay
    // empty and roomKey is answered as null.
    if (earlier != m_holders.cend()) {
        holder.roomKey = earlier->roomKey;
        holder.context = earlier->context;
    }
    m_holders.insert(accountId, holder);
    m_takeovers.insert(accountId, {endpointType, status});
    return owner("claim", userId, true, &holder);
}

void VoiceEndpointBook::record(const QString &action, const QString &accountId, const Context &context,
                               const Answer &answer) {
    // At 500 entries the oldest is dropped before the new one goes in, so the list stays at 500.
    if (m_calls.size() >= maxCalls)
        m_calls.removeFirst();
    QJsonObject call{
        {QStringLiteral("action"), action},
        {QStringLiteral("account"), accountId},
        {QStringLiteral("contextType"), context.type},
        {QStringLiteral("contextId"), context.id.isUndefined() ? QJsonValue() : context.id},
        {QStringLiteral("status"), answer.status},
    };
    // Refusal bodies carry "error" and owner bodies do not, which is what tells the two apart
    // here.
    if (answer.body.contains(QLatin1String("error")))
        call.insert(QStringLiteral("error"), answer.body.value(QLatin1String("error")));
    else {
        call.insert(QStringLiteral("active"), answer.body.value(QLatin1String("active")));
        call.insert(QStringLiteral("generation"), answer.body.value(QLatin1String("generation")));
    }
    m_calls.append(call);
}

QJsonObject VoiceEndpointBook::holders() const {
    QJsonObject holders;
    for (auto it = m_holders.cbegin(); it != m_holders.cend(); ++it) {
        holders.insert(it.key(), QJsonObject{
                                     {QStringLiteral("endpointId"), it->endpointId},
                                     {QStringLiteral("endpointType"), it->endpointType},
                                     {QStringLiteral("generation"), double(it->generation)},
                                     {QStringLiteral("roomKey"), textOrNull(it->roomKey)},
                                     {QStringLiteral("contextType"), textOrNull(it->context.type)},
                                     {QStringLiteral("contextId"),
                                      it->context.id.isUndefined() ? QJsonValue() : it->context.id},
                                     {QStringLiteral("takenOver"), m_takeovers.contains(it.key())},
                                 });
    }
    return holders;
}

void VoiceEndpointBook::reset() {
    m_holders.clear();
    m_generations.clear();
    m_takeovers.clear();
    m_calls = {};
}

} // namespace quolm::devserver
