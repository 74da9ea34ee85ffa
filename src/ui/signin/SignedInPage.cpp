#include "ui/signin/SignedInPage.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/widgets/TextLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {

SignedInPage::SignedInPage(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_name(TextLabel::make("signedInName", nullptr, this))
    , m_emailLabel(TextLabel::make("signedInEmailLabel", nullptr, this))
    , m_email(TextLabel::make("signedInEmail", nullptr, this))
    , m_signOut(new QPushButton(this)) {
    setObjectName(QStringLiteral("signedInPage"));
    // One line each, centred: the name and address the account gave.
    for (QLabel *label : {m_name, m_emailLabel, m_email})
        label->setWordWrap(false);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    layout->addWidget(m_emailLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_email, 0, Qt::AlignHCenter);
    layout->addWidget(m_signOut, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(m_signOut, &QPushButton::clicked, this, &SignedInPage::signOutRequested);
    connect(&m_language, &CurrentLanguage::changed, this, &SignedInPage::retranslate);
    retranslate();
}

void SignedInPage::setUser(const QJsonObject &user) {
    m_user = user;
    retranslate();
}

void SignedInPage::retranslate() {
    const QString name = m_user.value(QLatin1String("displayName")).toString();
    const QString email = m_user.value(QLatin1String("email")).toString();
    m_name->setText(name);
    m_name->setAccessibleName(name);
    m_name->setVisible(!name.isEmpty());
    m_emailLabel->setText(m_language.translate(QStringLiteral("account.email")));
    m_emailLabel->setVisible(!email.isEmpty());
    m_email->setText(email);
    m_email->setAccessibleName(m_emailLabel->text());
    m_email->setVisible(!email.isEmpty());
    m_signOut->setText(m_language.translate(QStringLiteral("account.logout")));
    m_signOut->setAccessibleName(m_signOut->text());
}

} // namespace quolm::ui
