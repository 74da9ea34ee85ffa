// bench-orders: the orders view with 1,000 orders. The stand-in services
// generate the orders; the view loads and shows them as the client does
// (one model, one delegate, no widget per order). Reported, as medians of N
// runs after a discarded warm-up:
//   - first paint: from the start of the list load to the first paint of the
//     list with its rows;
//   - search: one keystroke in the search box until the list is painted again;
//   - event: a live order event (fetch, replace, repaint);
//   - memory: RSS added by the loaded view.
// Beside them the floor: a bare QListView over 1,000 rows of text.
//
//   bench-orders [--runs N] [--devserver PATH]

#include "BenchStats.h"
#include "PaintClock.h"
#include "common/Detached.h"
#include "harness/AwaitTask.h"
#include "harness/DevServerProcess.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderListModel.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersView.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace quolm;

namespace {

constexpr int orderCount = 1000;
constexpr quint16 port = 8797;
constexpr int waitMs = 15000;

[[noreturn]] void fail(const QString &message) {
    std::fprintf(stderr, "bench-orders: error: %s\n", qPrintable(message));
    std::exit(1);
}

// VmRSS from /proc/self/status, in MiB.
double rssMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

QJsonObject post(const QUrl &url, const QJsonObject &body) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    if (status < 200 || status >= 300)
        fail(QStringLiteral("%1 answered %2").arg(url.path()).arg(status));
    return answer;
}

// Milliseconds from an action until the list's next paint: the action asks
// for one, so a change that shows nothing new is timed too.
double timePaint(PaintClock &clock, QWidget &widget, const std::function<void()> &action) {
    return clock.measure([&] {
        action();
        widget.update();
    });
}

struct Figures {
    std::vector<double> firstPaint;
    std::vector<double> search;
    std::vector<double> event;
    double memoryMiB = 0;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int runs = 7;
    QString devserver = QStringLiteral(QUOLM_DEVSERVER_EXECUTABLE);
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs"))
            runs = std::max(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--devserver"))
            devserver = arguments.at(i + 1);
    }
    ui::Theme::install(app);

    // The floor: a bare list of as many rows of text.
    Figures floor;
    for (int run = 0; run <= runs; ++run) {
        const double before = rssMiB();
        QStringList rows;
        for (int i = 0; i < orderCount; ++i)
            rows.append(QStringLiteral("ORDER #%1 Squad Raid Carry").arg(20001 + i));
        QListView list;
        list.resize(1280, 800);
        list.show();
        PaintClock clock(*list.viewport(), waitMs, [](const QString &why) { fail(why); });
        QStringListModel model;
        const double ms = timePaint(clock, *list.viewport(), [&] {
            model.setStringList(rows);
            list.setModel(&model);
        });
        if (run > 0) {
            floor.firstPaint.push_back(ms);
            floor.memoryMiB = std::max(floor.memoryMiB, rssMiB() - before);
        }
    }

    test::DevServerProcess services;
    const QString started = services.start(devserver, port);
    if (!started.isEmpty())
        fail(started);
    const QUrl origin(QStringLiteral("http://127.0.0.1:%1").arg(port));
    post(origin.resolved(QUrl(QStringLiteral("/dev/orders/generate"))),
         {{QStringLiteral("count"), orderCount}});
    const QString token = post(origin.resolved(QUrl(QStringLiteral("/api/v1/auth/password"))),
                               {{QStringLiteral("username"), QStringLiteral("demo@quolm.test")},
                                {QStringLiteral("password"), QStringLiteral("demo-password")},
                                {QStringLiteral("clientType"), QStringLiteral("raruri")}})
                              .value(QStringLiteral("accessToken"))
                              .toString();
    if (token.isEmpty())
        fail(QStringLiteral("the demo account could not sign in"));

    QTemporaryDir dir;
    ui::Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
    ui::CurrentLanguage language(preferences);
    language.start();
    ui::SessionStore sessionStore;
    ui::ClientConfig config;
    config.coreApiBase = origin.toString();
    auto api = ui::CoreApi::create(config, sessionStore);
    api->setTokenProvider([token]() -> QCoro::Task<std::optional<QString>> { co_return token; });

    Figures orders;
    for (int run = 0; run <= runs; ++run) {
        const double before = rssMiB();
        ui::OrderStore store(*api);
        ui::OrdersViewState state;
        ui::OrdersView view(store, state, language);
        view.resize(1280, 800);
        view.show();
        QWidget &viewport = *view.list().viewport();
        PaintClock clock(viewport, waitMs, [](const QString &why) { fail(why); });
        const double load = timePaint(clock, viewport, [&] {
            test::awaitTask(store.loadAll());
            if (view.model().rowCount() != orderCount)
                fail(QStringLiteral("%1 orders shown, not %2").arg(view.model().rowCount()).arg(orderCount));
        });
        const double search = timePaint(clock, viewport, [&] { state.setSearch(QStringLiteral("2")); });
        state.setSearch({});
        const QString id = store.orders().at(orderCount / 2).id;
        const double event = timePaint(clock, viewport, [&] {
            test::awaitTask(store.applyOrderEvent({{QStringLiteral("type"), QStringLiteral("order.updated")},
                                                   {QStringLiteral("serviceOrderId"), id}}));
        });
        if (run > 0) {
            orders.firstPaint.push_back(load);
            orders.search.push_back(search);
            orders.event.push_back(event);
            orders.memoryMiB = std::max(orders.memoryMiB, rssMiB() - before);
        }
    }

    std::printf("orders benchmark (%d orders, %d runs, median; platform %s)\n", orderCount, runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("                    first paint (ms)   search (ms)   event (ms)   memory (MiB)\n");
    std::printf("orders view         %16.1f   %11.1f   %10.1f   %12.1f\n",
                BenchStats::median(orders.firstPaint), BenchStats::median(orders.search),
                BenchStats::median(orders.event), orders.memoryMiB);
    std::printf("bare QListView      %16.1f   %11s   %10s   %12.1f\n", BenchStats::median(floor.firstPaint),
                "-", "-", floor.memoryMiB);
    std::printf("ratio               %15.2fx\n",
                BenchStats::median(orders.firstPaint) / BenchStats::median(floor.firstPaint));
    return 0;
}
