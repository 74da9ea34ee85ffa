/*
 * Shows one order in full and refills the same widgets whenever render() gets a newer copy. The
 * constructor builds the layout and connections once; texts come with render(), so a change of
 * language needs another render(). The order is kept in m_order, which lets clicks,
 * setVoiceState() and setUnreadCounter() work between renders. The problem report form follows
 * OrdersViewState instead of the order. Requests leave as signals, and the completion and chat
 * panels are handed in from outside.
 */
#include "ui/orders/OrderDetailView.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LocaleFormat.h"
#include "ui/orders/IssueComposer.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderVoiceJoin.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/orders/ServiceRequirements.h"
#include "ui/orders/TeamMemberRow.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TimelineList.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// The values serve as grid rows, as indexes into the label lists and as positions in the array of
// renderFacts(), so the order has to match there. FactCount has to stay last.
enum Fact { Total, Status, TeamMembers, Support, Placed, Started, Completed, FactCount };

QPushButton *button(const char *name, QWidget *parent, const char *role = nullptr) {
    auto *result = new QPushButton(parent);
    result->setObjectName(QString::fromLatin1(name));
    // Without a role the property stays unset, and the button keeps the plain button style.
    if (role)
        result->setProperty("role", QString::fromLatin1(role));
    return result;
}

// A button and the unread badge beside it.
QWidget *withBadge(QPushButton *button, Badge *badge, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Adding them to this layout makes both widgets children of the holder, although they were
    // created as children of the view.
    layout->addWidget(button);
    layout->addWidget(badge);
    return holder;
}

// Two lines of text stacked on the left, a widget at the top right.
QHBoxLayout *textsBeside(QWidget *upper, QWidget *lower, QWidget *right) {
    // The row has no parent yet; the caller has to add it to a layout, which then owns it.
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(upper);
    texts->addWidget(lower);
    row->addLayout(texts, 1);
    row->addWidget(right, 0, Qt::AlignTop);
    return row;
}

// An absent, an empty and an unreadable time all give the fallback text, so a malformed value from
// the server never shows as a broken date.
QString moment(const LocaleFormat &format, const std::optional<QString> &iso, const QString &none) {
    if (!iso || iso->isEmpty())
        return none;
    const QDateTime at = QDateTime::fromString(*iso, Qt::ISODateWithMs);
    return at.isValid() ? format.dateTime(at) : none;
}

} // namespace

