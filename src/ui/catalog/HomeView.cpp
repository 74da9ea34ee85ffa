/*
 * Builds four panels once and afterwards changes only their texts, states and places. setInputs
 * stores what the shell supplies and calls render, which fills the current order's panel; a
 * language change runs retranslate for the fixed texts, then render for those that depend on the
 * order as well. Clicks change nothing here but go out as signals, with the order id read from the
 * stored inputs at that moment. resizeEvent switches between one and two columns through arrange.
 */
#include "ui/catalog/HomeView.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LocaleFormat.h"
#include "ui/i18n/PhraseBook.h"
#include "ui/widgets/BrandImage.h"
#include "ui/widgets/BrandMark.h"
#include "ui/widgets/Card.h"
#include "ui/widgets/EmptyState.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// English keys for the phrase translation, without their numbers. buildNextSteps makes one label
// per entry and retranslate pairs labels and entries by index, so the order here is the order on
// screen.
constexpr const char *nextSteps[] = {
    "Support confirms the squad",
    "Join the order voice room",
    "Support confirms the service start",
};

// The button comes without text; retranslate or render supplies it. A null variant leaves the
// style property unset, as for the messages button.
QPushButton *button(const char *name, const char *variant, QWidget *parent) {
    auto *result = new QPushButton(parent);
    result->setObjectName(QString::fromLatin1(name));
    if (variant)
        result->setProperty("variant", QString::fromLatin1(variant));
    return result;
}

// The accessible name is set along with the visible text, so a screen reader hears the same words
// after a language change or a new unread count.
void setButtonText(QPushButton *target, const QString &text) {
    target->setText(text);
    target->setAccessibleName(text);
}

// "Name" above "value", one fact of the current order.
QWidget *fact(QLabel *&name, QLabel *&value, const char *objectName, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setProperty("role", QStringLiteral("fact"));
    // One object name serves both labels: "homeFactVoice" names the value and "homeFactVoiceName"
    // the caption. The labels go back through the reference parameters, so the caller's members
    // point at them for later updates.
    name = TextLabel::make(QString::fromLatin1(objectName) + QStringLiteral("Name"), "factName", box);
    value = TextLabel::make(QString::fromLatin1(objectName), "factValue", box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(name);
    layout->addWidget(value);
    return box;
}

} // namespace

// The language object is kept by reference and must outlive the view. The panels have to exist
// before arrange places them, and their labels before retranslate and render write to them.
HomeView::HomeView(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_language(language) {
    setObjectName(QStringLiteral("homeView"));
    m_heading = new HeadingBlock(this);
    m_heading->setEyebrow(QStringLiteral("Quolm / PLAYER SERVICES"));

    m_grid = new QGridLayout;
    m_grid->setSpacing(16);
    // The order fixes the places: with two columns, welcome and challenge share the first row, the
    // current order and the next steps the second. twoColumnWidth relies on the same indexes.
    m_panels = {buildWelcome(), buildChallenge(), buildCurrentOrder(), buildNextSteps()};
    arrange(2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_heading);
    layout->addLayout(m_grid);
    layout->addStretch();

    // render has to follow as well, because the money format, the voice state and the messages
    // button depend on the language but are not set in retranslate. With the view as context, the
    // connection ends when the view is destroyed.
    connect(&m_language, &CurrentLanguage::changed, this, [this] {
        retranslate();
        render();
    });
    // The first fill, without waiting for a language change. The inputs are still the defaults, so
    // render shows the page for no order.
    retranslate();
    render();
}

// Takes the panels out of the grid and puts them back row by row; they remain children of the view
// throughout. The panel at index 3 lands in row 1, column 1 with two columns, and in row 3, column
// 0 with one.
void HomeView::arrange(int columns) {
    m_columns = columns;
    for (QWidget *panel : std::as_const(m_panels))
        m_grid->removeWidget(panel);
    for (qsizetype i = 0; i < m_panels.size(); ++i)
        m_grid->addWidget(m_panels.at(i), int(i) / columns, int(i) % columns);
    // Two columns share spare width 3 to 2. Stretch factors stay on the grid after its panels have
    // moved, so the second column's must go back to 0 for a single column to get all the width.
    m_grid->setColumnStretch(0, columns == 2 ? 3 : 1);
    m_grid->setColumnStretch(1, columns == 2 ? 2 : 0);
}

// Asks the panels and not the grid, so it also answers while they stand in one column. With least
// widths of 300, 260, 340 and 240, a spacing of 16 and no margins, it gives 340 + 260 + 16 = 616.
int HomeView::twoColumnWidth() const {
    // Each column as wide as its widest panel at its least.
    const auto least = [this](qsizetype i) { return m_panels.at(i)->minimumSizeHint().width(); };
    const QMargins margins = contentsMargins();
    return qMax(least(0), least(2)) + qMax(least(1), least(3)) + m_grid->horizontalSpacing() +
           margins.left() + margins.right();
}

void HomeView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Side by side the panels hold the view at their least width; a view
    // held there has outgrown its room, and one column fits any.
    const int needed = twoColumnWidth();
    // If 616 is needed, a width of 616 already goes to one column and 617 to two. The two
    // conditions never hold for the same width, so the arrangement cannot flip back and forth at
    // the limit. The need is measured on each resize, since the least widths change with the
    // translated texts.
    if (m_columns == 2 && event->size().width() <= needed)
        arrange(1);
    else if (m_columns == 1 && event->size().width() > needed)
        arrange(2);
}

