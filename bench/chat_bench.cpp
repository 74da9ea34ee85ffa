// bench-chat: one conversation of 10,000 messages in the message history
// (MessageListModel, MessageDelegate, MessageHistoryView) against a bare
// QListView over a QStringListModel of the same texts. Both read the same
// answer body: JSON bytes in memory, made deterministically, with messages of
// many lengths and scripts.
//
//   bench-chat [--runs N] [--count N] [--verbose]
//   bench-chat --side history|bare [--count N]     (one measured run)
//
// Each side runs in a process of its own: the driver starts this program
// again with --side, one discarded warm-up each and then N runs taking turns,
// and reads the figures each run prints. The runs use Qt's offscreen
// platform. Per run:
//   - first paint: from the body to the first paint that shows the newest
//     messages (parse, OrderMessage::listFromJson, setMessages, layout,
//     paint); the bare list parses the same body into its strings;
//   - memory: anonymous resident memory (RssAnon) added by that, with the
//     allocator's free pages handed back before each reading;
//   - scrolling from the top to the end by pages, then again by wheel notches:
//     the time of each step until its paint is done, as p50, p95, max and the
//     count of steps over 16.7 ms (a 60 Hz frame);
//   - arrival: one message more, from its 10,001-message reload body to the
//     paint (setMessages follows the end; the bare list resets).
// The table shows the median of the runs' figures.

#include "BenchStats.h"
#include "PaintClock.h"
#include "ProcessUsage.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/chat/MessageTranslations.h"
#include "ui/chat/OrderMessage.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace quolm;

namespace {

constexpr int defaultCount = 10000;
constexpr int waitMs = 30000;
constexpr double frameMs = 1000.0 / 60.0;
constexpr int viewWidth = 640;

[[noreturn]] void fail(const QString &message) {
    std::fprintf(stderr, "bench-chat: error: %s\n", qPrintable(message));
    std::exit(1);
}

// splitmix64: the same messages on every machine and every run.
class Numbers {
public:
    explicit Numbers(quint64 seed)
        : m_state(seed) {}
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int bound) { return int(next() % quint64(bound)); }

private:
    quint64 m_state;
};

struct Script {
    QStringList words;
    // Written without spaces between words.
    bool joined;
};

const std::vector<Script> &scripts() {
    static const std::vector<Script> all{
        {{"the",       "rank",  "queue", "match", "tonight", "ready",  "boost",
          "thanks",    "we",    "start", "after", "dinner",  "win",    "streak",
          "placement", "games", "is",    "your",  "account", "online", "now?"},
         false},
        {{"gracias", "listo", "partida", "mañana", "equipo", "clasificación", "empezamos", "ahora"}, false},
        {{"спасибо", "готов", "матч", "сегодня", "команда", "рейтинг", "начинаем", "вечером"}, false},
        {{"准备好了", "谢谢", "今晚", "排位", "比赛", "我们开始吧", "账号", "在线"}, true},
        {{"ありがとう", "準備できた", "今夜", "ランク", "試合", "始めます", "アカウント"}, true},
        {{"감사합니다", "준비됐어요", "오늘밤", "랭크", "경기", "시작할게요"}, false},
        {{"terima", "kasih", "sedia", "perlawanan", "malam", "ini", "akaun", "kita"}, false},
        {{"👍", "🎮", "🔥", "gg", "ok"}, false},
    };
    return all;
}

QString messageText(Numbers &numbers) {
    // Mostly short lines, some paragraphs, a few walls of text.
    const int kind = numbers.below(100);
    const int words = kind < 50   ? 1 + numbers.below(8)
                      : kind < 85 ? 9 + numbers.below(32)
                      : kind < 97 ? 41 + numbers.below(80)
                                  : 121 + numbers.below(280);
    const Script &script = scripts().at(std::size_t(numbers.below(int(scripts().size()))));
    QString text;
    for (int word = 0; word < words; ++word) {
        if (word > 0 && !script.joined)
            text += numbers.below(40) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        text += script.words.at(numbers.below(int(script.words.size())));
        if (script.joined && numbers.below(6) == 0)
            text += QStringLiteral("。");
    }
    return text;
}

