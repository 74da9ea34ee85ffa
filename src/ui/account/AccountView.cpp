/*
 * Builds the account page once and then keeps it in step with the store. Each change in the store
 * runs render, which reads the whole state again; a change of language runs retranslate, which
 * sets the fixed texts and ends in render. Input goes the other way: typing is written to the
 * store, and the buttons start detached actions whose results come back through the store's
 * changed signal. Signing out is only passed on as a signal.
 */
#include "ui/account/AccountView.h"

#include "common/Detached.h"
#include "ui/account/AccountActions.h"
#include "ui/account/AccountStore.h"
#include "ui/account/AccountText.h"
#include "ui/account/PasswordConfirmDialog.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/Card.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/LengthValidator.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// A null variant leaves the property unset.
QPushButton *makeButton(const char *name, const char *variant, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (variant)
        button->setProperty("variant", QString::fromLatin1(variant));
    return button;
}

// Qt reads an ampersand in a button's text as a shortcut marker, so the shown text goes through
// ButtonText::literal, while the accessible name keeps the text as given.
void setButtonText(QPushButton *button, const QString &text) {
    button->setText(ButtonText::literal(text));
    button->setAccessibleName(text);
}

// A value read from the website, or "Not yet read" while there is none.
void setValue(QLabel *value, const QLabel *label, const QString &text, const QString &notRead) {
    // An empty text covers both a missing account and an empty field. The accessible name joins
    // label and value, such as "Email: Not yet read", so the label must have its text before this
    // runs.
    value->setText(text.isEmpty() ? notRead : text);
    value->setAccessibleName(label->text() + QStringLiteral(": ") + value->text());
}

// One sign-in method: its name, and its state beside it.
void addMethodRow(QVBoxLayout *body, QLabel *name, QLabel *state) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The stretch of 1 gives the spare width to the name and pushes the state to the right edge.
    row->addWidget(name, 1);
    row->addWidget(state, 0, Qt::AlignRight | Qt::AlignVCenter);
    body->addLayout(row);
}

} // namespace

