#include "ui/signin/SignInScreen.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"
#include "ui/i18n/LanguageSelector.h"
#include "ui/signin/SignInDeviceBlock.h"
#include "ui/signin/SignInForms.h"
#include "ui/widgets/TextLabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace quolm::ui {

namespace {

struct Benefit {
    const char *badge;
    const char *name;
    const char *titleKey;
    const char *bodyKey;
};

constexpr Benefit benefits[] = {
    {"V", "Voice", "login.voiceBenefitTitle", "login.voiceBenefitBody"},
    {"S", "Tracking", "login.trackingBenefitTitle", "login.trackingBenefitBody"},
    {"A", "Assist", "login.assistBenefitTitle", "login.assistBenefitBody"},
};

} // namespace

SignInScreen::SignInScreen(CurrentLanguage &language, const Clock &clock, QString websiteHost,
                           QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_clock(clock)
    , m_websiteHost(websiteHost) {
    setObjectName(QStringLiteral("signInScreen"));
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_outer = outer;
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    outer->addLayout(layout, 1);
    layout->addWidget(buildStory(websiteHost), 5);

    // The card scrolls rather than clipping when large text or a long
    // language does not fit the window.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("signInCardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Built inside the window from the top down, so each widget takes its
    // style once instead of again with every parent it is moved into. The
    // holder is in place before the card: placing it measures what it holds.
    auto *cardHolder = new QWidget(scroll->viewport());
    cardHolder->setObjectName(QStringLiteral("signInCardHolder"));
    auto *holderLayout = new QVBoxLayout(cardHolder);
    holderLayout->setContentsMargins(32, 32, 32, 32);
    scroll->setWidget(cardHolder);
    holderLayout->addWidget(buildCard(cardHolder));
    holderLayout->addStretch();
    layout->addWidget(scroll, 6);

    connect(&m_language, &CurrentLanguage::changed, this, &SignInScreen::retranslate);

    retranslate();
}

QWidget *SignInScreen::buildWindowBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("signInWindowBar"));
    bar->setAttribute(Qt::WA_StyledBackground);

    auto *lockup = new QSvgWidget(QStringLiteral(":/quolm/brand/wordmark.svg"), bar);
    lockup->setObjectName(QStringLiteral("signInWindowBarLockup"));
    lockup->setFixedSize(120, 24);
    lockup->setAccessibleName(QStringLiteral("Quolm Raruri"));

    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    layout->addWidget(lockup);
    layout->addStretch();
    // The dots only echo a desktop title bar; they do nothing and carry no
    // accessible role.
    const char *dotVariants[] = {"", "", "danger"};
    for (int i = 0; i < 3; ++i) {
        auto *dot = new QWidget(bar);
        dot->setObjectName(QStringLiteral("signInWindowDot%1").arg(i + 1));
        dot->setProperty("role", QStringLiteral("windowDot"));
        dot->setProperty("variant", QString::fromLatin1(dotVariants[i]));
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setFixedSize(10, 10);
        dot->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(dot);
    }
    return bar;
}

QWidget *SignInScreen::buildStory(const QString &websiteHost) {
    auto *story = new QWidget(this);
    story->setObjectName(QStringLiteral("signInStory"));
    story->setAttribute(Qt::WA_StyledBackground);

    auto *lockup = new QSvgWidget(QStringLiteral(":/quolm/brand/wordmark.svg"), story);
    lockup->setObjectName(QStringLiteral("signInLockup"));
    lockup->setFixedSize(200, 40);
    lockup->setAccessibleName(QStringLiteral("Quolm Raruri"));

    m_desktopLabel = TextLabel::make(QStringLiteral("signInDesktopLabel"), "eyebrow", story);
    m_valueTitle = TextLabel::make(QStringLiteral("signInValueTitle"), "title", story);
    m_valueIntro = TextLabel::make(QStringLiteral("signInValueIntro"), "muted", story);

    auto *layout = new QVBoxLayout(story);
    layout->setContentsMargins(40, 40, 40, 32);
    layout->setSpacing(12);
    layout->addWidget(lockup);
    layout->addSpacing(24);
    layout->addWidget(m_desktopLabel);
    layout->addWidget(m_valueTitle);
    layout->addWidget(m_valueIntro);
    layout->addSpacing(16);

    for (const Benefit &benefit : benefits) {
        const QString name = QString::fromLatin1(benefit.name);
        auto *row = new QGridLayout;
        row->setHorizontalSpacing(12);
        auto *badge = TextLabel::make(QStringLiteral("signInBenefitBadge") + name, "benefitBadge", story);
        badge->setText(QString::fromLatin1(benefit.badge));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(32, 32);
        auto *title = TextLabel::make(QStringLiteral("signInBenefitTitle") + name, "benefitTitle", story);
        auto *body = TextLabel::make(QStringLiteral("signInBenefitBody") + name, "muted", story);
        row->addWidget(badge, 0, 0, 2, 1, Qt::AlignTop);
        row->addWidget(title, 0, 1);
        row->addWidget(body, 1, 1);
        row->setColumnStretch(1, 1);
        layout->addLayout(row);
        m_benefits.append(qMakePair(title, body));
    }

    layout->addStretch();
    auto *footer = TextLabel::make(QStringLiteral("signInFooter"), "muted", story);
    footer->setText(websiteHost);
    layout->addWidget(footer);
    return story;
}