// The answer of GET /api/v1/orders/{id}/messages with count messages, oldest
// first; the first n of a longer body are those of a shorter one.
QByteArray answerBody(int count) {
    Numbers numbers(20261201);
    const QDateTime start(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    static const QStringList staff{"Mia", "Leo", "Quolm Support", "Kenji", "Sofía"};
    QJsonArray items;
    for (int at = 0; at < count; ++at) {
        const bool own = numbers.below(3) == 0;
        QJsonObject item;
        item.insert(QStringLiteral("id"), 500000 + at);
        item.insert(QStringLiteral("senderRole"), own ? QStringLiteral("client") : QStringLiteral("booster"));
        item.insert(QStringLiteral("senderDisplayName"),
                    own ? QStringLiteral("Ann") : staff.at(numbers.below(int(staff.size()))));
        item.insert(QStringLiteral("createdAt"), start.addSecs(qint64(at) * 47).toString(Qt::ISODateWithMs));
        item.insert(QStringLiteral("message"), messageText(numbers));
        items.append(item);
    }
    const QJsonObject policy{{QStringLiteral("channel"), QStringLiteral("team")},
                             {QStringLiteral("writable"), true}};
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("policy"), policy}})
        .toJson(QJsonDocument::Compact);
}

double anonymousMiB() {
    // What the allocator keeps free is not the view's.
    malloc_trim(0);
    return bench::ProcessUsage(getpid()).anonymousMiB();
}

// One side's list: the history, or the bare one.
class Side {
public:
    virtual ~Side() = default;
    virtual QListView &view() = 0;
    // Parses the body and shows its messages.
    virtual void load(const QByteArray &body) = 0;
    virtual int rows() = 0;
};

class HistorySide final : public Side {
public:
    explicit HistorySide(const QString &preferencesPath)
        : m_preferences(preferencesPath)
        , m_language(m_preferences) {
        m_language.start();
        ui::ClientConfig config;
        // Never asked: nothing is translated.
        config.coreApiBase = QStringLiteral("http://127.0.0.1:9");
        m_api = ui::CoreApi::create(config, m_sessionStore);
        m_translations = std::make_unique<ui::MessageTranslations>(*m_api);
        m_translations->setAccountKey(QStringLiteral("website:12"));
        m_model = std::make_unique<ui::MessageListModel>(*m_translations, m_language);
        m_view = std::make_unique<ui::MessageHistoryView>(*m_model, m_language);
        m_view->resize(viewWidth, m_view->height());
    }

    QListView &view() override { return *m_view; }
    void load(const QByteArray &body) override {
        m_model->setMessages(ui::OrderMessage::listFromJson(
            QJsonDocument::fromJson(body).object().value(QLatin1String("items"))));
    }
    int rows() override { return m_model->rowCount(); }

private:
    ui::Preferences m_preferences;
    ui::CurrentLanguage m_language;
    ui::SessionStore m_sessionStore;
    std::unique_ptr<ui::CoreApi> m_api;
    std::unique_ptr<ui::MessageTranslations> m_translations;
    std::unique_ptr<ui::MessageListModel> m_model;
    std::unique_ptr<ui::MessageHistoryView> m_view;
};

class BareSide final : public Side {
public:
    BareSide() {
        m_view.setModel(&m_model);
        // As tall as the history: the same rows in sight.
        m_view.resize(viewWidth,
                      ui::MessageHistoryView::visibleBodyLines * m_view.fontMetrics().lineSpacing());
    }

