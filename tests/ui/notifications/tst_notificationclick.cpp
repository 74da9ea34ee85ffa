// What a click on a notification asks for, read from the data it carries.

#include "ui/notifications/NotificationClick.h"

#include <QJsonObject>
#include <QTest>

using quolm::ui::NotificationClick;
using Target = NotificationClick::Target;

Q_DECLARE_METATYPE(std::optional<NotificationClick>)

class TestNotificationClick : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheData_data() {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<std::optional<NotificationClick>>("click");
        const auto click = [](Target target, const char *order = "", const char *channel = "") {
            return std::optional<NotificationClick>(
                NotificationClick{target, QString::fromUtf8(order), QString::fromUtf8(channel)});
        };
        QTest::newRow("no data") << QJsonValue() << std::optional<NotificationClick>();
        QTest::newRow("not an object")
            << QJsonValue(QStringLiteral("order-message")) << std::optional<NotificationClick>();
        QTest::newRow("an unknown kind alone")
            << QJsonValue(QJsonObject{{"kind", "x"}}) << std::optional<NotificationClick>();
        QTest::newRow("an empty order id")
            << QJsonValue(QJsonObject{{"kind", "order-update"}, {"serviceOrderId", ""}})
            << std::optional<NotificationClick>();
        QTest::newRow("pre-sales, no order needed")
            << QJsonValue(QJsonObject{{"kind", "support-message"}, {"supportConversationId", "sc_1"}})
            << click(Target::Presales);
        QTest::newRow("an order's support channel")
            << QJsonValue(
                   QJsonObject{{"kind", "order-message"}, {"serviceOrderId", "so_1"}, {"channel", "support"}})
            << click(Target::OrderMessage, "so_1", "support");
        QTest::newRow("any other channel is the team's")
            << QJsonValue(
                   QJsonObject{{"kind", "order-message"}, {"serviceOrderId", "so_1"}, {"channel", "voice"}})
            << click(Target::OrderMessage, "so_1", "team");
        QTest::newRow("a numeric order id")
            << QJsonValue(QJsonObject{{"kind", "order-update"}, {"serviceOrderId", 10418}})
            << click(Target::OrderUpdate, "10418");
        QTest::newRow("an order with an unknown kind")
            << QJsonValue(QJsonObject{{"kind", "x"}, {"serviceOrderId", "so_1"}})
            << click(Target::None, "so_1");
        QTest::newRow("an order without a kind")
            << QJsonValue(QJsonObject{{"serviceOrderId", "so_1"}}) << click(Target::None, "so_1");
    }

    void readsTheData() {
        QFETCH(QJsonValue, data);
        QFETCH(std::optional<NotificationClick>, click);
        QCOMPARE(NotificationClick::fromData(data), click);
    }
};

QTEST_GUILESS_MAIN(TestNotificationClick)
#include "tst_notificationclick.moc"