OrderDetailView::OrderDetailView(const CurrentLanguage &language, OrdersViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_state(state)
    , m_back(button("orderBack", this, "link"))
    , m_number(TextLabel::make("orderNumber", "eyebrow", this))
    , m_title(TextLabel::make("orderTitle", "title", this))
    , m_status(TextLabel::make("orderStatus", "statusBadge", this))
    , m_requirements(new ServiceRequirements(this))
    , m_completionSlot(new QVBoxLayout)
    , m_joinVoice(button("orderJoinVoice", this, "primary"))
    , m_messageTeam(button("orderMessageTeam", this))
    , m_contactSupport(button("orderContactSupport", this))
    , m_progressLabel(TextLabel::make("orderProgressLabel", "fieldLabel", this))
    , m_progressValue(TextLabel::make("orderProgressValue", "strong", this))
    , m_progress(new ProgressBar(this))
    , m_nextStepLabel(TextLabel::make("orderNextStepLabel", "sectionTitle", this))
    , m_nextStep(TextLabel::make("orderNextStep", nullptr, this))
    , m_reportIssue(button("orderReportIssue", this))
    , m_issue(new IssueComposer(state, this))
    , m_notice(TextLabel::make("orderStateNotice", "stateNotice", this))
    , m_facts(new QGridLayout)
    , m_timelineHeading(TextLabel::make("orderTimelineHeading", "sectionTitle", this))
    , m_timeline(new TimelineList(this))
    , m_teamHeading(TextLabel::make("orderTeamHeading", "sectionTitle", this))
    , m_teamLayout(new QVBoxLayout)
    , m_teamArranged(TextLabel::make("orderTeamArranged", "muted", this))
    , m_chatSlot(new QVBoxLayout)
    , m_enterVoiceRoom(button("orderEnterVoiceRoom", this, "primary"))
    , m_voiceInBrowser(button("orderVoiceInBrowser", this))
    , m_teamChannel(button("orderTeamChannel", this))
    , m_teamUnread(new Badge(this))
    , m_supportChannel(button("orderSupportChannel", this))
    , m_supportUnread(new Badge(this)) {
    setObjectName(QStringLiteral("orderDetail"));
    m_progress->setObjectName(QStringLiteral("orderProgress"));
    m_timeline->setObjectName(QStringLiteral("orderTimeline"));
    m_teamUnread->setObjectName(QStringLiteral("orderTeamUnread"));
    m_supportUnread->setObjectName(QStringLiteral("orderSupportUnread"));
    // Hidden from the start, because the form has no texts before its first render().
    m_issue->setVisible(false);

    QHBoxLayout *head = textsBeside(m_number, m_title, m_status);

    auto *actions = new QHBoxLayout;
    actions->addWidget(m_joinVoice);
    actions->addWidget(m_messageTeam);
    actions->addWidget(m_contactSupport);
    actions->addStretch();

    auto *progressHead = new QHBoxLayout;
    progressHead->addWidget(m_progressLabel, 1);
    progressHead->addWidget(m_progressValue);

    QHBoxLayout *nextStep = textsBeside(m_nextStepLabel, m_nextStep, m_reportIssue);

    // Creates the seven label and value pairs once, named orderFactLabel0 to orderFactLabel6 and
    // likewise for the values. renderFacts() later changes only their texts.
    for (int fact = 0; fact < FactCount; ++fact) {
        QLabel *label = TextLabel::make(QStringLiteral("orderFactLabel%1").arg(fact), "fieldLabel", this);
        QLabel *value = TextLabel::make(QStringLiteral("orderFactValue%1").arg(fact), nullptr, this);
        m_facts->addWidget(label, fact, 0);
        m_facts->addWidget(value, fact, 1);
        m_factLabels.append(label);
        m_factValues.append(value);
    }
    // The value column takes the spare width, so the labels stay as narrow as their texts.
    m_facts->setColumnStretch(1, 1);
    m_facts->setHorizontalSpacing(16);

    auto *clientActions = new QHBoxLayout;
    clientActions->addWidget(m_enterVoiceRoom);
    clientActions->addWidget(m_voiceInBrowser);
    clientActions->addWidget(withBadge(m_teamChannel, m_teamUnread, this));
    clientActions->addWidget(withBadge(m_supportChannel, m_supportUnread, this));
    clientActions->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_back, 0, Qt::AlignLeft);
    layout->addLayout(head);
    layout->addWidget(m_requirements);
    // This slot and the chat slot stay empty until their panels are handed in; being layouts, they
    // fix the place of a panel that arrives later.
    layout->addLayout(m_completionSlot);
    layout->addLayout(actions);
    layout->addLayout(progressHead);
    layout->addWidget(m_progress);
    layout->addLayout(nextStep);
    layout->addWidget(m_issue);
    layout->addWidget(m_notice);
    layout->addLayout(m_facts);
    layout->addWidget(m_timelineHeading);
    layout->addWidget(m_timeline);
    layout->addWidget(m_teamHeading);
    layout->addLayout(m_teamLayout);
    layout->addWidget(m_teamArranged);
    layout->addLayout(m_chatSlot);
    layout->addLayout(clientActions);

    connect(m_back, &QPushButton::clicked, this, &OrderDetailView::backRequested);
    // Buttons that act on the order shown; before the first render there is none.
    const auto onOrder = [this](QPushButton *button, auto act) {
        // m_order is read at the click and not when the connection is made, so the button acts on
        // the order rendered last.
        connect(button, &QPushButton::clicked, this, [this, act] {
            if (m_order)
                act(*m_order);
        });
    };
    // Shared by the two voice buttons, which differ in place and wording but ask for the same
    // thing.
    const auto joinVoice = [this](const ClientOrder &order) { Q_EMIT joinVoiceRequested(order); };
    onOrder(m_joinVoice, joinVoice);
    onOrder(m_enterVoiceRoom, joinVoice);
    onOrder(m_voiceInBrowser, [this](const ClientOrder &order) { Q_EMIT voiceInBrowserRequested(order); });
    onOrder(m_messageTeam, [this](const ClientOrder &order) {
        Q_EMIT openConversationRequested(order.id, QStringLiteral("team"));
    });
    onOrder(m_contactSupport, [this](const ClientOrder &order) {
        Q_EMIT openConversationRequested(order.id, QStringLiteral("support"));
    });
    // These two name just a channel and no order, so they need no rendered order and bypass
    // onOrder.
    connect(m_teamChannel, &QPushButton::clicked, this,
            [this] { Q_EMIT switchChannelRequested(QStringLiteral("team")); });
    connect(m_supportChannel, &QPushButton::clicked, this,
            [this] { Q_EMIT switchChannelRequested(QStringLiteral("support")); });
    connect(m_reportIssue, &QPushButton::clicked, this, &OrderDetailView::toggleIssue);
    connect(m_issue, &IssueComposer::sendRequested, this, &OrderDetailView::issueSendRequested);
    // A change of the report redraws the form alone; the order's own widgets are left as they are.
    connect(&m_state, &OrdersViewState::issueChanged, this, [this] {
        m_issue->setVisible(m_state.issueOpen());
        m_issue->render(m_language.translator());
    });
}