    QListView &view() override { return m_view; }
    void load(const QByteArray &body) override {
        const QJsonArray items =
            QJsonDocument::fromJson(body).object().value(QLatin1String("items")).toArray();
        QStringList texts;
        texts.reserve(items.size());
        for (const QJsonValue &item : items)
            texts.append(item.toObject().value(QLatin1String("message")).toString());
        m_model.setStringList(texts);
    }
    int rows() override { return m_model.rowCount(); }

private:
    QStringListModel m_model;
    QListView m_view;
};

struct Steps {
    std::vector<double> ms;

    void print(const char *name) const {
        const auto over = std::count_if(ms.begin(), ms.end(), [](double step) { return step > frameMs; });
        std::printf(" %sSteps=%zu %sP50=%.3f %sP95=%.3f %sMax=%.3f %sOver=%td", name, ms.size(), name,
                    BenchStats::percentile(ms, 0.5), name, BenchStats::percentile(ms, 0.95), name,
                    ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), name, over);
    }
};

// One measured run of one side; prints its figures on one line.
int runSide(const QString &name, int count) {
    const QByteArray body = answerBody(count);
    const QByteArray reload = answerBody(count + 1);
    QTemporaryDir dir;
    std::unique_ptr<Side> side;
    if (name == QLatin1String("history"))
        side = std::make_unique<HistorySide>(dir.filePath(QStringLiteral("preferences.ini")));
    else if (name == QLatin1String("bare"))
        side = std::make_unique<BareSide>();
    else
        fail(QStringLiteral("unknown side ") + name);
    QListView &view = side->view();
    QScrollBar &bar = *view.verticalScrollBar();
    PaintClock clock(*view.viewport(), waitMs, [](const QString &why) { fail(why); });
    clock.measure([&] { view.show(); });
    const double before = anonymousMiB();

    const bool history = name == QLatin1String("history");
    const auto atNewest = [&] {
        return side->rows() > 0 && bar.maximum() > 0 && bar.value() == bar.maximum();
    };
    const auto laidOut = [&] { return side->rows() > 0 && bar.maximum() > 0; };
    const double firstPaint =
        clock.measure([&] { side->load(body); }, [&] { return history ? atNewest() : laidOut(); });
    if (side->rows() != count)
        fail(QStringLiteral("%1 rows shown, not %2").arg(side->rows()).arg(count));
    const double memory = anonymousMiB() - before;

    const auto toTop = [&] {
        if (bar.value() != 0)
            clock.measure([&] { bar.setValue(0); });
    };
    Steps pages;
    toTop();
    while (bar.value() < bar.maximum())
        pages.ms.push_back(clock.measure([&] { bar.setValue(bar.value() + bar.pageStep()); }));

    Steps wheel;
    toTop();
    QWidget *viewport = view.viewport();
    const QPointF centre = QRectF(viewport->rect()).center();
    while (bar.value() < bar.maximum()) {
        wheel.ms.push_back(clock.measure([&] {
            QWheelEvent notch(centre, viewport->mapToGlobal(centre), QPoint(),
                              QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &notch);
        }));
    }

    const double arrival =
        clock.measure([&] { side->load(reload); },
                      [&] { return side->rows() == count + 1 && (history ? atNewest() : laidOut()); });

    std::printf("result firstPaint=%.3f memory=%.3f arrival=%.3f", firstPaint, memory, arrival);
    pages.print("page");
    wheel.print("wheel");
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

using Figures = std::map<QString, double>;

Figures runChild(const QString &side, int count, bool verbose, const char *label) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--side"), side, QStringLiteral("--count"), QString::number(count)});
    // What a run says on stderr (Qt's start-up notes) is shown only when it
    // fails.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("the %1 run failed; its stderr:\n").arg(side) +
             QString::fromLocal8Bit(child.readAllStandardError()));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("result "));
    if (at < 0)
        fail(QStringLiteral("the %1 run printed no result").arg(side));
    Figures figures;
    const QStringList fields = out.mid(at + 7).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &field : fields) {
        const QStringList pair = field.split(QLatin1Char('='));
        figures[pair.value(0)] = pair.value(1).toDouble();
    }
    if (verbose)
        std::fprintf(stderr, "%-8s %-10s %s\n", qPrintable(side), label,
                     qPrintable(fields.join(QLatin1Char(' '))));
    return figures;
}

