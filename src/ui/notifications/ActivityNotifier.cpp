#include "ui/notifications/ActivityNotifier.h"

#include "ui/chat/ConversationStore.h"
#include "ui/core/HostBridge.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/OrderJson.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/NotificationPermission.h"
#include "ui/shell/WindowActivity.h"
#include "ui/support/SupportClient.h"
#include "ui/support/SupportMessage.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quolm::ui {
namespace {

const QString supportChannel = QStringLiteral("support");
const QString orderMessageKind = QStringLiteral("order-message");
const QString supportMessageKind = QStringLiteral("support-message");
const QString orderUpdateKind = QStringLiteral("order-update");

// The last message of a list answer, as the server sent it; none for an
// empty list or an answer that is no list.
std::optional<QJsonObject> lastItem(const QByteArray &body) {
    const QJsonArray items = QJsonDocument::fromJson(body).object().value(QLatin1String("items")).toArray();
    if (items.isEmpty())
        return std::nullopt;
    return items.last().toObject();
}

QString idText(const QJsonValue &value) {
    return OrderJson::idText(value).value_or(QString());
}

} // namespace

ActivityNotifier::ActivityNotifier(HostBridge &bridge, CoreApi &api, SupportClient &support,
                                   const WindowActivity &activity, const DeviceSettings &settings,
                                   const OrderStore &orders, const CurrentLanguage &language, QObject *parent)
    : QObject(parent)
    , m_bridge(&bridge)
    , m_api(api)
    , m_support(support)
    , m_activity(activity)
    , m_settings(settings)
    , m_orders(orders)
    , m_language(language) {}

bool ActivityNotifier::mayNotify() const {
    return m_bridge && m_bridge->insideHost() && !m_activity.active() && m_settings.notificationsEnabled();
}

bool ActivityNotifier::stale(quint64 generation) const {
    return generation != m_api.sessionGeneration();
}

QCoro::Task<bool> ActivityNotifier::notificationPermitted() {
    auto asking = NotificationPermission::granted(m_bridge);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> ActivityNotifier::permitted(quint64 generation) {
    if (!mayNotify())
        co_return false;
    const QPointer<ActivityNotifier> self(this);
    auto asking = notificationPermitted();
    const bool granted = co_await std::move(asking);
    co_return self &&granted && !stale(generation);
}

QCoro::Task<bool> ActivityNotifier::permittedAbout(QString id, quint64 generation) {
    if (id.isEmpty())
        co_return false;
    auto asking = permitted(generation);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> ActivityNotifier::postActivityNotification(QString title, QString body, QJsonObject data) {
    const QPointer<ActivityNotifier> self(this);
    const QPointer<HostBridge> bridge = m_bridge;
    if (!bridge || !bridge->insideHost())
        co_return false;
    try {
        auto posting = bridge->invoke(notifyCommand, {{QStringLiteral("title"), title},
                                                      {QStringLiteral("body"), body},
                                                      {QStringLiteral("extra"), data}});
        co_await std::move(posting);
    } catch (...) {
        // The desktop refused or the Host went away: nothing shows, and
        // nothing is tried again.
        co_return false;
    }
    if (self)
        Q_EMIT posted(title, body, data);
    co_return true;
}

QCoro::Task<> ActivityNotifier::notifyOrderMessage(QJsonObject event, QString channel) {
    const quint64 generation = m_api.sessionGeneration();
    const QString orderId = idText(event.value(QLatin1String("serviceOrderId")));
    const QPointer<ActivityNotifier> self(this);
    auto asking = permittedAbout(orderId, generation);
    const bool mayPost = co_await std::move(asking);
    if (!mayPost || !self)
        co_return;
    std::optional<QJsonObject> last;
    try {
        auto request =
            m_api.authorizedRequest(ConversationStore::messagesPath(orderId) + QStringLiteral("?channel=") +
                                    HttpClient::encodeComponent(channel));
        const HttpResponse response = co_await std::move(request);
        if (response.ok())
            last = lastItem(response.body);
    } catch (...) {
    }
    if (!self || stale(generation) || !last ||
        last->value(QLatin1String("senderRole")).toString() == QLatin1String("client"))
        co_return;

    const QList<ClientOrder> &orders = m_orders.orders();
    const auto listed = std::find_if(orders.cbegin(), orders.cend(),
                                     [&](const ClientOrder &order) { return order.id == orderId; });
    const QString number = listed != orders.cend() ? listed->wooOrderId : QStringLiteral("—");
    QString sender = last->value(QLatin1String("senderDisplayName")).toString();
    if (sender.isEmpty())
        sender = QStringLiteral("Quolm");
    const bool support = channel == supportChannel;
    auto posting = postActivityNotification(
        m_language.translate(support ? QStringLiteral("notifications.supportTitle")
                                     : QStringLiteral("notifications.teamTitle")),
        m_language.translate(QStringLiteral("notifications.messageBody"),
                             {{QStringLiteral("order"), number}, {QStringLiteral("sender"), sender}}),
        {{QStringLiteral("kind"), orderMessageKind},
         {QStringLiteral("serviceOrderId"), orderId},
         {QStringLiteral("channel"), support ? supportChannel : QStringLiteral("team")}});
    co_await std::move(posting);
}

QCoro::Task<> ActivityNotifier::notifySupportMessage(QJsonObject event) {
    const quint64 generation = m_api.sessionGeneration();
    const QString conversationId = idText(event.value(QLatin1String("supportConversationId")));
    const QPointer<ActivityNotifier> self(this);
    auto asking = permittedAbout(conversationId, generation);
    const bool mayPost = co_await std::move(asking);
    if (!mayPost || !self)
        co_return;
    std::optional<SupportMessage> last;
    try {
        auto request = m_support.messages(conversationId, 0);
        const QList<SupportMessage> messages = co_await std::move(request);
        if (!messages.isEmpty())
            last = messages.last();
    } catch (...) {
    }
    if (!self || stale(generation) || !last || last->fromClient())
        co_return;
    auto posting =
        postActivityNotification(m_language.translate(QStringLiteral("notifications.supportTitle")),
                                 m_language.translate(QStringLiteral("presales.messages")),
                                 {{QStringLiteral("kind"), supportMessageKind},
                                  {QStringLiteral("supportConversationId"), conversationId}});
    co_await std::move(posting);
}

QCoro::Task<> ActivityNotifier::notifyOrderUpdate(std::optional<ClientOrder> previous, ClientOrder current) {
    // Most order events come while the window is looked at: nothing is
    // worked out for them.
    if (!mayNotify())
        co_return;
    const quint64 generation = m_api.sessionGeneration();
    const std::optional<OrderUpdateBody> notice =
        OrderRules::orderUpdateNotice(previous, current, m_language.translator());
    if (!notice)
        co_return;
    const QPointer<ActivityNotifier> self(this);
    auto asking = permitted(generation);
    const bool mayPost = co_await std::move(asking);
    if (!mayPost || !self)
        co_return;
    auto posting = postActivityNotification(
        m_language.translate(QStringLiteral("notifications.orderUpdateTitle"),
                             {{QStringLiteral("order"), current.wooOrderId}}),
        m_language.translate(notice->key, notice->params),
        {{QStringLiteral("kind"), orderUpdateKind}, {QStringLiteral("serviceOrderId"), current.id}});
    co_await std::move(posting);
}

} // namespace quolm::ui