QString OrderDetailView::say(const char *key) const {
    return m_language.translate(QString::fromLatin1(key));
}

// The counter is asked each time renderActions() runs and is not watched, so a changed count shows
// at the next render() or when one of the setters redraws the actions. Before the first order it
// is just stored.
void OrderDetailView::setUnreadCounter(std::function<int(const QString &, const QString &)> counter) {
    m_unread = std::move(counter);
    if (m_order)
        renderActions(*m_order);
}

void OrderDetailView::setVoiceState(bool desktopReady, const std::optional<QString> &joiningKey) {
    // The voice flow reports every network report too: only a change of
    // these two redraws the buttons.
    if (desktopReady == m_desktopVoiceReady && joiningKey == m_voiceJoiningKey)
        return;
    // Stored even without an order, so the first render() already shows the right voice buttons.
    m_desktopVoiceReady = desktopReady;
    m_voiceJoiningKey = joiningKey;
    if (m_order)
        renderActions(*m_order);
}

// Adding the panel to the layout makes it a child of this view, which then deletes it. A second
// call would add another panel below the first instead of replacing it.
void OrderDetailView::setCompletionPanel(QWidget *panel) {
    m_completionSlot->addWidget(panel);
}

void OrderDetailView::setChatPanel(QWidget *panel) {
    m_chatSlot->addWidget(panel);
}

void OrderDetailView::toggleIssue() {
    // Cleared before the form opens or closes, so a failure message from an earlier attempt does
    // not greet the user on reopening.
    m_state.setIssueFeedback({});
    m_state.setIssueOpen(!m_state.issueOpen());
}

void OrderDetailView::render(const ClientOrder &order) {
    // Kept before anything is drawn, so handlers that run from here on find the new order.
    m_order = order;
    renderHead(order);
    m_requirements->render(order, m_language.code());
    renderProgress(order);
    renderFacts(order);
    renderTeam(order);
    renderActions(order);
    // The state can already hold an open report when this view is new, so visibility is taken from
    // it on every render and not just on its signal.
    m_issue->setVisible(m_state.issueOpen());
    m_issue->render(m_language.translator());
}

