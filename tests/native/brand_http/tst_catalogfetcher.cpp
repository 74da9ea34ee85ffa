#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "native/brand_http/CatalogFetcher.h"
#include "support/ScriptedHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTest>

#include <memory>

using namespace quolm;
using namespace quolm::brand;
using quolm::test::ScriptedHttpServer;

using Answer = ScriptedHttpServer::Answer;
using Framing = ScriptedHttpServer::Framing;

Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)
Q_DECLARE_METATYPE(QList<ScriptedHttpServer::Answer>)

namespace {

constexpr qint64 limit = 4 * 1024 * 1024;
const QByteArray noHeader = QByteArrayLiteral("<none>");

// A page of count products numbered from firstId, shaped like the store's.
QByteArray productsPage(int firstId, int count) {
    QJsonArray products;
    for (int id = firstId; id < firstId + count; ++id) {
        products.append(QJsonObject{
            {"id", id},
            {"name", QStringLiteral("Package %1").arg(id)},
            {"prices", QJsonObject{{"price", "1999"}, {"currency_code", "USD"}, {"currency_minor_unit", 2}}},
        });
    }
    return QJsonDocument(products).toJson(QJsonDocument::Compact);
}

Answer page(const QByteArray &body, const QByteArray &totalPages = noHeader) {
    Answer answer;
    answer.body = body;
    if (totalPages != noHeader)
        answer.headers.append({"X-WP-TotalPages", totalPages});
    return answer;
}

// A JSON array of exactly size bytes: one product padded with a long string.
QByteArray arrayOfSize(qint64 size) {
    const QByteArray head = R"([{"id":1,"pad":")";
    const QByteArray tail = R"("}])";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

QList<int> idsOf(const QString &catalog) {
    QList<int> ids;
    const QJsonArray items = QJsonDocument::fromJson(catalog.toUtf8()).object().value("items").toArray();
    for (const QJsonValue &item : items)
        ids.append(item["id"].toInt());
    return ids;
}

QList<int> range(int first, int count) {
    QList<int> ids;
    for (int id = first; id < first + count; ++id)
        ids.append(id);
    return ids;
}

} // namespace

// Every case runs the real fetcher against a loopback server that answers
// page n of the listing with the n-th scripted answer and anything else with
// 404, so a request the fetcher should not have made shows up as a failure
// or in the request log.
class TstCatalogFetcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The request
    void requestNamesLanguageAndAgent_data();
    void requestNamesLanguageAndAgent();
    void refusedLocaleSendsNothing_data();
    void refusedLocaleSendsNothing();

    // Paging
    void pagesAreJoinedInOrder_data();
    void pagesAreJoinedInOrder();
    void itemsAreCopiedByteForByte();

    // Refused answers
    void refusedAnswerFailsTheWholeCall_data();
    void refusedAnswerFailsTheWholeCall();
    void bodySizeLimit_data();
    void bodySizeLimit();
    void unreachableStoreIsUnavailable_data();
    void unreachableStoreIsUnavailable();

    // Independence
    void concurrentCallsAreIndependent();
    void callOutlivesTheFetcher();

private:
    void servePages(const QList<Answer> &pages);
    QString fetch(const QString &locale, QString *failure = nullptr);

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<CatalogFetcher> m_fetcher;
};

void TstCatalogFetcher::initTestCase() {
    // A proxy from the environment must not swallow loopback traffic.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TstCatalogFetcher::init() {
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    m_fetcher = std::make_unique<CatalogFetcher>(m_server->baseUrl());
    m_fetcher->setRequestTimeout(std::chrono::milliseconds(500));
}

void TstCatalogFetcher::cleanup() {
    m_fetcher.reset();
    m_server.reset();
}

void TstCatalogFetcher::servePages(const QList<Answer> &pages) {
    m_server->setHandler([pages](const ScriptedHttpServer::Request &request) {
        const int number = request.query().queryItemValue("page").toInt();
        if (request.path() != "/wp-json/wc/store/v1/products" || number < 1 || number > pages.size()) {
            Answer missing;
            missing.status = 404;
            return missing;
        }
        return pages.at(number - 1);
    });
}