// Translates into the language current at the time of the call. The result is a plain string that
// does not follow later changes, which is why retranslate sets the texts again.
QString HomeView::phrase(const char *english) const {
    return PhraseBook::designSystem().translate(QString::fromUtf8(english), m_language.code());
}

// The eyebrow is the same in all languages and is set once here; the title, text and buttons stay
// empty until retranslate.
QWidget *HomeView::buildWelcome() {
    auto *card = new Card("homeWelcome", this);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    QLabel *eyebrow = TextLabel::make("homeWelcomeEyebrow", "eyebrow", card);
    eyebrow->setText(QStringLiteral("Quolm SQUAD SERVICE"));
    texts->addWidget(eyebrow);
    m_welcomeTitle = TextLabel::make("homeWelcomeTitle", "panelTitle", card);
    m_welcomeText = TextLabel::make("homeWelcomeText", "muted", card);
    m_viewPrices = button("homeViewPrices", "primary", card);
    m_askSupport = button("homeAskSupport", "secondary", card);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_viewPrices);
    buttons->addWidget(m_askSupport);
    buttons->addStretch();
    texts->addWidget(m_welcomeTitle);
    texts->addWidget(m_welcomeText);
    texts->addStretch();
    texts->addLayout(buttons);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addWidget(BrandMark::makePanda(128, QStringLiteral("Quolm RARURI"), card), 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    connect(m_viewPrices, &QPushButton::clicked, this,
            [this] { Q_EMIT priceListRequested(QStringLiteral("all")); });
    connect(m_askSupport, &QPushButton::clicked, this, &HomeView::supportRequested);
    return card;
}

// The title is the package's own name, so it is set here and left out of retranslate. The button
// asks for the price list in the "fun" category, where the welcome panel's asks for "all".
QWidget *HomeView::buildChallenge() {
    auto *card = new Card("homeChallenge", this);
    card->setProperty("kind", QStringLiteral("fun"));
    QLabel *eyebrow = TextLabel::make("homeChallengeEyebrow", "eyebrow", card);
    eyebrow->setText(QStringLiteral("Quolm / FUN CHALLENGES"));
    QLabel *title = TextLabel::make("homeChallengeTitle", "panelTitle", card);
    title->setText(lootPackageName);
    m_challengeText = TextLabel::make("homeChallengeText", "muted", card);
    m_exploreChallenges = button("homeExploreChallenges", "challenge", card);
    card->body()->setSpacing(8);
    card->body()->addWidget(eyebrow);
    card->body()->addWidget(title);
    card->body()->addWidget(m_challengeText);
    card->body()->addStretch();
    card->body()->addWidget(m_exploreChallenges, 0, Qt::AlignLeft);
    connect(m_exploreChallenges, &QPushButton::clicked, this,
            [this] { Q_EMIT priceListRequested(QStringLiteral("fun")); });
    return card;
}

