/*
 * Loads the server's demo world from a JSON fixture and swaps it in as a whole. load works in two
 * phases: it parses and checks the sections into locals, returning at the first problem, and then
 * replaces the members, a phase with no failure return. parseAccounts checks the sign-in section,
 * while the books and the support desk check their own. reset runs the same path again on the
 * remembered file, so a reset is checked as strictly as a first load.
 */
#include "DemoData.h"

#include "common/SafeInteger.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace quolm::devserver {

namespace {

// Returns false so that a caller can report and leave in one statement; error may be null, in
// which case the message is dropped.
bool fail(QString *error, const QString &message) {
    if (error)
        *error = message;
    return false;
}

// The optional "auth" section: {"accounts": [{"id", "username",
// "displayName", "role", "status": "active"|"disabled", "passwordHash",
// website members (WebsiteProfile::fromFixture)}]}. An account without a
// wpUserId takes its place in the list, counted from 1.
bool parseAccounts(const QJsonValue &section, std::vector<AuthAccount> *accounts, QString *why) {
    // Without the section the list stays empty and the load goes on with no accounts.
    if (section.isUndefined())
        return true;
    // Indexing a value that is not an object yields undefined, so this read may come before the
    // isObject test.
    const QJsonValue list = section[QLatin1String("accounts")];
    if (!section.isObject() || !list.isArray()) {
        *why = QStringLiteral("\"auth.accounts\" must be an array");
        return false;
    }
    for (qsizetype i = 0; i < list.toArray().size(); ++i) {
        const QJsonValue entry = list.toArray().at(i);
        // The quote opened here is closed by the text appended to it, as in
        // "auth.accounts[0].status" must be "active" or "disabled". A new message has to close it
        // too.
        const QString where = QStringLiteral("\"auth.accounts[%1]").arg(i);
        for (const char *member : {"id", "username", "displayName", "role", "passwordHash"}) {
            // toString gives empty text for a number, null or absent member, so this one test
            // covers the wrong type as well as the missing value.
            if (entry[QLatin1String(member)].toString().isEmpty()) {
                *why = QStringLiteral("%1.%2\" must be a non-empty string").arg(where, QLatin1String(member));
                return false;
            }
        }
        const QString status = entry[QLatin1String("status")].toString();
        if (status != QLatin1String("active") && status != QLatin1String("disabled")) {
            *why = where + QStringLiteral(".status\" must be \"active\" or \"disabled\"");
            return false;
        }
        QString hashProblem;
        const std::optional<PasswordHash> hash =
            PasswordHash::parse(entry[QLatin1String("passwordHash")].toString(), &hashProblem);
        if (!hash) {
            *why = where + QStringLiteral(".passwordHash\" ") + hashProblem;
            return false;
        }
        QString websiteProblem;
        const std::optional<WebsiteProfile> website =
            WebsiteProfile::fromFixture(entry.toObject(), i + 1, &websiteProblem);
        if (!website) {
            *why = where + websiteProblem;
            return false;
        }
        const QJsonValue userIdValue = entry[QLatin1String("userId")];
        // An absent userId defaults to the position counted from 1, and the default goes through
        // the same duplicate check as a written one. If the first account says 2 and the second
        // says nothing, the second also gets 2 and the file is refused.
        const std::optional<qint64> userId =
            userIdValue.isUndefined() ? std::optional<qint64>(i + 1) : SafeInteger::from(userIdValue, 1);
        if (!userId) {
            *why =
                where + QStringLiteral(".userId\" must be a whole number from 1 to %1").arg(SafeInteger::max);
            return false;
        }
        const QString username = entry[QLatin1String("username")].toString();
        // Only accounts accepted so far are compared, so the later of two clashing entries is the
        // one named. Usernames clash regardless of case, ids only when identical.
        for (const AuthAccount &earlier : *accounts) {
            if (earlier.username.compare(username, Qt::CaseInsensitive) == 0 ||
                earlier.id == entry[QLatin1String("id")].toString()) {
                *why = where + QStringLiteral("\" repeats the id or username of an earlier account");
                return false;
            }
            // The website user id keys the customer's drafts: two accounts
            // sharing one would share them.
            // The voice service tells its users apart by this number.
            if (earlier.userId == *userId) {
                *why = where + QStringLiteral(".userId\" repeats the userId of an earlier account");
                return false;
            }
            if (earlier.website.wpUserId == website->wpUserId) {
                *why = where + QStringLiteral(".wpUserId\" repeats the wpUserId of an earlier account");
                return false;
            }
        }
        // The values are positional and must follow the order in which AuthAccount takes them. On
        // a later failure the accounts already added stay in the list, which is why load passes a
        // local one.
        accounts->push_back(AuthAccount{entry[QLatin1String("id")].toString(), username,
                                        entry[QLatin1String("displayName")].toString(),
                                        entry[QLatin1String("role")].toString(),
                                        status == QLatin1String("disabled"), *hash, *website, *userId});
    }
    return true;
}

} // namespace