QString TstCatalogFetcher::fetch(const QString &locale, QString *failure) {
    try {
        return test::awaitTask(m_fetcher->fetch(locale));
    } catch (const Failure &caught) {
        if (failure)
            *failure = caught.code();
    }
    return {};
}

// --- The request -----------------------------------------------------------

void TstCatalogFetcher::requestNamesLanguageAndAgent_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");

    QTest::newRow("en") << "en"
                        << "en";
    QTest::newRow("zh-CN") << "zh-CN"
                           << "zh-hans";
    QTest::newRow("zh-TW") << "zh-TW"
                           << "zh-hant";
    QTest::newRow("es") << "es"
                        << "es";
    QTest::newRow("ja") << "ja"
                        << "ja";
    QTest::newRow("ko") << "ko"
                        << "ko";
    QTest::newRow("ms") << "ms"
                        << "ms";
    QTest::newRow("ru") << "ru"
                        << "ru";
}

void TstCatalogFetcher::requestNamesLanguageAndAgent() {
    QFETCH(QString, locale);
    QFETCH(QString, language);

    // The store sets a cookie on page 1; page 2 must not send it back.
    Answer first = page(productsPage(1, 1), "2");
    first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("woocommerce_session=abc; Path=/")));
    servePages({first, page(productsPage(2, 1), "2")});

    QString failure;
    const QString catalog = fetch(locale, &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(catalog, QStringLiteral(R"({"items":[%1,%2],"locale":"%3"})")
                          .arg(QString::fromUtf8(productsPage(1, 1).sliced(1).chopped(1)),
                               QString::fromUtf8(productsPage(2, 1).sliced(1).chopped(1)), locale));

    const QList<ScriptedHttpServer::Request> &requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests[i].method, QByteArray("GET"));
        QCOMPARE(QString::fromLatin1(requests[i].target),
                 QStringLiteral("/wp-json/wc/store/v1/products?per_page=100&page=%1&lang=%2")
                     .arg(i + 1)
                     .arg(language));
        QCOMPARE(requests[i].header("User-Agent"), QByteArray("QUOLM-RARURI-Desktop-Catalog/1.0"));
        QCOMPARE(requests[i].header("Cookie"), std::nullopt);
    }
}

void TstCatalogFetcher::refusedLocaleSendsNothing_data() {
    QTest::addColumn<QString>("locale");

    QTest::newRow("de") << "de";
    QTest::newRow("upper-case EN") << "EN";
    QTest::newRow("lower-case zh-cn") << "zh-cn";
    QTest::newRow("underscore zh_CN") << "zh_CN";
    QTest::newRow("store language zh-hans") << "zh-hans";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing space") << "en ";
    QTest::newRow("query injection") << "en&per_page=1000";
}

void TstCatalogFetcher::refusedLocaleSendsNothing() {
    QFETCH(QString, locale);
    servePages({page(productsPage(1, 1))});

    QString failure;
    fetch(locale, &failure);
    QCOMPARE(failure, QStringLiteral("CATALOG_INVALID_LOCALE"));

    // A valid call afterwards is the only one the store ever hears of.
    QCOMPARE(idsOf(fetch("en")), QList<int>{1});
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests()[0].query().queryItemValue("lang"), QStringLiteral("en"));
}

// --- Paging ----------------------------------------------------------------

