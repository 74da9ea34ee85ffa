#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quolm::ui {

class AccountStore;
class CoreApi;

// What the customer can do to the website account from the account view:
// change the display name, link Google in the browser, unlink it with the
// account password. One action at a time: the store's busy flag is set while
// one runs and every action does nothing while it is set. Each reports in the
// store's message line; results for an earlier account are dropped.
class AccountActions final : public QObject {
    Q_OBJECT
public:
    // The longest display name the input takes, in UTF-16 units.
    static constexpr qsizetype maxDisplayNameLength = 40;
    static constexpr qsizetype minDisplayNameLength = 2;

    // Opens a provider's authorization page; raises when it cannot.
    using PageOpener = std::function<QCoro::Task<>(QUrl)>;
    // Asks for the account password; none when the customer cancels.
    using PasswordAsker = std::function<QCoro::Task<std::optional<QString>>()>;

    AccountActions(CoreApi &api, AccountStore &store, PageOpener openPage, QObject *parent = nullptr);

    // Whether the name in the edit text may be saved now: not busy, at least
    // two characters after trimming and not the current name.
    bool canSaveDisplayName() const;
    // Whether Google can be linked now.
    bool canLinkGoogle() const;
    bool googleLinked() const;

    // PATCH /api/v1/account/profile with the trimmed edit text.
    QCoro::Task<> saveDisplayName();
    // POST …/social/google/begin, then opens the authorization page.
    QCoro::Task<> linkGoogle();
    // Asks for the password, then POST …/social/google/reconfirm-unbind.
    QCoro::Task<> unlinkGoogle(PasswordAsker askPassword);

private:
    // Starts an action: busy on, the message line empty. Answers the
    // session generation it runs under.
    quint64 begin();
    // Ends an action begun under `generation`: its failure, if any, shown
    // with the text `failureKey`, and busy off; unless the account changed
    // meanwhile and took the action's state with it.
    void finish(quint64 generation, const QString &failureKey, const QString &failure);

    CoreApi &m_api;
    AccountStore &m_store;
    PageOpener m_openPage;
};

} // namespace quolm::ui