QWidget *HomeView::buildCurrentOrder() {
    auto *card = new Card("homeCurrentOrder", this);
    m_orderTitle = TextLabel::make("homeCurrentOrderTitle", "panelTitle", card);
    // Holds the order's page and the page for no order; render picks one according to the inputs.
    m_orderPages = new QStackedWidget(card);

    m_orderPage = new QWidget(m_orderPages);
    m_orderPage->setObjectName(QStringLiteral("homeOrderPage"));
    m_orderNumber = TextLabel::make("homeOrderNumber", "eyebrow", m_orderPage);
    m_orderStatus = TextLabel::make("homeOrderStatus", "statusBadge", m_orderPage);
    m_orderPackage = TextLabel::make("homeOrderPackage", "orderPackage", m_orderPage);
    m_orderTotal = TextLabel::make("homeOrderTotal", "price", m_orderPage);
    auto *head = new QHBoxLayout;
    head->addWidget(m_orderNumber);
    head->addStretch();
    head->addWidget(m_orderStatus, 0, Qt::AlignVCenter);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(24);
    facts->addWidget(fact(m_factOrdersName, m_factOrders, "homeFactOrders", m_orderPage));
    facts->addWidget(fact(m_factPeopleName, m_factPeople, "homeFactPeople", m_orderPage));
    facts->addWidget(fact(m_factVoiceName, m_factVoice, "homeFactVoice", m_orderPage));
    facts->addStretch();
    m_viewOrder = button("homeViewOrder", "primary", m_orderPage);
    m_messages = button("homeMessages", nullptr, m_orderPage);
    m_orderVoice = button("homeOrderVoice", "secondary", m_orderPage);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(m_viewOrder);
    actions->addWidget(m_messages);
    actions->addWidget(m_orderVoice);
    actions->addStretch();
    auto *orderLayout = new QVBoxLayout(m_orderPage);
    orderLayout->setContentsMargins(0, 0, 0, 0);
    orderLayout->setSpacing(10);
    orderLayout->addLayout(head);
    orderLayout->addWidget(m_orderPackage);
    orderLayout->addWidget(m_orderTotal);
    orderLayout->addLayout(facts);
    orderLayout->addLayout(actions);

    m_noOrder = new EmptyState(m_orderPages);
    m_noOrder->setObjectName(QStringLiteral("homeNoOrder"));
    m_noOrderPrices = button("homeNoOrderPrices", "primary", m_noOrder);
    m_noOrder->setAction(m_noOrderPrices);
    m_orderPages->addWidget(m_orderPage);
    m_orderPages->addWidget(m_noOrder);

    card->body()->setSpacing(12);
    card->body()->addWidget(m_orderTitle);
    card->body()->addWidget(m_orderPages);

    // Reads the id when called, not when connected: the connections are made once, while the order
    // changes with later inputs. Without an order it gives an empty string.
    const auto currentId = [this] { return m_inputs.currentOrder ? m_inputs.currentOrder->id : QString(); };
    connect(m_viewOrder, &QPushButton::clicked, this,
            [this, currentId] { Q_EMIT orderRequested(currentId()); });
    connect(m_messages, &QPushButton::clicked, this,
            [this, currentId] { Q_EMIT conversationRequested(currentId()); });
    connect(m_orderVoice, &QPushButton::clicked, this, [this, currentId] {
        // The flag is checked again at the click, because render updates the button's enabled
        // state only while there is an order.
        if (m_inputs.voiceJoinable)
            Q_EMIT voiceJoinRequested(currentId());
    });
    connect(m_noOrderPrices, &QPushButton::clicked, this,
            [this] { Q_EMIT priceListRequested(QStringLiteral("all")); });
    return card;
}

QWidget *HomeView::buildNextSteps() {
    auto *card = new Card("homeNextSteps", this);
    m_nextTitle = TextLabel::make("homeNextTitle", "panelTitle", card);
    card->body()->setSpacing(10);
    card->body()->addWidget(m_nextTitle);
    // Object names count from 1, "homeStep1" to "homeStep3", while m_steps counts from 0.
    for (qsizetype i = 0; i < qsizetype(std::size(nextSteps)); ++i) {
        QLabel *step = TextLabel::make(QStringLiteral("homeStep%1").arg(i + 1), "step", card);
        m_steps.append(step);
        card->body()->addWidget(step);
    }
    auto *separator = new QFrame(card);
    separator->setObjectName(QStringLiteral("homeNextSeparator"));
    separator->setFrameShape(QFrame::HLine);
    card->body()->addWidget(separator);
    m_nextNote = TextLabel::make("homeNextNote", "muted", card);
    m_myOrders = button("homeMyOrders", "secondary", card);
    card->body()->addWidget(m_nextNote);
    card->body()->addStretch();
    card->body()->addWidget(m_myOrders, 0, Qt::AlignLeft);
    connect(m_myOrders, &QPushButton::clicked, this, &HomeView::ordersRequested);
    return card;
}

