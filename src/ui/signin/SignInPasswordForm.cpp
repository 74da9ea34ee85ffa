#include "ui/signin/SignInPasswordForm.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/signin/SignInFormText.h"
#include "ui/widgets/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {

namespace {

using Entry = SignInFormText::Entry;

} // namespace

SignInPasswordForm::SignInPasswordForm(CurrentLanguage &language, QString websiteHost, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_websiteHost(std::move(websiteHost)) {
    setObjectName(QStringLiteral("signInPasswordForm"));

    m_intro = TextLabel::make("signInIntro", "muted", this);

    m_availability = new QWidget(this);
    m_availability->setObjectName(QStringLiteral("signInAvailability"));
    m_availability->setAttribute(Qt::WA_StyledBackground);
    m_availabilityNotice = TextLabel::make("signInAvailabilityNotice", "status", m_availability);
    m_availabilityError = TextLabel::make("signInAvailabilityError", "alert", m_availability);
    m_retry = new QPushButton(m_availability);
    m_retry->setObjectName(QStringLiteral("signInAvailabilityRetry"));
    auto *availabilityLayout = new QVBoxLayout(m_availability);
    availabilityLayout->setContentsMargins(12, 12, 12, 12);
    availabilityLayout->addWidget(m_availabilityNotice);
    availabilityLayout->addWidget(m_availabilityError);
    availabilityLayout->addWidget(m_retry, 0, Qt::AlignLeft);

    // The properties keep the names password managers look for, should the
    // form ever be exposed to one.
    m_accountLabel = TextLabel::make("signInAccountLabel", "fieldLabel", this);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("signInAccount"));
    m_account->setProperty("name", QStringLiteral("username"));
    m_account->setProperty("autocomplete", QStringLiteral("username"));
    m_account->setMaxLength(accountMaxLength);
    m_accountLabel->setBuddy(m_account);

    m_passwordLabel = TextLabel::make("signInPasswordLabel", "fieldLabel", this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("signInPassword"));
    m_password->setProperty("name", QStringLiteral("password"));
    m_password->setProperty("autocomplete", QStringLiteral("current-password"));
    m_password->setMaxLength(passwordMaxLength);
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordLabel->setBuddy(m_password);
    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("signInPasswordToggle"));
    m_toggle->setCheckable(true);
    m_toggle->setProperty("variant", QStringLiteral("ghost"));
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_toggle);

    m_error = TextLabel::make("signInPasswordError", "alert", this);
    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("signInSubmit"));
    m_submit->setProperty("variant", QStringLiteral("primary"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_intro);
    layout->addWidget(m_availability);
    layout->addWidget(m_accountLabel);
    layout->addWidget(m_account);
    layout->addWidget(m_passwordLabel);
    layout->addLayout(passwordRow);
    layout->addWidget(m_error);
    layout->addWidget(m_submit);

    connect(m_toggle, &QPushButton::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        retranslate();
    });
    connect(m_account, &QLineEdit::textChanged, this, &SignInPasswordForm::refresh);
    connect(m_password, &QLineEdit::textChanged, this, &SignInPasswordForm::refresh);
    connect(m_account, &QLineEdit::returnPressed, this, &SignInPasswordForm::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &SignInPasswordForm::submit);
    connect(m_submit, &QPushButton::clicked, this, &SignInPasswordForm::submit);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (!m_view.submitting)
            Q_EMIT retryAvailabilityRequested();
    });
    connect(&m_language, &CurrentLanguage::changed, this, &SignInPasswordForm::retranslate);

    retranslate();
}

void SignInPasswordForm::render(const std::optional<SignInMethod> &method, const SignInView::Password &view,
                                bool signedIn) {
    m_method = method;
    m_view = view;
    if (signedIn)
        m_password->clear();
    retranslate();
}

bool SignInPasswordForm::available() const {
    return m_method && m_method->available && !m_method->bridgeVersion.isEmpty();
}

bool SignInPasswordForm::canSubmit() const {
    return !m_view.submitting && available() && !m_account->text().trimmed().isEmpty() &&
           !m_password->text().isEmpty();
}

void SignInPasswordForm::submit() {
    if (canSubmit())
        Q_EMIT passwordSubmitted(m_account->text().trimmed(), m_password->text());
}

void SignInPasswordForm::retranslate() {
    const QString &lang = m_language.code();
    m_intro->setText(SignInFormText::intro(lang, m_websiteHost));
    const bool serverDown = m_method && m_method->reason == QLatin1String("account_server_unavailable");
    m_availabilityNotice->setText(
        SignInFormText::text(lang, serverDown ? Entry::ServerUnavailable : Entry::AwaitingActivation));
    m_availabilityError->setText(SignInFormText::text(lang, Entry::CheckFailed));
    m_retry->setText(SignInFormText::text(lang, Entry::Retry));
    m_retry->setAccessibleName(m_retry->text());
    m_accountLabel->setText(SignInFormText::text(lang, Entry::Account));
    m_passwordLabel->setText(SignInFormText::text(lang, Entry::Password));
    m_toggle->setText(SignInFormText::text(lang, m_toggle->isChecked() ? Entry::Hide : Entry::Show));
    m_toggle->setAccessibleName(m_toggle->text());
    m_error->setText(m_view.failure ? SignInFormText::failure(lang, *m_view.failure) : QString());
    m_submit->setText(SignInFormText::text(lang, m_view.submitting ? Entry::SigningIn : Entry::SignIn));
    m_submit->setAccessibleName(m_submit->text());
    refresh();
}

void SignInPasswordForm::refresh() {
    const bool open = available();
    const bool editable = open && !m_view.submitting;
    m_availability->setVisible(!open);
    m_availabilityError->setVisible(m_view.availabilityCheckFailed);
    m_retry->setEnabled(!m_view.submitting);
    m_account->setEnabled(editable);
    m_password->setEnabled(editable);
    // The fields stay disabled until the sign-in methods arrive, so the
    // window's first focus landed elsewhere; once they open, typing should
    // go straight into the account field, the first time only.
    if (editable && !m_focusOffered) {
        m_focusOffered = true;
        if (!qobject_cast<QLineEdit *>(window()->focusWidget()))
            m_account->setFocus(Qt::OtherFocusReason);
    }
    m_toggle->setEnabled(editable);
    m_error->setVisible(m_view.failure.has_value());
    m_submit->setEnabled(canSubmit());
}

} // namespace quolm::ui
