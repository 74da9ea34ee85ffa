#pragma once

#include "ui/catalog/HomeInputs.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quolm::ui {

class CurrentLanguage;
class EmptyState;
class HeadingBlock;

// The first view after sign-in: the greeting, the way into the price list
// (all services, or the fun challenges), the current order with its quick
// actions and what happens next. It keeps no state of its own: the shell
// feeds it and acts on what it asks for.
class HomeView final : public QWidget {
    Q_OBJECT
public:
    // The store's loot package, shown on the challenge panel as it is named.
    static inline const QString lootPackageName = QStringLiteral("Loot Connect Challenge");

    explicit HomeView(CurrentLanguage &language, QWidget *parent = nullptr);

    void setInputs(const HomeInputs &inputs);
    const HomeInputs &inputs() const { return m_inputs; }

protected:
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    // category: "all" or "fun".
    void priceListRequested(const QString &category);
    void supportRequested();
    // "My orders": the orders list with no order selected.
    void ordersRequested();
    void orderRequested(const QString &orderId);
    // The order's support conversation.
    void conversationRequested(const QString &orderId);
    void voiceJoinRequested(const QString &orderId);

private:
    QWidget *buildWelcome();
    QWidget *buildChallenge();
    QWidget *buildCurrentOrder();
    QWidget *buildNextSteps();
    void retranslate();
    void render();
    // The four panels in one column or two.
    void arrange(int columns);
    int twoColumnWidth() const;
    QString phrase(const char *english) const;

    CurrentLanguage &m_language;
    HomeInputs m_inputs;
    HeadingBlock *m_heading = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_panels;
    int m_columns = 2;
    QLabel *m_welcomeTitle = nullptr;
    QLabel *m_welcomeText = nullptr;
    QPushButton *m_viewPrices = nullptr;
    QPushButton *m_askSupport = nullptr;
    QLabel *m_challengeText = nullptr;
    QPushButton *m_exploreChallenges = nullptr;
    QLabel *m_orderTitle = nullptr;
    QStackedWidget *m_orderPages = nullptr;
    QWidget *m_orderPage = nullptr;
    QLabel *m_orderNumber = nullptr;
    QLabel *m_orderStatus = nullptr;
    QLabel *m_orderPackage = nullptr;
    QLabel *m_orderTotal = nullptr;
    QLabel *m_factOrdersName = nullptr;
    QLabel *m_factOrders = nullptr;
    QLabel *m_factPeopleName = nullptr;
    QLabel *m_factPeople = nullptr;
    QLabel *m_factVoiceName = nullptr;
    QLabel *m_factVoice = nullptr;
    QPushButton *m_viewOrder = nullptr;
    QPushButton *m_messages = nullptr;
    QPushButton *m_orderVoice = nullptr;
    EmptyState *m_noOrder = nullptr;
    QPushButton *m_noOrderPrices = nullptr;
    QLabel *m_nextTitle = nullptr;
    QList<QLabel *> m_steps;
    QLabel *m_nextNote = nullptr;
    QPushButton *m_myOrders = nullptr;
};

} // namespace quolm::ui