void OrderDetailView::renderHead(const ClientOrder &order) {
    m_back->setText(QStringLiteral("← ") + say("orders.back"));
    m_back->setAccessibleName(say("orders.back"));
    TextLabel::setText(m_number, QStringLiteral("ORDER #") + order.wooOrderId);
    TextLabel::setText(m_title, order.packageName);
    TextLabel::setText(m_status, OrderRules::orderStatusText(order, m_language.translator()));
    // The status code goes in as a lower-case style class: "IN_PROGRESS" becomes
    // "status-in_progress". The notice in renderProgress() uses the bare "in_progress" instead, so
    // style rules for the two have to be written differently.
    Theme::setStyleProperty(m_status, "statusClass",
                            QStringLiteral("status-") + order.statusCode().toLower());
}

void OrderDetailView::renderProgress(const ClientOrder &order) {
    TextLabel::setText(m_progressLabel, say("orders.progress"));
    TextLabel::setText(m_progressValue, QString::number(order.progressPercent) + QLatin1Char('%'));
    m_progress->setValue(order.progressPercent);
    m_progress->setAccessibleName(say("orders.progress"));
    TextLabel::setText(m_nextStepLabel, say("orders.nextStep"));
    TextLabel::setText(m_nextStep, m_language.translate(OrderRules::nextStepKey(order)));
    m_reportIssue->setText(say("orders.reportIssue"));
    // Reports go to the support channel, so the button follows the same flag that
    // IssueReport::send() checks.
    m_reportIssue->setEnabled(order.supportAvailable);
    // Not every order has a notice; without one the label is emptied and hidden, so it takes no
    // room in the layout.
    const std::optional<QString> notice = OrderRules::stateNoticeKey(order);
    TextLabel::setText(m_notice, notice ? m_language.translate(*notice) : QString());
    m_notice->setVisible(notice.has_value());
    Theme::setStyleProperty(m_notice, "statusClass", order.statusCode().toLower());
}

void OrderDetailView::renderFacts(const ClientOrder &order) {
    const LocaleFormat format(m_language.code());
    // An unknown team size shows as a dash, so it cannot be mistaken for a team of zero.
    const QString required =
        order.requiredWorkers ? QString::number(*order.requiredWorkers) : QStringLiteral("—");
    // Each position belongs to the enumerator of the same number in Fact. The compiler rejects an
    // entry too many, but one too few would leave a null key at the end, so enum and array have to
    // be changed together.
    const std::array<std::pair<const char *, QString>, FactCount> facts{{
        {"orders.total", format.money(order.total, order.currency)},
        {"orders.status", OrderRules::orderStatusText(order, m_language.translator())},
        {"orders.teamMembers", m_language.translate(QStringLiteral("orders.teamCapacity"),
                                                    {{QStringLiteral("assigned"), order.team.size()},
                                                     {QStringLiteral("required"), required}})},
        {"orders.support", say(order.supportAvailable ? "orders.available" : "orders.unavailable")},
        {"orders.orderPlaced", moment(format, order.createdAt, QString())},
        {"orders.serviceStartedAt", moment(format, order.startedAt, say("orders.notStarted"))},
        {"orders.serviceCompletedAt", moment(format, order.completedAt, say("orders.notCompleted"))},
    }};
    for (int fact = 0; fact < FactCount; ++fact) {
        TextLabel::setText(m_factLabels.at(fact), say(facts.at(fact).first));
        TextLabel::setText(m_factValues.at(fact), facts.at(fact).second);
    }

    TextLabel::setText(m_timelineHeading, say("orders.timeline"));
    m_timeline->setCurrentMarkerText(say("orders.timelineNow"));
    QList<TimelineList::Row> rows;
    for (const TimelineEntry &entry : order.timeline) {
        // A timeline entry without a readable time keeps its row and shows an empty time.
        rows.append({OrderRules::statusText(entry.status, entry.statusLabel, m_language.translator()),
                     moment(format, entry.at, QString()), entry.current});
    }
    m_timeline->setRows(rows);
}