void TstCatalogFetcher::pagesAreJoinedInOrder_data() {
    QTest::addColumn<QList<Answer>>("pages");
    QTest::addColumn<int>("requested");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("three pages of 100")
        << QList<Answer>{page(productsPage(1, 100), "3"), page(productsPage(101, 100), "3"),
                         page(productsPage(201, 100), "3")}
        << 3 << range(1, 300);
    QTest::newRow("empty page 2 ends paging")
        << QList<Answer>{page(productsPage(1, 100), "3"), page("[]", "3"), page(productsPage(201, 100), "3")}
        << 2 << range(1, 100);
    QTest::newRow("empty first page")
        << QList<Answer>{page(" [ ] ", "2"), page(productsPage(1, 1), "2")} << 1 << QList<int>{};
    QTest::newRow("missing header fetches one page")
        << QList<Answer>{page(productsPage(1, 100)), page(productsPage(101, 100))} << 1 << range(1, 100);
    QTest::newRow("unreadable header counts as one")
        << QList<Answer>{page(productsPage(1, 2), "two"), page(productsPage(3, 2))} << 1 << range(1, 2);
    QTest::newRow("negative header counts as one")
        << QList<Answer>{page(productsPage(1, 2), "-3"), page(productsPage(3, 2))} << 1 << range(1, 2);
    QTest::newRow("header past 32 bits counts as one")
        << QList<Answer>{page(productsPage(1, 2), "4294967296"), page(productsPage(3, 2))} << 1
        << range(1, 2);
    QTest::newRow("leading plus") << QList<Answer>{page(productsPage(1, 2), "+2"),
                                                   page(productsPage(3, 2), "+2")}
                                  << 2 << range(1, 4);
    QTest::newRow("leading zeros") << QList<Answer>{page(productsPage(1, 2), "02"),
                                                    page(productsPage(3, 2), "02")}
                                   << 2 << range(1, 4);
    QTest::newRow("short last page") << QList<Answer>{page(productsPage(1, 100), "2"),
                                                      page(productsPage(101, 3), "2")}
                                     << 2 << range(1, 103);
    QTest::newRow("each page's own count decides")
        << QList<Answer>{page(productsPage(1, 1), "2"), page(productsPage(2, 1), "3"),
                         page(productsPage(3, 1), "3"), page(productsPage(4, 1), "4")}
        << 3 << range(1, 3);

    QList<Answer> eleven;
    for (int number = 1; number <= 11; ++number)
        eleven.append(page(productsPage(number * 10, 2), "10"));
    QList<int> tenPages;
    for (int number = 1; number <= 10; ++number)
        tenPages << number * 10 << number * 10 + 1;
    QTest::newRow("never more than ten pages") << eleven << 10 << tenPages;
}

void TstCatalogFetcher::pagesAreJoinedInOrder() {
    QFETCH(QList<Answer>, pages);
    QFETCH(int, requested);
    QFETCH(QList<int>, ids);
    servePages(pages);

    QString failure;
    const QString catalog = fetch("ja", &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(idsOf(catalog), ids);
    QCOMPARE(QJsonDocument::fromJson(catalog.toUtf8()).object().value("locale").toString(),
             QStringLiteral("ja"));

    QCOMPARE(m_server->requests().size(), requested);
    for (int i = 0; i < requested; ++i)
        QCOMPARE(m_server->requests()[i].query().queryItemValue("page"), QString::number(i + 1));
}

void TstCatalogFetcher::itemsAreCopiedByteForByte() {
    // Member order, number spelling, escapes and the store's own spacing all
    // survive; so do values that are not objects.
    const QByteArray first = R"({"z":1,"a":[1.50, 12345678901234567890],"s":"a,]}\"[{"})";
    const QByteArray second = R"({ "id" : 2 , "name":"\u00e9t\u00e9" })";
    const QByteArray third = R"("plain, text")";
    const QByteArray fourth = R"(null)";
    servePages({page("\r\n[ " + first + " ,\n\t" + second + "," + third + "]\n", "2"),
                page("[" + fourth + ",[],{}]", "2")});

    QString failure;
    const QString catalog = fetch("zh-CN", &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(catalog.toUtf8(), R"({"items":[)" + first + "," + second + "," + third + "," + fourth +
                                   R"(,[],{}],"locale":"zh-CN"})");
}

// --- Refused answers -------------------------------------------------------

