#include "ui/signin/SignInDeviceBlock.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/signin/SignInBackText.h"
#include "ui/signin/SignInRecoveryPanel.h"
#include "ui/widgets/TextLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {

SignInDeviceBlock::SignInDeviceBlock(CurrentLanguage &language, const Clock &clock, QString websiteHost,
                                     QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_clock(clock)
    , m_websiteHost(std::move(websiteHost)) {
    setObjectName(QStringLiteral("signInDeviceBlock"));

    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("signInBack"));
    m_back->setProperty("variant", QStringLiteral("ghost"));
    m_codeLabel = TextLabel::make("signInAuthCodeLabel", "eyebrow", this);
    m_codeLabel->setWordWrap(false);
    // The user code comes from the server.
    m_code = TextLabel::make("signInUserCode", "userCode", this);
    m_code->setWordWrap(false);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hint = TextLabel::make("signInBrowserHint", "muted", this);
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("signInCopyCode"));
    m_expiry = TextLabel::make("signInExpiry", "muted", this);

    m_recoverySlot = new QVBoxLayout;
    m_recoverySlot->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_back, 0, Qt::AlignLeft);
    layout->addWidget(m_codeLabel);
    layout->addWidget(m_code);
    layout->addWidget(m_hint);
    layout->addWidget(m_copy, 0, Qt::AlignLeft);
    layout->addLayout(m_recoverySlot);
    layout->addWidget(m_expiry);
    // The centre is as tall as its tallest state; the spare room goes below.
    layout->addStretch();

    // One cancel at a time: clicks while it runs would cancel a flow that is
    // already going away.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!m_view.cancelling)
            Q_EMIT cancelRequested();
    });
    connect(m_copy, &QPushButton::clicked, this, &SignInDeviceBlock::copyCode);
    connect(&m_language, &CurrentLanguage::changed, this, &SignInDeviceBlock::retranslate);
    retranslate();
}

void SignInDeviceBlock::render(const SignInView::Device &view) {
    const bool sameCode = m_view.flow && view.flow && m_view.flow->deviceCode == view.flow->deviceCode;
    m_view = view;
    if (!sameCode) {
        delete m_recovery;
        if (m_view.flow) {
            m_recovery = new SignInRecoveryPanel(m_language, m_clock, m_view.flow->expiresInSeconds, this);
            m_recoverySlot->addWidget(m_recovery);
            connect(m_recovery, &SignInRecoveryPanel::reopenRequested, this, [this] {
                if (m_view.flow)
                    Q_EMIT reopenRequested(m_view.flow->verificationUriComplete);
            });
            connect(m_recovery, &SignInRecoveryPanel::checkRequested, this,
                    &SignInDeviceBlock::checkRequested);
        }
    }
    if (m_recovery)
        m_recovery->render(m_view.recovery, m_view.cancelling);
    retranslate();
}

void SignInDeviceBlock::copyCode() {
    if (m_view.flow)
        QGuiApplication::clipboard()->setText(m_view.flow->userCode);
}

void SignInDeviceBlock::retranslate() {
    const QString &lang = m_language.code();
    m_back->setText(m_view.cancelling ? SignInBackText::returning(lang)
                                      : QStringLiteral("← ") + SignInBackText::label(lang));
    m_back->setAccessibleName(m_view.cancelling ? SignInBackText::returning(lang)
                                                : SignInBackText::label(lang));
    m_back->setEnabled(!m_view.cancelling);
    m_codeLabel->setText(m_language.translate(QStringLiteral("login.authCode")));
    m_code->setText(m_view.flow ? m_view.flow->userCode
                                : m_language.translate(QStringLiteral("login.preparing")));
    m_code->setAccessibleName(m_codeLabel->text());
    m_hint->setText(
        m_language.translate(QStringLiteral("login.browserHint"), {{QStringLiteral("host"), m_websiteHost}}));
    m_copy->setText(m_language.translate(QStringLiteral("login.copyCode")));
    m_copy->setAccessibleName(m_copy->text());
    m_copy->setEnabled(m_view.flow.has_value());
    if (m_view.flow) {
        const int minutes = (qMax(0, m_view.flow->expiresInSeconds) + 59) / 60;
        m_expiry->setText(
            m_language.translate(QStringLiteral("login.expires"), {{QStringLiteral("minutes"), minutes}}));
    } else {
        m_expiry->setText(m_language.translate(QStringLiteral("login.creating")));
    }
}

} // namespace quolm::ui