void OrderDetailView::renderTeam(const ClientOrder &order) {
    TextLabel::setText(m_teamHeading, say("orders.team"));
    // Rows are reused and only the difference is created or deleted: going from three members to
    // five adds two rows, and going back to one deletes the last four. Rows that remain are
    // refilled below, so a row is tied to a position and not to a person.
    while (m_memberRows.size() < order.team.size()) {
        auto *row = new TeamMemberRow(this);
        m_teamLayout->addWidget(row);
        m_memberRows.append(row);
    }
    // Deleting the widget also takes it out of the layout, so no separate removal is needed.
    while (m_memberRows.size() > order.team.size())
        delete m_memberRows.takeLast();
    for (qsizetype i = 0; i < order.team.size(); ++i)
        static_cast<TeamMemberRow *>(m_memberRows.at(i))->render(order.team.at(i), m_language.translator());
    TextLabel::setText(m_teamArranged, order.team.isEmpty() ? say("orders.teamArranged") : QString());
    // The sentence about the team being arranged stands in for the rows, so exactly one of the two
    // shows.
    m_teamArranged->setVisible(order.team.isEmpty());
}

// Also called without a full render when the voice state or the counter changes, so everything
// that depends on those two has to be set here.
void OrderDetailView::renderActions(const ClientOrder &order) {
    // Two separate questions: whether the join under way is for this order, which changes the
    // wording, and whether a join may start now, which enables the buttons.
    const bool thisJoining = OrderVoiceJoin::joining(order.id, m_voiceJoiningKey);
    const bool canJoin = OrderVoiceJoin::canJoin(order, m_desktopVoiceReady, m_voiceJoiningKey);
    m_joinVoice->setText(say(thisJoining ? "voice.joining" : "orders.joinVoice"));
    m_joinVoice->setEnabled(canJoin);
    m_messageTeam->setText(say("orders.messageTeam"));
    // Writing to the team needs a writable chat, while the channel button further down, with the
    // same text, needs just a team with someone in it.
    m_messageTeam->setEnabled(order.teamChatWritable);
    m_contactSupport->setText(say("orders.contactSupport"));
    m_contactSupport->setEnabled(order.supportAvailable);

    m_enterVoiceRoom->setText(say(thisJoining ? "voice.joining" : "home.enterVoiceRoom"));
    m_enterVoiceRoom->setEnabled(canJoin);
    m_voiceInBrowser->setText(say("voice.joinBrowserFallback"));
    // Follows the order's voice flag alone, so the browser way does not depend on the desktop
    // voice being ready or on a join under way.
    m_voiceInBrowser->setEnabled(order.voiceAvailable);
    m_teamChannel->setText(say("orders.messageTeam"));
    m_teamChannel->setEnabled(!order.team.isEmpty());
    m_supportChannel->setText(say("orders.contactSupport"));
    m_supportChannel->setEnabled(order.supportAvailable);
    // The badges on the detail show the whole number.
    const auto unread = [&](const char *channel) {
        // Without a counter both channels count as read.
        return m_unread ? m_unread(order.id, QString::fromLatin1(channel)) : 0;
    };
    const int team = unread("team");
    const int support = unread("support");
    m_teamUnread->setCount(team);
    // The text is set after the count, so the number written here is the last thing the badge is
    // given: 120 unread messages are passed on as "120", and none as an empty text.
    m_teamUnread->setText(team > 0 ? QString::number(team) : QString());
    m_supportUnread->setCount(support);
    m_supportUnread->setText(support > 0 ? QString::number(support) : QString());
}

} // namespace quolm::ui