void TstCatalogFetcher::refusedAnswerFailsTheWholeCall_data() {
    QTest::addColumn<QList<Answer>>("pages");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("requested");

    const QByteArray good = productsPage(1, 3);

    QTest::newRow("total pages 0") << QList<Answer>{page(good, "0")} << "CATALOG_TOO_LARGE" << 1;
    QTest::newRow("total pages 11") << QList<Answer>{page(good, "11")} << "CATALOG_TOO_LARGE" << 1;
    QTest::newRow("total pages 11 on page 2")
        << QList<Answer>{page(good, "2"), page(good, "11")} << "CATALOG_TOO_LARGE" << 2;
    QTest::newRow("total pages at the 32-bit limit")
        << QList<Answer>{page(good, "4294967295")} << "CATALOG_TOO_LARGE" << 1;
    QTest::newRow("object body") << QList<Answer>{page(R"({"items":[]})", "1")} << "CATALOG_INVALID" << 1;
    QTest::newRow("not JSON") << QList<Answer>{page("<html>maintenance</html>", "1")} << "CATALOG_INVALID"
                              << 1;
    QTest::newRow("truncated array") << QList<Answer>{page(good.chopped(1), "1")} << "CATALOG_INVALID" << 1;
    QTest::newRow("two arrays") << QList<Answer>{page("[1][2]", "1")} << "CATALOG_INVALID" << 1;
    QTest::newRow("byte order mark") << QList<Answer>{page("\xEF\xBB\xBF" + good, "1")} << "CATALOG_INVALID"
                                     << 1;
    QTest::newRow("empty 200 body") << QList<Answer>{page("", "1")} << "CATALOG_INVALID" << 1;
    QTest::newRow("bad page 2 discards page 1")
        << QList<Answer>{page(good, "2"), page("{}", "2")} << "CATALOG_INVALID" << 2;

    Answer redirect = page(good, "1");
    redirect.status = 302;
    redirect.headers.append(qMakePair(
        QByteArray("Location"), QByteArray("/wp-json/wc/store/v1/products?per_page=100&page=2&lang=ko")));
    // The redirect target would answer; it must not be asked.
    QTest::newRow("302 is not followed")
        << QList<Answer>{redirect, page(good, "1")} << "CATALOG_UNAVAILABLE" << 1;
    Answer notFound = page(good, "1");
    notFound.status = 404;
    QTest::newRow("404 with an array body") << QList<Answer>{notFound} << "CATALOG_UNAVAILABLE" << 1;
    Answer serverError = page(good, "11");
    serverError.status = 500;
    QTest::newRow("500 before the page count") << QList<Answer>{serverError} << "CATALOG_UNAVAILABLE" << 1;
    QTest::newRow("500 on page 2") << QList<Answer>{page(good, "2"), serverError} << "CATALOG_UNAVAILABLE"
                                   << 2;
    QTest::newRow("page count checked before the body")
        << QList<Answer>{page("{}", "11")} << "CATALOG_TOO_LARGE" << 1;

    Answer silent;
    silent.silent = true;
    QTest::newRow("silent store") << QList<Answer>{silent} << "CATALOG_UNAVAILABLE" << 1;
    QTest::newRow("silent store on page 2")
        << QList<Answer>{page(good, "2"), silent} << "CATALOG_UNAVAILABLE" << 2;
    Answer headOnly = page(good, "1");
    headOnly.silentAfterHead = true;
    QTest::newRow("silent after the headers") << QList<Answer>{headOnly} << "CATALOG_UNAVAILABLE" << 1;
    Answer cutShort = page(good, "1");
    cutShort.declaredLength = good.size() + 100;
    QTest::newRow("connection closes before the declared length")
        << QList<Answer>{cutShort} << "CATALOG_UNAVAILABLE" << 1;
}

void TstCatalogFetcher::refusedAnswerFailsTheWholeCall() {
    QFETCH(QList<Answer>, pages);
    QFETCH(QString, code);
    QFETCH(int, requested);
    servePages(pages);

    QString failure;
    const QString catalog = fetch("ko", &failure);
    QCOMPARE(failure, code);
    QCOMPARE(catalog, QString());
    QCOMPARE(m_server->requests().size(), requested);
}