// Equal inputs leave the widgets untouched, so the shell may call this as often as it likes. The
// comparison covers the fields of HomeInputs and nothing else; whatever render is to show must
// therefore be part of them, or a change to it would go unnoticed.
void HomeView::setInputs(const HomeInputs &inputs) {
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    render();
}

// Sets the texts that depend on the language alone. Those that also need the order, such as the
// messages button with its count, belong to render.
void HomeView::retranslate() {
    m_heading->setTitle(phrase("Ready for your next run?"));
    m_heading->setDescription(phrase("Your orders, your squad and your next step in one place."));
    m_welcomeTitle->setText(phrase("YOUR ACCOUNT. OUR SQUAD."));
    m_welcomeText->setText(phrase("Compare service rules. Choose the run that fits you."));
    setButtonText(m_viewPrices, phrase("View price list"));
    setButtonText(m_askSupport, phrase("Ask support"));
    m_challengeText->setText(phrase("Compare service rules. Choose the run that fits you."));
    setButtonText(m_exploreChallenges, phrase("Explore challenges"));
    m_orderTitle->setText(phrase("Your current order"));
    m_factOrdersName->setText(phrase("Orders"));
    m_factPeopleName->setText(phrase("People"));
    m_factVoiceName->setText(phrase("Order voice"));
    setButtonText(m_viewOrder, phrase("View order"));
    setButtonText(m_orderVoice, phrase("Order voice"));
    m_noOrder->setTitle(phrase("No active order"));
    m_noOrder->setDescription(phrase("Choose a service or ask support to help you decide."));
    setButtonText(m_noOrderPrices, phrase("View price list"));
    m_nextTitle->setText(phrase("What happens next?"));
    // The number is put in front after translation, so the phrase looked up is "Join the order
    // voice room" and the label reads "2. " and its translation.
    for (qsizetype i = 0; i < m_steps.size(); ++i)
        m_steps.at(i)->setText(QStringLiteral("%1. ").arg(i + 1) + phrase(nextSteps[i]));
    m_nextNote->setText(phrase("Order progress and voice connection are shown separately."));
    setButtonText(m_myOrders, phrase("My orders"));
}

void HomeView::render() {
    // The order page keeps its earlier texts but is hidden, and the other inputs, such as the
    // unread count, have no effect until an order is set again.
    if (!m_inputs.currentOrder) {
        m_orderPages->setCurrentWidget(m_noOrder);
        return;
    }
    const ClientOrder &order = *m_inputs.currentOrder;
    m_orderPages->setCurrentWidget(m_orderPage);
    m_orderNumber->setText(QStringLiteral("#") + order.wooOrderId);
    m_orderStatus->setText(m_inputs.statusLabel);
    // The style class follows the status code and not the label on display: a code of "ABC" would
    // give "status-abc".
    Theme::setStyleProperty(m_orderStatus, "statusClass",
                            QStringLiteral("status-") + order.statusCode().toLower());
    m_orderPackage->setText(order.packageName);
    // An order that names no currency is shown in USD.
    const QString currency = order.currency.isEmpty() ? QStringLiteral("USD") : order.currency;
    m_orderTotal->setText(LocaleFormat(m_language.code()).money(order.total, currency));
    m_factOrders->setText(m_inputs.statusLabel);
    // Team members against those required: two of three reads "2 / 3", and "2 / —" when the order
    // gives no required number.
    m_factPeople->setText(
        QString::number(order.team.size()) + QStringLiteral(" / ") +
        (order.requiredWorkers ? QString::number(*order.requiredWorkers) : QStringLiteral("—")));
    m_factVoice->setText(m_inputs.voiceConnected ? phrase("Connected") : phrase("Not connected"));
    QString messages = phrase("Messages");
    // With three unread the English button reads "Messages · 3"; at zero the count is left out.
    // The count becomes part of the accessible name too.
    if (m_inputs.unread > 0)
        messages += QStringLiteral(" · ") + QString::number(m_inputs.unread);
    setButtonText(m_messages, messages);
    m_orderVoice->setEnabled(m_inputs.voiceJoinable);
}

} // namespace quolm::ui