AccountView::AccountView(AccountStore &store, AccountActions &actions, CurrentLanguage &language,
                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_language(language) {
    Theme::addSignedInSheets();
    setObjectName(QStringLiteral("accountView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(buildHead());
    layout->addSpacing(4);
    layout->addWidget(buildDetails());
    m_message = TextLabel::make("accountMessage", "status", this);
    LiveRegion::mark(m_message, LiveRegion::Kind::Status);
    m_message->hide();
    layout->addWidget(m_message);
    layout->addWidget(buildDisplayName());
    layout->addWidget(buildSignInMethods());
    layout->addWidget(buildSignOut());
    layout->addStretch();

    connect(&m_store, &AccountStore::changed, this, &AccountView::render);
    connect(&m_language, &CurrentLanguage::changed, this, &AccountView::retranslate);
    // This comes last because it writes to widgets made by all the build methods above. It also
    // shows whatever the store already held before the view was connected.
    retranslate();
}

QWidget *AccountView::buildHead() {
    m_head = new HeadingBlock(this);
    m_head->setObjectName(QStringLiteral("accountHead"));
    m_accountChip = m_head->addChip("accountNumber");
    return m_head;
}

QWidget *AccountView::buildDetails() {
    auto *card = new Card("accountDetails", this);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    int row = 0;
    // The label and value are references to the member pointers, so the helper fills in the
    // members themselves. The row is captured by reference too, and the three calls below land in
    // rows 0, 1 and 2.
    const auto addRow = [&](QLabel *&label, QLabel *&value, const char *labelName, const char *valueName) {
        label = TextLabel::make(labelName, "fieldLabel", card);
        value = TextLabel::make(valueName, nullptr, card);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1);
        ++row;
    };
    addRow(m_websiteIdLabel, m_websiteId, "accountWebsiteIdLabel", "accountWebsiteId");
    addRow(m_nameLabel, m_name, "accountDisplayNameLabel", "accountDisplayName");
    addRow(m_emailLabel, m_email, "accountEmailLabel", "accountEmail");
    m_websiteId->setProperty("role", QStringLiteral("mono"));
    // The value column takes the spare width, so the labels stay narrow.
    grid->setColumnStretch(1, 1);
    card->body()->addLayout(grid);
    return card;
}

QWidget *AccountView::buildDisplayName() {
    auto *card = new Card("accountDisplayNameCard", this);
    m_editLabel = TextLabel::make("accountDisplayNameEditLabel", "fieldLabel", card);
    m_edit = new QLineEdit(card);
    m_edit->setObjectName(QStringLiteral("accountDisplayNameEdit"));
    m_edit->setValidator(new LengthValidator(AccountActions::maxDisplayNameLength, m_edit));
    // The label names the input for assistive technology.
    m_editLabel->setBuddy(m_edit);
    m_save = makeButton("accountSaveDisplayName", "primary", card);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_edit, 1);
    row->addWidget(m_save);
    card->body()->addWidget(m_editLabel);
    card->body()->addLayout(row);

    // textEdited fires for the customer's typing but not for setText, so a text that render puts
    // into the input does not return to the store as an edit.
    connect(m_edit, &QLineEdit::textEdited, &m_store, &AccountStore::setEditText);
    // Return in the input reaches this without passing through the button, so a disabled button
    // alone would not stop it; the check is made again here.
    const auto save = [this] {
        if (m_actions.canSaveDisplayName())
            runDetached(m_actions.saveDisplayName());
    };
    connect(m_save, &QPushButton::clicked, this, save);
    connect(m_edit, &QLineEdit::returnPressed, this, save);
    return card;
}

QWidget *AccountView::buildSignInMethods() {
    auto *card = new Card("accountSignInMethods", this);
    m_passwordMethod = TextLabel::make("accountPasswordMethod", "fieldLabel", card);
    m_passwordState = TextLabel::make("accountPasswordState", "methodState", card);
    // The state stays on one line; the method name beside it gets the remaining width.
    m_passwordState->setWordWrap(false);
    m_googleMethod = TextLabel::make("accountGoogleMethod", "fieldLabel", card);
    m_googleState = TextLabel::make("accountGoogleState", "methodState", card);
    m_googleState->setWordWrap(false);
    m_googleDescription = TextLabel::make("accountGoogleDescription", "muted", card);
    m_google = makeButton("accountGoogleButton", nullptr, card);
    addMethodRow(card->body(), m_passwordMethod, m_passwordState);
    addMethodRow(card->body(), m_googleMethod, m_googleState);
    auto *googleRow = new QHBoxLayout;
    googleRow->setContentsMargins(0, 0, 0, 0);
    googleRow->setSpacing(12);
    googleRow->addWidget(m_googleDescription, 1);
    googleRow->addWidget(m_google, 0, Qt::AlignVCenter);
    card->body()->addLayout(googleRow);
    connect(m_google, &QPushButton::clicked, this, &AccountView::onGoogleClicked);
    return card;
}

QWidget *AccountView::buildSignOut() {
    auto *card = new Card("accountSignOutCard", this);
    m_signOutDescription = TextLabel::make("accountSignOutDescription", "muted", card);
    m_signOut = makeButton("signOut", "danger", card);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_signOutDescription, 1);
    row->addWidget(m_signOut, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    // Signal to signal: the view ends no session itself and leaves that to whoever listens.
    connect(m_signOut, &QPushButton::clicked, this, &AccountView::signOutRequested);
    return card;
}

// The same button links and unlinks, so the state at the moment of the click picks the action.
// When Google is neither linked nor open to linking, the click does nothing.
void AccountView::onGoogleClicked() {
    if (m_actions.googleLinked()) {
        // The dialog belongs to this view: should the view go while it is
        // open, the dialog goes with it and counts as cancelled.
        const QPointer<AccountView> self(this);
        // The language code is copied at the click, so the dialog can be opened without reading a
        // member of a view that may be gone.
        const QString code = m_language.code();
        // The captures live in the lambda object and not in the coroutine's frame, so that object
        // must outlive the task it returns. unlinkGoogle takes it by value; passing it on by
        // reference to something longer-lived would break this.
        runDetached(m_actions.unlinkGoogle([self, code]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            auto asked = PasswordConfirmDialog::ask(self, code);
            std::optional<QString> password = co_await std::move(asked);
            co_return password;
        }));
    } else if (m_actions.canLinkGoogle()) {
        runDetached(m_actions.linkGoogle());
    }
}