void TstCatalogFetcher::bodySizeLimit_data() {
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("declared"); // -1: the real size
    QTest::addColumn<QString>("code");

    const struct {
        const char *name;
        Framing framing;
    } framings[] = {{"declared", Framing::ContentLength},
                    {"chunked", Framing::Chunked},
                    {"undeclared", Framing::CloseDelimited}};
    for (const auto &[name, framing] : framings) {
        QTest::addRow("%s, exactly 4 MiB", name) << framing << limit << qint64(-1) << QString();
        QTest::addRow("%s, one byte more", name) << framing << limit + 1 << qint64(-1) << "CATALOG_TOO_LARGE";
        QTest::addRow("%s, 64 MiB", name) << framing << 16 * limit << qint64(-1) << "CATALOG_TOO_LARGE";
    }
    // The declared length alone refuses the page, before any body is read.
    QTest::newRow("declares one byte more, sends little")
        << Framing::ContentLength << qint64(100) << limit + 1 << "CATALOG_TOO_LARGE";
}

void TstCatalogFetcher::bodySizeLimit() {
    QFETCH(Framing, framing);
    QFETCH(qint64, size);
    QFETCH(qint64, declared);
    QFETCH(QString, code);

    Answer answer = page(arrayOfSize(size), "1");
    answer.framing = framing;
    if (declared >= 0)
        answer.declaredLength = declared;
    servePages({answer});
    // Sending 64 MiB over loopback takes longer than the short limit the
    // other cases use; the limit is not what this case is about.
    m_fetcher->setRequestTimeout(std::chrono::seconds(30));

    QString failure;
    const QString catalog = fetch("en", &failure);
    QCOMPARE(failure, code);
    QCOMPARE(idsOf(catalog), code.isEmpty() ? QList<int>{1} : QList<int>{});
}

void TstCatalogFetcher::unreachableStoreIsUnavailable_data() {
    QTest::addColumn<QString>("origin");

    QTest::newRow("nothing listening") << "{closed}";
    QTest::newRow("no origin configured") << "";
    QTest::newRow("not a web origin") << "ftp://127.0.0.1:21";
}

void TstCatalogFetcher::unreachableStoreIsUnavailable() {
    QFETCH(QString, origin);
    if (origin == "{closed}") {
        // A port that was just free and is closed again.
        ScriptedHttpServer closed;
        QVERIFY(closed.listen());
        origin = closed.baseUrl().toString();
    }
    m_fetcher = std::make_unique<CatalogFetcher>(QUrl(origin));

    QString failure;
    fetch("en", &failure);
    QCOMPARE(failure, QStringLiteral("CATALOG_UNAVAILABLE"));
}

// --- Independence ----------------------------------------------------------

void TstCatalogFetcher::concurrentCallsAreIndependent() {
    // English fails on its second page while Spanish, running at the same
    // time, completes with its own items.
    m_server->setHandler([](const ScriptedHttpServer::Request &request) {
        const bool english = request.query().queryItemValue("lang") == "en";
        const int number = request.query().queryItemValue("page").toInt();
        if (english && number == 2) {
            Answer failed;
            failed.status = 500;
            return failed;
        }
        return page(productsPage((english ? 100 : 200) + number * 10, 2), "2");
    });

    QString englishFailure;
    auto english = [&]() -> QCoro::Task<> {
        try {
            co_await m_fetcher->fetch("en");
        } catch (const Failure &failure) {
            englishFailure = failure.code();
        }
    };
    QCoro::Task<> englishRun = english();
    const QString spanish = test::awaitTask(m_fetcher->fetch("es"));
    test::awaitTask(std::move(englishRun));

    QCOMPARE(englishFailure, QStringLiteral("CATALOG_UNAVAILABLE"));
    QCOMPARE(idsOf(spanish), (QList<int>{210, 211, 220, 221}));
}

void TstCatalogFetcher::callOutlivesTheFetcher() {
    servePages({page(productsPage(1, 1), "2"), page(productsPage(2, 1), "2")});
    QCoro::Task<QString> running = m_fetcher->fetch("ms");
    m_fetcher.reset();
    QCOMPARE(idsOf(test::awaitTask(std::move(running))), (QList<int>{1, 2}));
}

QTEST_GUILESS_MAIN(TstCatalogFetcher)
#include "tst_catalogfetcher.moc"
