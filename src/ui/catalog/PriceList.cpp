/*
 * Holds the price list's state without any widget and fills it through the loader passed in.
 * load() takes a new request number, raises the loading flag and starts run() as a detached
 * coroutine, which stores its answer only while that number is still m_request. setLanguage() and
 * stop() advance the number as well, so they lower the loading flag themselves where no new load
 * follows.
 */
#include "ui/catalog/PriceList.h"

#include "common/Detached.h"

#include <QPointer>

namespace quolm::ui {
namespace {

QString knownCategory(const QString &category) {
    static const QStringList categories{QStringLiteral("carry"), QStringLiteral("companion"),
                                        QStringLiteral("fun")};
    return categories.contains(category) ? category : QStringLiteral("all");
}

} // namespace

PriceList::PriceList(Loader loader, QString languageCode, QString category, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_language(std::move(languageCode))
    , m_category(knownCategory(category)) {
    m_timer.setInterval(defaultPeriod);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_visible || m_visible())
            load();
    });
}

PriceList::~PriceList() = default;

void PriceList::setLanguage(const QString &code) {
    if (code == m_language)
        return;
    m_language = code;
    // The old language's answer still on its way counts for nothing.
    ++m_request;
    if (m_started) {
        // Restarts the period, so the next timed load comes a full period after this one.
        m_timer.start();
        load();
    } else {
        setFlags(false, m_error);
    }
    Q_EMIT changed();
    Q_EMIT detailChanged();
}

void PriceList::setCategory(const QString &category) {
    const QString next = knownCategory(category);
    if (next == m_category)
        return;
    m_category = next;
    Q_EMIT changed();
}

void PriceList::setSearch(const QString &text) {
    if (text == m_search)
        return;
    m_search = text;
    Q_EMIT changed();
}

const Catalog *PriceList::shownCatalog() const {
    // A catalog in another language stays stored but hidden; switching back shows it again at
    // once, before the new answer.
    return m_catalog && m_catalog->locale == m_language ? &*m_catalog : nullptr;
}

void PriceList::openDetail(qint64 productId) {
    m_detailId = productId;
    Q_EMIT detailChanged();
}

void PriceList::closeDetail() {
    if (!m_detailId)
        return;
    m_detailId.reset();
    Q_EMIT detailChanged();
}

void PriceList::setPeriod(std::chrono::milliseconds period) {
    m_timer.setInterval(period);
}

void PriceList::start() {
    if (m_started)
        return;
    m_started = true;
    m_timer.start();
    load();
}

void PriceList::stop() {
    if (!m_started)
        return;
    m_started = false;
    m_timer.stop();
    ++m_request;
    setFlags(false, m_error);
}

void PriceList::attentionGained() {
    if (m_started)
        load();
}

void PriceList::load() {
    const quint64 request = ++m_request;
    setFlags(true, false);
    runDetached(run(request, m_language));
}

QCoro::Task<> PriceList::run(quint64 request, QString language) {
    // The list may be destroyed while the loader works, so self is tested before a member is read
    // again.
    QPointer<PriceList> self(this);
    std::optional<Catalog> loaded;
    bool failed = false;
    try {
        // Called inside the try: a loader that throws before it gives a task counts as a failed
        // load too.
        auto task = m_loader(language);
        loaded = co_await std::move(task);
    } catch (...) {
        failed = true;
    }
    if (!self || request != m_request)
        co_return;
    // A failed load keeps the last catalog, so its prices stay beside the error flag.
    if (loaded)
        m_catalog = std::move(loaded);
    m_loading = false;
    m_error = failed;
    Q_EMIT changed();
    Q_EMIT detailChanged();
}

void PriceList::setFlags(bool loading, bool error) {
    if (loading == m_loading && error == m_error)
        return;
    m_loading = loading;
    m_error = error;
    Q_EMIT changed();
    Q_EMIT detailChanged();
}

} // namespace quolm::ui