// The order matters at two points. The edit label gets its text before the input copies it as its
// accessible name, and render comes last because it builds accessible names from the label texts
// set here.
void AccountView::retranslate() {
    const CurrentLanguage &t = m_language;
    m_head->setEyebrow(QStringLiteral("Quolm ACCOUNT"));
    m_head->setTitle(t.translate(QStringLiteral("account.title")));
    m_head->setDescription(t.translate(QStringLiteral("profile.desc")));
    m_websiteIdLabel->setText(t.translate(QStringLiteral("account.websiteId")));
    m_nameLabel->setText(t.translate(QStringLiteral("profile.displayName")));
    m_emailLabel->setText(t.translate(QStringLiteral("account.email")));
    m_editLabel->setText(t.translate(QStringLiteral("profile.displayName")));
    m_edit->setPlaceholderText(t.translate(QStringLiteral("profile.placeholder")));
    // The placeholder is only a hint, so the accessible name repeats the visible label.
    m_edit->setAccessibleName(m_editLabel->text());
    setButtonText(m_save, t.translate(QStringLiteral("profile.save")));
    m_passwordMethod->setText(t.translate(QStringLiteral("login.account")));
    m_googleMethod->setText(t.translate(QStringLiteral("profile.google")));
    m_googleDescription->setText(t.translate(QStringLiteral("profile.googleDesc")));
    m_signOutDescription->setText(t.translate(QStringLiteral("account.logoutDescription")));
    setButtonText(m_signOut, t.translate(QStringLiteral("account.logout")));
    render();
}

// Can run at any time and as often as needed, since it derives everything from the store and the
// actions. It runs even for a single typed character, so steps with an effect beyond setting a
// value, such as the announcement and filling the input, are guarded by a comparison.
void AccountView::render() {
    const CurrentLanguage &t = m_language;
    const QString notRead = t.translate(QStringLiteral("account.notRead"));
    const WebsiteAccount *account = m_store.websiteAccount();
    // Without an id the chip shows "-", while the row in the details shows the "not read" text.
    const QString id = account ? account->wpUserIdText() : QString();
    m_accountChip->setText(t.translate(QStringLiteral("profile.account"),
                                       {{QStringLiteral("id"), id.isEmpty() ? QStringLiteral("-") : id}}));
    m_accountChip->setAccessibleName(m_accountChip->text());
    setValue(m_websiteId, m_websiteIdLabel, id, notRead);
    setValue(m_name, m_nameLabel, account ? account->displayName : QString(), notRead);
    setValue(m_email, m_emailLabel, account ? account->email : QString(), notRead);

    const AccountMessage &message = m_store.message();
    const QString text = AccountText::message(message, t.translator(), t.code());
    // Compared before setText, since afterwards the two would be equal. Without it, each typed
    // character would announce the same message again.
    const bool changed = m_message->text() != text;
    m_message->setText(text);
    m_message->setAccessibleName(text);
    // The kind is set before the announcement below, so a failure is already marked as an alert
    // when it is announced. An empty message goes back to a status and is hidden.
    LiveRegion::mark(m_message, message.failure ? LiveRegion::Kind::Alert : LiveRegion::Kind::Status);
    m_message->setVisible(!text.isEmpty());
    if (changed)
        LiveRegion::announce(m_message);

    // Re-reading its own text leaves the cursor and the undo history alone.
    if (m_edit->text() != m_store.editText())
        m_edit->setText(m_store.editText());
    const bool busy = m_store.busy();
    // The edit text is part of the store, so typing leads here as well and the button follows the
    // name as it is typed.
    m_save->setEnabled(m_actions.canSaveDisplayName());

    const std::optional<WebsiteProfile> &profile = m_store.websiteProfile();
    m_passwordState->setText(AccountText::passwordState(profile, t.translator()));
    m_passwordState->setAccessibleName(m_passwordMethod->text() + QStringLiteral(": ") +
                                       m_passwordState->text());
    // Kept as an optional so that "unknown" stays apart from "unavailable": no account or no value
    // gives the first, a value of false the second.
    const std::optional<bool> password = account ? account->passwordLoginEnabled : std::nullopt;
    Theme::setStyleProperty(m_passwordState, "state",
                            !password
                                ? QStringLiteral("unknown")
                                : (*password ? QStringLiteral("available") : QStringLiteral("unavailable")));
    m_googleState->setText(AccountText::googleState(profile, t.translator()));
    m_googleState->setAccessibleName(m_googleMethod->text() + QStringLiteral(": ") + m_googleState->text());
    // This one answer drives the style, the button's text and its enabling, so the three agree.
    // Unlike the password state, the style has two values: an unlinked or unavailable Google
    // counts as "unknown", and only the text tells them apart.
    const bool linked = m_actions.googleLinked();
    Theme::setStyleProperty(m_googleState, "state",
                            linked ? QStringLiteral("available") : QStringLiteral("unknown"));
    setButtonText(m_google,
                  t.translate(linked ? QStringLiteral("profile.unlink") : QStringLiteral("profile.connect")));
    // Unlinking needs only that no action is running; linking has further conditions, which
    // canLinkGoogle checks.
    m_google->setEnabled(linked ? !busy : m_actions.canLinkGoogle());
    // Signing out waits until the running action has cleared the busy flag.
    m_signOut->setEnabled(!busy);
}

} // namespace quolm::ui
