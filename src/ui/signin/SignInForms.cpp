#include "ui/signin/SignInForms.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/signin/SignInErrorText.h"
#include "ui/signin/SignInFormText.h"
#include "ui/signin/SignInPasswordForm.h"
#include "ui/widgets/TextLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {

namespace {

QFrame *makeRule(QWidget *parent) {
    auto *rule = new QFrame(parent);
    rule->setObjectName(QStringLiteral("signInRule"));
    rule->setFixedHeight(1);
    return rule;
}

} // namespace

SignInForms::SignInForms(CurrentLanguage &language, QString websiteHost, QWidget *parent)
    : QWidget(parent)
    , m_language(language) {
    setObjectName(QStringLiteral("signInForms"));

    m_notice = TextLabel::make("signInNotice", "status", this);
    m_error = TextLabel::make("signInError", "alert", this);
    m_retrySignOut = new QPushButton(this);
    m_retrySignOut->setObjectName(QStringLiteral("signInRetrySignOut"));
    m_retrySignOut->setProperty("variant", QStringLiteral("danger"));
    m_passwordForm = new SignInPasswordForm(language, std::move(websiteHost), this);

    // The badge sits inside the button so that the whole row is one control
    // with one accessible name.
    m_google = new QPushButton(this);
    m_google->setObjectName(QStringLiteral("signInGoogle"));
    m_google->setMinimumHeight(44);
    auto *badge = TextLabel::make("signInGoogleBadge", "badge", m_google);
    badge->setText(QStringLiteral("G"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_googleText = TextLabel::make("signInGoogleText", "buttonText", m_google);
    m_googleText->setWordWrap(false);
    m_googleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *googleRow = new QHBoxLayout(m_google);
    googleRow->setContentsMargins(12, 0, 12, 0);
    googleRow->addStretch();
    googleRow->addWidget(badge);
    googleRow->addWidget(m_googleText);
    googleRow->addStretch();
    m_providerPending = TextLabel::make("signInProviderPending", "muted", this);
    m_providerPending->setAlignment(Qt::AlignHCenter);

    m_or = TextLabel::make("signInOr", "separator", this);
    m_or->setWordWrap(false);
    auto *orRow = new QHBoxLayout;
    orRow->addWidget(makeRule(this), 1);
    orRow->addWidget(m_or);
    orRow->addWidget(makeRule(this), 1);

    m_website = new QPushButton(this);
    m_website->setObjectName(QStringLiteral("signInWebsite"));

    auto *help = new QWidget(this);
    help->setObjectName(QStringLiteral("signInHelp"));
    help->setAttribute(Qt::WA_StyledBackground);
    m_helpTitle = TextLabel::make("signInHelpTitle", "helpTitle", help);
    m_helpBody = TextLabel::make("signInHelpBody", "muted", help);
    auto *helpLayout = new QVBoxLayout(help);
    helpLayout->setContentsMargins(12, 10, 12, 10);
    helpLayout->addWidget(m_helpTitle);
    helpLayout->addWidget(m_helpBody);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_notice);
    layout->addWidget(m_error);
    layout->addWidget(m_retrySignOut);
    layout->addWidget(m_passwordForm);
    layout->addSpacing(4);
    layout->addWidget(m_google);
    layout->addWidget(m_providerPending);
    layout->addLayout(orRow);
    layout->addWidget(m_website);
    layout->addSpacing(4);
    layout->addWidget(help);

    connect(m_passwordForm, &SignInPasswordForm::passwordSubmitted, this, &SignInForms::passwordSubmitted);
    connect(m_passwordForm, &SignInPasswordForm::retryAvailabilityRequested, this,
            &SignInForms::retryAvailabilityRequested);
    connect(m_google, &QPushButton::clicked, this, &SignInForms::googleRequested);
    connect(m_website, &QPushButton::clicked, this, &SignInForms::websiteAuthorizationRequested);
    connect(m_retrySignOut, &QPushButton::clicked, this, &SignInForms::retrySignOutRequested);
    connect(&m_language, &CurrentLanguage::changed, this, &SignInForms::retranslate);
    retranslate();
}

void SignInForms::render(const SignInView &view) {
    m_methods = view.methods;
    m_noticeKey = view.signOutNotice;
    m_errorCode = view.errorCode;
    m_signOutRetry = view.signOutRetry;
    m_passwordForm->render(view.methods.account, view.password, view.signedIn);
    retranslate();
}

void SignInForms::retranslate() {
    const bool googleAvailable = m_methods.google && m_methods.google->available;
    const bool websiteAvailable = !m_methods.account || m_methods.account->websiteAuthorizationAvailable;

    m_notice->setText(m_noticeKey.isEmpty() ? QString() : m_language.translate(m_noticeKey));
    m_notice->setVisible(!m_noticeKey.isEmpty());
    m_error->setText(m_errorCode.isEmpty() ? QString() : SignInErrorText::text(m_language, m_errorCode));
    m_error->setVisible(!m_errorCode.isEmpty());

    m_retrySignOut->setText(m_language.translate(QStringLiteral("account.retryLogout")));
    m_retrySignOut->setAccessibleName(m_retrySignOut->text());
    m_retrySignOut->setVisible(m_signOutRetry);
    m_passwordForm->setVisible(!m_signOutRetry);

    m_googleText->setText(m_language.translate(QStringLiteral("login.google")));
    m_google->setAccessibleName(m_googleText->text());
    m_google->setMinimumWidth(m_googleText->sizeHint().width() + 60);
    m_google->setEnabled(!m_signOutRetry && googleAvailable);
    m_providerPending->setText(m_language.translate(QStringLiteral("login.providerPending")));
    m_providerPending->setVisible(!googleAvailable);

    m_or->setText(m_language.translate(QStringLiteral("login.or")));
    m_website->setText(SignInFormText::text(m_language.code(), SignInFormText::Entry::WebsiteAuthorization));
    m_website->setAccessibleName(m_website->text());
    m_website->setEnabled(!m_signOutRetry && websiteAvailable);

    m_helpTitle->setText(m_language.translate(QStringLiteral("login.helpTitle")));
    m_helpBody->setText(m_language.translate(QStringLiteral("login.helpBody")));
}

} // namespace quolm::ui
