#pragma once

#include "ui/catalog/Catalog.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace quolm::ui {

// What the price list shows and when it loads: the category and search, the
// last catalog, the loading and error flags and the product whose details
// are open. While it is shown it loads at once, then on every period while
// the window can be seen and whenever the window gains the focus. Only the
// latest load counts: leaving, a new language or a newer load make an answer
// still on its way count for nothing.
class PriceList final : public QObject {
    Q_OBJECT
public:
    // Loads the catalog for an interface language.
    using Loader = std::function<QCoro::Task<Catalog>(QString languageCode)>;

    static constexpr std::chrono::milliseconds defaultPeriod{60000};

    PriceList(Loader loader, QString languageCode, QString category, QObject *parent = nullptr);
    ~PriceList() override;

    const QString &language() const { return m_language; }
    // Ends the work of the old language and, while shown, loads the new one.
    void setLanguage(const QString &code);

    // "all", "carry", "companion" or "fun"; anything else is "all".
    const QString &category() const { return m_category; }
    void setCategory(const QString &category);
    const QString &search() const { return m_search; }
    void setSearch(const QString &text);

    // The stored catalog when it is in the current language; null otherwise.
    const Catalog *shownCatalog() const;
    bool loading() const { return m_loading; }
    bool error() const { return m_error; }
    // Set when opening a product page failed.
    void setError() { setFlags(m_loading, true); }

    std::optional<qint64> detailId() const { return m_detailId; }
    void openDetail(qint64 productId);
    void closeDetail();

    // Whether the window can be seen; the periodic load is skipped while not.
    void setVisibilityTest(std::function<bool()> visible) { m_visible = std::move(visible); }
    void setPeriod(std::chrono::milliseconds period);

    // The view is shown or left.
    void start();
    void stop();
    bool started() const { return m_started; }
    // The window gained the focus.
    void attentionGained();
    // Loads now; the failure of a load only sets the error flag.
    void load();

Q_SIGNALS:
    // Anything above changed.
    void changed();
    void detailChanged();

private:
    QCoro::Task<> run(quint64 request, QString language);
    void setFlags(bool loading, bool error);

    Loader m_loader;
    QString m_language;
    QString m_category;
    QString m_search;
    std::optional<Catalog> m_catalog;
    bool m_loading = false;
    bool m_error = false;
    std::optional<qint64> m_detailId;
    quint64 m_request = 0;
    bool m_started = false;
    QTimer m_timer;
    std::function<bool()> m_visible;
};

} // namespace quolm::ui