QWidget *SignInScreen::buildCard(QWidget *holder) {
    auto *card = new QWidget(holder);
    card->setObjectName(QStringLiteral("signInCard"));
    card->setAttribute(Qt::WA_StyledBackground);

    m_languageLabel = TextLabel::make(QStringLiteral("signInLanguageLabel"), "fieldLabel", card);
    m_languageLabel->setWordWrap(false);
    m_languageBox = new LanguageSelector(m_language, card);
    m_languageBox->setObjectName(QStringLiteral("signInLanguage"));
    m_languageLabel->setBuddy(m_languageBox);
    auto *languageRow = new QHBoxLayout;
    languageRow->addStretch();
    languageRow->addWidget(m_languageLabel);
    languageRow->addWidget(m_languageBox);

    auto *head = TextLabel::make(QStringLiteral("signInHead"), "eyebrow", card);
    head->setText(QStringLiteral("QUOLM ACCOUNT"));
    m_title = TextLabel::make(QStringLiteral("signInTitle"), "title", card);
    m_subtitle = TextLabel::make(QStringLiteral("signInSubtitle"), "muted", card);

    m_centre = new QStackedWidget(card);
    m_centre->setObjectName(QStringLiteral("signInCentre"));

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addLayout(languageRow);
    layout->addWidget(head);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    layout->addSpacing(8);
    layout->addWidget(m_centre);
    return card;
}

void SignInScreen::setWindowBarShown(bool shown) {
    // Built the first time it is shown: inside the Host it never is.
    if (shown && !m_windowBar) {
        m_windowBar = buildWindowBar();
        m_outer->insertWidget(0, m_windowBar);
    }
    if (m_windowBar)
        m_windowBar->setVisible(shown);
}

QWidget *SignInScreen::page(SignInState state) {
    switch (state) {
    case SignInState::SigningOut:
        if (!m_signingOut) {
            m_signingOut = TextLabel::make(QStringLiteral("signInSigningOut"), "status", m_centre);
            m_signingOut->setText(m_language.translate(QStringLiteral("account.loggingOut")));
            m_centre->addWidget(m_signingOut);
        }
        return m_signingOut;
    case SignInState::Restoring:
        if (!m_restoring) {
            m_restoring = TextLabel::make(QStringLiteral("signInRestoring"), "status", m_centre);
            m_restoring->setText(m_language.translate(QStringLiteral("login.restoring")));
            m_centre->addWidget(m_restoring);
        }
        return m_restoring;
    case SignInState::SigningIn:
        return m_deviceBlock ? m_deviceBlock : buildDeviceBlock();
    case SignInState::SignedOut:
        break;
    }
    return m_forms ? m_forms : buildForms();
}

SignInForms *SignInScreen::buildForms() {
    m_forms = new SignInForms(m_language, m_websiteHost, m_centre);
    m_centre->addWidget(m_forms);
    connect(m_forms, &SignInForms::passwordSubmitted, this, &SignInScreen::passwordSubmitted);
    connect(m_forms, &SignInForms::retryAvailabilityRequested, this,
            &SignInScreen::retryAvailabilityRequested);
    connect(m_forms, &SignInForms::googleRequested, this, &SignInScreen::googleRequested);
    connect(m_forms, &SignInForms::websiteAuthorizationRequested, this,
            &SignInScreen::websiteAuthorizationRequested);
    connect(m_forms, &SignInForms::retrySignOutRequested, this, &SignInScreen::retrySignOutRequested);
    return m_forms;
}

SignInDeviceBlock *SignInScreen::buildDeviceBlock() {
    m_deviceBlock = new SignInDeviceBlock(m_language, m_clock, m_websiteHost, m_centre);
    m_centre->addWidget(m_deviceBlock);
    connect(m_deviceBlock, &SignInDeviceBlock::cancelRequested, this, &SignInScreen::cancelRequested);
    connect(m_deviceBlock, &SignInDeviceBlock::reopenRequested, this, &SignInScreen::reopenRequested);
    connect(m_deviceBlock, &SignInDeviceBlock::checkRequested, this, &SignInScreen::checkRequested);
    return m_deviceBlock;
}

void SignInScreen::render(const SignInView &view) {
    m_view = view;
    // The current page first, so that it is built before the parts below
    // reach it; a page built earlier keeps following the view while hidden.
    m_centre->setCurrentWidget(page(view.state));
    if (m_forms)
        m_forms->render(view);
    if (m_deviceBlock)
        m_deviceBlock->render(view.device);
}

void SignInScreen::retranslate() {
    m_desktopLabel->setText(m_language.translate(QStringLiteral("login.desktopLabel")));
    m_valueTitle->setText(m_language.translate(QStringLiteral("login.valueTitle")));
    m_valueIntro->setText(m_language.translate(QStringLiteral("login.valueIntro")));
    for (qsizetype i = 0; i < m_benefits.size(); ++i) {
        m_benefits[i].first->setText(m_language.translate(QString::fromLatin1(benefits[i].titleKey)));
        m_benefits[i].second->setText(m_language.translate(QString::fromLatin1(benefits[i].bodyKey)));
    }
    m_languageLabel->setText(m_language.translate(QStringLiteral("settings.language")));
    m_title->setText(m_language.translate(QStringLiteral("login.title")));
    m_subtitle->setText(m_language.translate(QStringLiteral("login.subtitle")));
    if (m_signingOut)
        m_signingOut->setText(m_language.translate(QStringLiteral("account.loggingOut")));
    if (m_restoring)
        m_restoring->setText(m_language.translate(QStringLiteral("login.restoring")));
}

} // namespace quolm::ui
