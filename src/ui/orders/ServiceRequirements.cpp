/*
 * Shows an order's service requirements in a frame of labels that is built once and refilled by
 * each render(). The fixed labels and the empty items layout come from the constructor, while the
 * item lines grow and shrink with the order. render() takes its wording from
 * ServiceRequirementsText and passes it through setShown(), so an empty text takes a line off the
 * screen. The staffing notice follows staffingNeedsReview().
 */
#include "ui/orders/ServiceRequirements.h"

#include "ui/orders/ServiceRequirementsText.h"
#include "ui/widgets/TextLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace quolm::ui {
namespace {

using Entry = ServiceRequirementsText::Entry;

// Ties visibility to the text: passing QString() hides the label, and a later text brings it back.
void setShown(QLabel *label, const QString &text) {
    TextLabel::setText(label, text);
    label->setVisible(!text.isEmpty());
}

} // namespace

ServiceRequirements::ServiceRequirements(QWidget *parent)
    : QWidget(parent)
    , m_heading(TextLabel::make("serviceRequirementsHeading", "sectionTitle", this))
    , m_gameIdLabel(TextLabel::make("serviceRequirementsGameIdLabel", "fieldLabel", this))
    , m_gameId(TextLabel::make("serviceRequirementsGameId", nullptr, this))
    , m_noteLabel(TextLabel::make("serviceRequirementsNoteLabel", "fieldLabel", this))
    , m_note(TextLabel::make("serviceRequirementsNote", nullptr, this))
    , m_itemsLayout(new QVBoxLayout)
    , m_hourlyPricing(TextLabel::make("serviceRequirementsHourlyPricing", "muted", this))
    , m_staffing(TextLabel::make("serviceRequirementsStaffing", "staffing-review", this)) {
    setObjectName(QStringLiteral("serviceRequirements"));
    m_gameId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(16);
    facts->addWidget(m_gameIdLabel, 0, 0);
    facts->addWidget(m_gameId, 0, 1);
    facts->addWidget(m_noteLabel, 1, 0);
    facts->addWidget(m_note, 1, 1);
    // The value column takes the spare width, which keeps the captions as narrow as their texts.
    facts->setColumnStretch(1, 1);
    m_itemsLayout->setSpacing(4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_heading);
    layout->addLayout(facts);
    layout->addLayout(m_itemsLayout);
    layout->addWidget(m_hourlyPricing);
    layout->addWidget(m_staffing);
}

bool ServiceRequirements::staffingNeedsReview(const std::optional<double> &requiredWorkers) {
    if (!requiredWorkers)
        return true;
    const double size = *requiredWorkers;
    return !(std::trunc(size) == size && size >= 1 && size <= 3);
}

void ServiceRequirements::render(const ClientOrder &order, const QString &language) {
    const auto text = [&](Entry entry) { return ServiceRequirementsText::text(language, entry); };
    setShown(m_heading, text(Entry::Heading));
    setAccessibleName(text(Entry::Heading));
    setShown(m_gameIdLabel, text(Entry::GameId));
    setShown(m_noteLabel, text(Entry::CustomerNote));
    // An order without details is drawn like one with empty details: both "missing" texts appear
    // and the item lines go.
    const ServiceDetails details = order.serviceDetails.value_or(ServiceDetails{});
    setShown(m_gameId, details.gameId.isEmpty() ? text(Entry::GameIdMissing) : details.gameId);
    setShown(m_note,
             details.customerNote.isEmpty() ? text(Entry::CustomerNoteMissing) : details.customerNote);

    // The item lines are reused; only a change of their number adds or
    // removes labels.
    while (m_items.size() < details.items.size()) {
        // The number in the object name is the line's index, because lines are added and removed
        // only at the end.
        QLabel *line =
            TextLabel::make(QStringLiteral("serviceRequirementsItem%1").arg(m_items.size()), nullptr, this);
        m_itemsLayout->addWidget(line);
        m_items.append(line);
    }
    while (m_items.size() > details.items.size())
        delete m_items.takeLast();
    bool hourly = false;
    for (qsizetype i = 0; i < details.items.size(); ++i) {
        const ServiceDetails::Item &item = details.items.at(i);
        // One hourly item is enough to show the pricing note, wherever it stands in the list.
        hourly = hourly || item.billingUnit == QLatin1StringView("person_hour");
        setShown(m_items.at(i),
                 ServiceRequirementsText::itemLine(language, item.name, item.billingUnit, item.quantity));
    }
    setShown(m_hourlyPricing, hourly ? text(Entry::HourlyPricing) : QString());
    setShown(m_staffing,
             staffingNeedsReview(order.requiredWorkers) ? text(Entry::StaffingReview) : QString());
}

} // namespace quolm::ui