double medianOf(const std::vector<Figures> &runs, const char *key) {
    std::vector<double> values;
    for (const Figures &run : runs)
        values.push_back(run.at(QString::fromLatin1(key)));
    return BenchStats::median(values);
}

void printRow(const char *label, const std::vector<Figures> &history, const std::vector<Figures> &bare,
              const char *key, const char *format, const char *note = "") {
    const double ours = medianOf(history, key);
    const double floor = medianOf(bare, key);
    const QString ratio = floor > 0 ? QString::asprintf("%.2fx", ours / floor) : QStringLiteral("-");
    std::printf("%-26s%14s%16s%10s  %s\n", label, qPrintable(QString::asprintf(format, ours)),
                qPrintable(QString::asprintf(format, floor)), qPrintable(ratio), note);
}

int drive(int runs, int count, bool verbose) {
    std::vector<Figures> history;
    std::vector<Figures> bare;
    runChild(QStringLiteral("history"), count, verbose, "warm-up");
    runChild(QStringLiteral("bare"), count, verbose, "warm-up");
    for (int run = 1; run <= runs; ++run) {
        const QByteArray label = QStringLiteral("run %1/%2").arg(run).arg(runs).toUtf8();
        history.push_back(runChild(QStringLiteral("history"), count, verbose, label.constData()));
        bare.push_back(runChild(QStringLiteral("bare"), count, verbose, label.constData()));
    }

    std::printf("chat benchmark (%d messages, %d runs, median; offscreen; each side in its own process)\n",
                count, runs);
    std::printf("%-26s%14s%16s%10s\n", "", "history view", "bare QListView", "ratio");
    printRow("first paint (ms)", history, bare, "firstPaint", "%.1f", "goal <= 1.50x");
    printRow("memory added (MiB)", history, bare, "memory", "%.1f", "RssAnon");
    printRow("one message arrives (ms)", history, bare, "arrival", "%.1f");
    for (const char *kind : {"page", "wheel"}) {
        const QByteArray name(kind);
        std::printf("%s steps\n", kind);
        printRow("  steps", history, bare, (name + "Steps").constData(), "%.0f");
        printRow("  p50 (ms)", history, bare, (name + "P50").constData(), "%.2f");
        printRow("  p95 (ms)", history, bare, (name + "P95").constData(), "%.2f");
        printRow("  max (ms)", history, bare, (name + "Max").constData(), "%.2f");
        printRow("  over 16.7 ms", history, bare, (name + "Over").constData(), "%.0f");
    }
    std::printf("  first paint: body bytes to the first paint showing the newest messages\n"
                "  bare QListView: Qt's defaults (a row per text, scrolled per item), same size and body\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QStringList arguments;
    for (int at = 0; at < argc; ++at)
        arguments.append(QString::fromLocal8Bit(argv[at]));
    int runs = 7;
    int count = defaultCount;
    bool verbose = false;
    QString side;
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString &argument = arguments.at(at);
        if (argument == QLatin1String("--verbose")) {
            verbose = true;
            continue;
        }
        if (at + 1 >= arguments.size())
            fail(QStringLiteral("missing value after ") + argument);
        const QString value = arguments.at(++at);
        if (argument == QLatin1String("--runs"))
            runs = std::max(1, value.toInt());
        else if (argument == QLatin1String("--count"))
            count = std::max(1, value.toInt());
        else if (argument == QLatin1String("--side"))
            side = value;
        else
            fail(QStringLiteral("unknown option ") + argument);
    }
    if (!side.isEmpty()) {
        QApplication app(argc, argv);
        ui::Theme::install(app);
        return runSide(side, count);
    }
    QCoreApplication app(argc, argv);
    return drive(runs, count, verbose);
}
