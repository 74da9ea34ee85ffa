#pragma once

#include "AccountSecurity.h"
#include "AuthCallLog.h"
#include "AuthState.h"
#include "CompletionBook.h"
#include "MessageBook.h"
#include "OrderBook.h"
#include "StoreSettings.h"
#include "SupportDesk.h"
#include "Translator.h"
#include "VoiceRoomBook.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quolm::devserver {

// What the voice stand-in tells clients about its own configuration. Each
// flag can be flipped at run time through /dev/voice so the client's
// "voice unavailable" paths can be exercised without a real voice service.
struct VoiceSettings {
    bool signerConfigured = false;
    bool coordinatorConfigured = false;
};

// The demo state every endpoint serves: one customer account, their orders
// and the voice configuration. It is seeded from a fixture file and can be
// put back to that file at any time, so a test or a demo always starts from
// a known world.
class DemoData {
public:
    // Reads and checks the fixture at path. On success the whole state is
    // replaced and path becomes the file reset() reads again. On failure
    // nothing changes and error (when given) says what is wrong and where.
    bool load(const QString &path, QString *error = nullptr);

    // Reads the last successfully loaded fixture file again, picking up edits.
    bool reset(QString *error = nullptr);

    const QString &fixturePath() const { return m_fixturePath; }
    const QJsonObject &account() const { return m_account; }
    // The orders belong to the fixture's account.
    OrderBook &orders() { return m_orders; }
    const OrderBook &orders() const { return m_orders; }
    // What the staff handed in on finishing orders, and the customer's decisions.
    CompletionBook &completions() { return m_completions; }
    // The orders' conversations: the fixture's histories and what was written
    // since; a reset brings back the histories alone.
    MessageBook &messages() { return m_messages; }
    // The message translation and its /dev/translate levers; a reset puts
    // back a prompt, working translator.
    Translator &translator() { return m_translator; }
    // The pre-sales conversations, their files and the customers' support
    // progress; a reset brings back the fixture's.
    SupportDesk &support() { return m_support; }
    // The listed voice rooms, the orders' room keys and the customers'
    // room languages.
    VoiceRoomBook &voiceRooms() { return m_voiceRooms; }
    const VoiceRoomBook &voiceRooms() const { return m_voiceRooms; }
    const VoiceSettings &voice() const { return m_voice; }
    void setVoice(const VoiceSettings &voice) { m_voice = voice; }
    const StoreSettings &store() const { return m_store; }
    void setStore(const StoreSettings &store) { m_store = store; }
    AuthState &auth() { return m_auth; }
    const AuthState &auth() const { return m_auth; }
    // Google link states and unlink attempts; a reset forgets them.
    AccountSecurity &accountSecurity() { return m_accountSecurity; }
    // Not part of the fixture: a reset keeps the record of what was asked.
    AuthCallLog &authCalls() { return m_authCalls; }

private:
    QString m_fixturePath;
    QJsonObject m_account;
    OrderBook m_orders;
    CompletionBook m_completions;
    MessageBook m_messages;
    Translator m_translator;
    SupportDesk m_support;
    VoiceSettings m_voice;
    VoiceRoomBook m_voiceRooms;
    StoreSettings m_store;
    AuthState m_auth;
    AccountSecurity m_accountSecurity;
    AuthCallLog m_authCalls;
};

} // namespace quolm::devserver
