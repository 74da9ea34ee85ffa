#pragma once

#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentPicker.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace quolm::ui {

class Badge;
class CurrentLanguage;
class DeviceSettings;
class DraftStore;
class HeadingBlock;
class PresalesChat;
class SupportClient;
class SupportOrdersTab;
class TabStrip;

// The support view: its head, and two tabs, the pre-sales consultation and
// the orders with their support channels. The shell keeps it in place while
// other views show, so the pre-sales chat keeps its state and follows live
// events meanwhile. Each account gets its own pre-sales chat; the pre-sales
// tab is the one shown first, after every account change and whenever
// someone asks for it.
class SupportView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString presalesTab = QStringLiteral("presales");
    static inline const QString ordersTab = QStringLiteral("orders");

    SupportView(SupportClient &client, DraftStore &drafts, DeviceSettings &settings,
                CurrentLanguage &language, SupportOrdersTab *orders, QWidget *parent = nullptr);
    ~SupportView() override;

    // A different key (empty: none yet) starts a fresh pre-sales chat.
    void setAccountKey(const QString &accountKey);
    const QString &accountKey() const { return m_accountKey; }
    void showPresalesTab();
    // The shell shows this view.
    void setShown(bool shown);
    void setWindowActive(bool active);
    void setOffline(bool offline);
    void liveEvent(const QJsonObject &event);
    void setSaver(AttachmentList::Saver saver);
    void setFileChooser(AttachmentPicker::FileChooser chooser);

    QString currentTab() const;
    PresalesChat *presales() const;
    SupportOrdersTab *orders() const { return m_orders; }
    TabStrip *tabs() const { return m_tabs; }
    Badge *presalesBadge() const { return m_badge; }

Q_SIGNALS:
    void presalesUnreadChanged(int count);

private:
    void startChat();
    void selectTab(const QString &key);
    void setPresalesUnread(int count);
    void updateActive();
    void retranslate();

    SupportClient &m_client;
    DraftStore &m_drafts;
    DeviceSettings &m_settings;
    CurrentLanguage &m_language;
    QString m_accountKey;
    bool m_shown = false;
    bool m_windowActive = false;
    bool m_offline = false;
    int m_unread = 0;
    AttachmentList::Saver m_saver;
    AttachmentPicker::FileChooser m_chooser;

    HeadingBlock *m_head;
    QLabel *m_private;
    TabStrip *m_tabs;
    Badge *m_badge;
    QStackedWidget *m_pages;
    QWidget *m_presalesPage;
    QVBoxLayout *m_presalesLayout;
    QPointer<PresalesChat> m_chat;
    SupportOrdersTab *m_orders;
};

} // namespace quolm::ui