bool DemoData::load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read fixture file %1: %2").arg(path, file.errorString()));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return fail(error, QStringLiteral("fixture file %1 is not valid JSON: %2 at offset %3")
                               .arg(path, parseError.errorString())
                               .arg(parseError.offset));
    }
    if (!document.isObject())
        return fail(error,
                    QStringLiteral("fixture file %1 must hold a JSON object at the top level").arg(path));

    // Every section is checked before anything is taken over, so a broken
    // file never leaves the server half-seeded.
    const QJsonObject root = document.object();
    const QJsonValue account = root.value(QLatin1String("account"));
    if (!account.isObject())
        return fail(error, QStringLiteral("fixture file %1: \"account\" must be an object").arg(path));
    const QJsonValue orders = root.value(QLatin1String("orders"));
    if (!orders.isArray())
        return fail(error, QStringLiteral("fixture file %1: \"orders\" must be an array").arg(path));
    // The problem functions answer with empty text when the section is acceptable.
    if (const QString problem = OrderBook::problem(orders.toArray()); !problem.isEmpty())
        return fail(error, QStringLiteral("fixture file %1: %2").arg(path, problem));
    const QJsonValue completions = root.value(QLatin1String("completions"));
    if (const QString problem = CompletionBook::problem(completions); !problem.isEmpty())
        return fail(error, QStringLiteral("fixture file %1: %2").arg(path, problem));
    const QJsonValue messages = root.value(QLatin1String("messages"));
    // The histories are checked against the orders, so this comes after orders is known to be an
    // array.
    if (const QString problem = MessageBook::problem(messages, orders.toArray()); !problem.isEmpty())
        return fail(error, QStringLiteral("fixture file %1: %2").arg(path, problem));
    const QJsonValue voice = root.value(QLatin1String("voice"));
    if (!voice.isObject())
        return fail(error, QStringLiteral("fixture file %1: \"voice\" must be an object").arg(path));
    // Both flags are required: an absent one is not a bool and is refused rather than defaulted.
    for (const char *flag : {"signerConfigured", "coordinatorConfigured"}) {
        if (!voice[QLatin1String(flag)].isBool()) {
            return fail(error, QStringLiteral("fixture file %1: \"voice.%2\" must be true or false")
                                   .arg(path, QLatin1String(flag)));
        }
    }

    QString roomsProblem;
    std::optional<std::vector<VoiceRoomBook::Room>> voiceRooms =
        VoiceRoomBook::parse(voice[QLatin1String("rooms")], &roomsProblem);
    if (!voiceRooms)
        return fail(error, QStringLiteral("fixture file %1: %2").arg(path, roomsProblem));

    std::vector<AuthAccount> accounts;
    QString accountsProblem;
    if (!parseAccounts(root.value(QLatin1String("auth")), &accounts, &accountsProblem))
        return fail(error, QStringLiteral("fixture file %1: %2").arg(path, accountsProblem));
    // The support section is checked with the ids of the fixture's accounts at hand, so the
    // accounts have to be parsed first.
    QStringList accountIds;
    for (const AuthAccount &parsed : accounts)
        accountIds.append(parsed.id);
    QString supportProblem;
    std::optional<SupportDesk::Seed> support =
        SupportDesk::seed(root.value(QLatin1String("support")), accountIds, &supportProblem);
    if (!support)
        return fail(error, QStringLiteral("fixture file %1: %2").arg(path, supportProblem));

    // From here on nothing returns a failure. When reset calls, path refers to m_fixturePath
    // itself, so this assigns the member to itself and changes nothing.
    m_fixturePath = path;
    // The order of these steps matters: the account's id becomes the orders' owner, and the
    // messages below ask the orders for that owner.
    m_account = account.toObject();
    // Orders are the fixture account's; a fresh world has the service up.
    m_orders.replace(m_account.value(QLatin1String("id")).toString(), orders.toArray());
    m_completions.replace(completions);
    // The histories are read as far as the fixture says by the account
    // that owns the orders.
    m_messages.replace(m_orders.ownerAccountId(), messages);
    m_translator = {};
    m_support.replace(std::move(*support));
    m_voice.signerConfigured = voice[QLatin1String("signerConfigured")].toBool();
    m_voice.coordinatorConfigured = voice[QLatin1String("coordinatorConfigured")].toBool();
    m_voiceRooms.replace(std::move(*voiceRooms));
    // The store has no section in the fixture: a reset brings back a healthy
    // store serving its own fixture.
    m_store = {};
    // Every session and device authorization of the old world ends with it.
    m_auth.setAccounts(std::move(accounts));
    m_accountSecurity.clear();
    return true;
}

// The path is set only by a load that passed its checks, so a failed reload keeps both the path
// and the old state, and the file can be corrected and reset again.
bool DemoData::reset(QString *error) {
    if (m_fixturePath.isEmpty())
        return fail(error, QStringLiteral("no fixture file has been loaded yet"));
    return load(m_fixturePath, error);
}

} // namespace quolm::devserver
