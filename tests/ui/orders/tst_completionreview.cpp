#include "async/SleepFor.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/CompletionReview.h"
#include "ui/orders/CompletionReviewText.h"
#include "ui/orders/DecisionRequestIds.h"
#include "ui/orders/EvidenceThumbnail.h"
#include "ui/orders/ScreenshotViewer.h"
#include "ui/widgets/BoundedTextEdit.h"

#include <QAbstractHttpServer>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

#include <deque>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString awaiting = QStringLiteral("AWAITING_CONFIRMATION");

// The worker order endpoints on one loopback port, answering by path and
// keeping every request body; an answer can be held back until released.
class CompletionServer final : public QAbstractHttpServer {
public:
    struct Received {
        QByteArray method;
        QString path;
        QByteArray body;

        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Reply {
        int status = 200;
        QByteArray body = "{}";
        QByteArray type = "application/json";
        bool held = false;
    };
    using Handler = std::function<Reply(const Received &)>;

    quint16 start() { return m_port = listen(QHostAddress::LocalHost); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    void route(const QString &path, Handler handler) { m_routes.insert(path, std::move(handler)); }
    bool hasRoute(const QString &path) const { return m_routes.contains(path); }

    QList<Received> requestsTo(const QString &path) const {
        QList<Received> found;
        for (const Received &request : received) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    // Answers every held request whose client still waits.
    int releaseHeld() {
        int sent = 0;
        std::deque<Held> held = std::exchange(m_held, {});
        for (Held &one : held) {
            if (!one.socket || one.socket->state() != QAbstractSocket::ConnectedState)
                continue;
            one.responder.write(one.reply.body, one.reply.type,
                                QHttpServerResponder::StatusCode(one.reply.status));
            ++sent;
        }
        return sent;
    }
    // Held requests whose client has not hung up.
    int heldOpen() const {
        return int(std::count_if(m_held.cbegin(), m_held.cend(), [](const Held &one) {
            return one.socket && one.socket->state() == QAbstractSocket::ConnectedState;
        }));
    }

    QList<Received> received;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        Received got{request.method() == QHttpServerRequest::Method::Post ? QByteArray("POST")
                                                                          : QByteArray("GET"),
                     request.url().path(QUrl::FullyEncoded), request.body()};
        received.append(got);
        const auto route = m_routes.constFind(got.path);
        const Reply reply = route == m_routes.cend() ? Reply{404, "{}"} : (*route)(got);
        QHttpServerResponder responder = makeResponder(request, socket);
        if (reply.held) {
            m_held.push_back(Held{QPointer<QTcpSocket>(socket), std::move(responder), reply});
            return true;
        }
        responder.write(reply.body, reply.type, QHttpServerResponder::StatusCode(reply.status));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
        Reply reply;
    };

    quint16 m_port = 0;
    QHash<QString, Handler> m_routes;
    std::deque<Held> m_held;
};

QByteArray pngBytes(const QColor &colour) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray recordBody(const QList<QStringList> &completions, const std::optional<QString> &dispute = {}) {
    QJsonArray list;
    for (const QStringList &ids : completions) {
        QJsonObject completion;
        completion.insert(QStringLiteral("evidenceIds"), QJsonArray::fromStringList(ids));
        list.append(completion);
    }
    QJsonObject record;
    record.insert(QStringLiteral("id"), QStringLiteral("ignored"));
    record.insert(QStringLiteral("completions"), list);
    if (dispute) {
        QJsonObject earlier;
        earlier.insert(QStringLiteral("reason"), *dispute);
        record.insert(QStringLiteral("customerDispute"), earlier);
    }
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

QString orderPath(const QString &encodedId) {
    return QStringLiteral("/api/v1/worker/orders/") + encodedId;
}

QString decisionPath(const QString &encodedId) {
    return orderPath(encodedId) + QStringLiteral("/customer-decision");
}

QString evidencePath(const QString &encodedId) {
    return QStringLiteral("/api/v1/worker/evidence/") + encodedId;
}

QCoro::Task<std::optional<QString>> token() {
    co_return QStringLiteral("access-1");
}

} // namespace

class CompletionReviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server = std::make_unique<CompletionServer>();
        QVERIFY(m_server->start() != 0);
        ClientConfig config;
        config.coreApiBase = m_server->base();
        m_api = CoreApi::create(config, m_store);
        m_api->setTokenProvider([] { return token(); });
        m_reloads = 0;
        m_onReload = nullptr;
        m_questions.clear();
        m_accept = true;
        // Inside a window that is never shown: the panel shows and hides
        // itself as it would in the order detail.
        m_window = std::make_unique<QWidget>();
        m_panel = std::make_unique<CompletionReview>(
            *m_api, [this] { return reload(); }, m_window.get());
        m_panel->setConfirmAsker([this](QWidget *, const QString &question) {
            m_questions.append(question);
            return m_accept;
        });
        m_panel->resize(640, 480);
    }

    void cleanup() {
        m_panel.reset();
        m_window.reset();
        m_api.reset();
        m_server.reset();
    }

    void otherStatusesMakeNoRequest_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("in progress") << QStringLiteral("IN_PROGRESS");
        QTest::newRow("completed") << QStringLiteral("COMPLETED");
        QTest::newRow("lower case") << QStringLiteral("awaiting_confirmation");
    }
    void otherStatusesMakeNoRequest() {
        QFETCH(QString, status);
        // The detail around it is on screen; the panel waits for a record.
        m_window->show();
        QVERIFY(!m_panel->isVisible());
        m_server->route(orderPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"e-1"}})};
        });
        m_server->route(orderPath("o-2"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"e-2"}})};
        });
        m_panel->setOrder(QStringLiteral("o-1"), status);
        QVERIFY(m_panel->isHidden());
        // A later order's whole round trip: anything the first had sent
        // would have arrived by then.
        QSignalSpy loaded(m_panel.get(), &CompletionReview::loadFinished);
        m_panel->setOrder(QStringLiteral("o-2"), awaiting);
        QVERIFY(loaded.wait());
        QCOMPARE(m_server->requestsTo(orderPath("o-1")).size(), 0);
        QCOMPARE(m_server->received.size(), 1);
        QVERIFY(m_panel->isVisible());
    }

    void showsOneThumbnailPerScreenshotInOrder() {
        m_server->route(orderPath("ord%2F7%20x"), [](const auto &) {
            return CompletionServer::Reply{
                200, recordBody({{"e-1", "e/2"}, {"e-3", "e-4"}}, QStringLiteral("Old"))};
        });
        const QByteArray png = pngBytes(Qt::red);
        for (const char *id : {"e-1", "e%2F2", "e-3", "e-4"})
            m_server->route(evidencePath(id), [png](const auto &) {
                return CompletionServer::Reply{200, png, "image/png"};
            });

        QSignalSpy recordChanged(m_panel.get(), &CompletionReview::recordChanged);
        m_panel->setOrder(QStringLiteral("ord/7 x"), awaiting);
        QVERIFY(recordChanged.wait());
        QVERIFY(!m_panel->isHidden());
        QCOMPARE(m_panel->findChild<QLabel *>("completionReviewEarlierDispute")->text(),
                 QStringLiteral("Issue sent to support: Old"));
        // Nothing is fetched until the screenshots are opened.
        QVERIFY(m_panel->thumbnails().isEmpty());
        QCOMPARE(m_server->received.size(), 1);

        auto *toggle = m_panel->findChild<QAbstractButton *>("completionReviewScreenshotsToggle");
        QCOMPARE(toggle->accessibleName(), QStringLiteral("View completion screenshots"));
        toggle->click();
        const QList<EvidenceThumbnail *> thumbnails = m_panel->thumbnails();
        QCOMPARE(thumbnails.size(), 4);
        QStringList ids;
        for (EvidenceThumbnail *thumbnail : thumbnails) {
            ids.append(thumbnail->evidenceId());
            QCOMPARE(thumbnail->size(), QSize(180, 110));
            QCOMPARE(thumbnail->accessibleName(), QStringLiteral("Completion screenshot"));
        }
        QCOMPARE(ids, (QStringList{"e-1", "e/2", "e-3", "e-4"}));
        for (EvidenceThumbnail *thumbnail : thumbnails)
            QTRY_VERIFY(thumbnail->loaded());
        QCOMPARE(m_server->requestsTo(evidencePath("e%2F2")).size(), 1);

        // A loaded thumbnail opens the full image inside the client.
        QTest::mouseClick(thumbnails.first(), Qt::LeftButton);
        auto *viewer = thumbnails.first()->findChild<ScreenshotViewer *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->accessibleName(), QStringLiteral("Completion screenshot"));
        QCOMPARE(viewer->shownSize(), QSize(2, 2));
    }

    void failedThumbnailKeepsThePlaceholder_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("{}");
        QTest::newRow("not an image") << 200 << QByteArray("not a picture");
    }
    void failedThumbnailKeepsThePlaceholder() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->route(orderPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"gone"}})};
        });
        m_server->route(evidencePath("gone"), [=](const auto &) {
            return CompletionServer::Reply{status, body};
        });
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        m_panel->findChild<QAbstractButton *>("completionReviewScreenshotsToggle")->click();
        EvidenceThumbnail *thumbnail = m_panel->thumbnails().value(0);
        QVERIFY(thumbnail);
        QSignalSpy finished(thumbnail, &EvidenceThumbnail::finished);
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!thumbnail->loaded());
        QCOMPARE(thumbnail->text(), QStringLiteral("…"));
        QTest::mouseClick(thumbnail, Qt::LeftButton);
        QVERIFY(!thumbnail->findChild<ScreenshotViewer *>());
    }

    void retriedDisputeKeepsItsIdAndAnEditedReasonGetsANewOne() {
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        QList<int> statuses{500, 500, 200, 200};
        m_server->route(decisionPath("o-1"), [&statuses](const auto &) {
            return CompletionServer::Reply{statuses.takeFirst(), "{}"};
        });
        auto *toggle = m_panel->findChild<QPushButton *>("completionReviewDisputeToggle");
        auto *reason = m_panel->findChild<BoundedTextEdit *>("completionReviewReason");
        auto *send = m_panel->findChild<QPushButton *>("completionReviewSend");
        auto *error = m_panel->findChild<QLabel *>("completionReviewError");
        toggle->click();
        QVERIFY(m_panel->disputeFormOpen());
        QVERIFY(!send->isEnabled());
        reason->setPlainText(QStringLiteral("   \n"));
        QVERIFY(!send->isEnabled());
        reason->setPlainText(QStringLiteral("Rank not reached"));
        QVERIFY(send->isEnabled());

        QVERIFY(submitWith(send, false));
        QCOMPARE(error->text(), QStringLiteral("Could not submit. Your input is kept; retry."));
        QVERIFY(!error->isHidden());
        QCOMPARE(error->property("role").toString(), QStringLiteral("alert"));
        QCOMPARE(reason->toPlainText(), QStringLiteral("Rank not reached"));
        QVERIFY(submitWith(send, false));
        reason->setPlainText(QStringLiteral("Rank not reached yet"));
        QVERIFY(submitWith(send, true));

        const QList<CompletionServer::Received> posts = m_server->requestsTo(decisionPath("o-1"));
        QCOMPARE(posts.size(), 3);
        const QString first = posts[0].json().value("clientRequestId").toString();
        QCOMPARE(QUuid(first).version(), QUuid::Random);
        QVERIFY(!first.startsWith(u'{'));
        QCOMPARE(posts[1].json().value("clientRequestId").toString(), first);
        QVERIFY(posts[2].json().value("clientRequestId").toString() != first);
        QCOMPARE(posts[2].json().value("decision").toString(), QStringLiteral("dispute"));
        QCOMPARE(posts[2].json().value("reason").toString(), QStringLiteral("Rank not reached yet"));

        // Sent: the reload ran, the dispute shows and the form closed.
        QCOMPARE(m_reloads, 1);
        QVERIFY(!m_panel->isHidden());
        QVERIFY(error->isHidden());
        QVERIFY(!m_panel->disputeFormOpen());
        QCOMPARE(m_panel->findChild<QLabel *>("completionReviewEarlierDispute")->text(),
                 QStringLiteral("Issue sent to support: Rank not reached yet"));

        // The pair that went through is forgotten: sending it again is new.
        toggle->click();
        QVERIFY(submitWith(send, true));
        const QString again =
            m_server->requestsTo(decisionPath("o-1")).at(3).json().value("clientRequestId").toString();
        QVERIFY(again != posts[2].json().value("clientRequestId").toString());
    }

    void retriedConfirmKeepsItsIdWhateverTheDisputeBoxHolds() {
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        QList<int> statuses{503, 200};
        m_server->route(decisionPath("o-1"), [&statuses](const auto &) {
            return CompletionServer::Reply{statuses.takeFirst(), "{\"ok\":true}"};
        });
        auto *confirm = m_panel->findChild<QPushButton *>("completionReviewConfirm");
        QVERIFY(submitWith(confirm, false));
        m_panel->findChild<QPushButton *>("completionReviewDisputeToggle")->click();
        m_panel->findChild<BoundedTextEdit *>("completionReviewReason")
            ->setPlainText(QStringLiteral("Changed my mind"));
        QVERIFY(submitWith(confirm, true));

        QCOMPARE(m_questions, (QStringList{"Confirm that this service is complete?",
                                           "Confirm that this service is complete?"}));
        const QList<CompletionServer::Received> posts = m_server->requestsTo(decisionPath("o-1"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].json().value("clientRequestId"), posts[0].json().value("clientRequestId"));
        for (const CompletionServer::Received &post : posts) {
            QCOMPARE(post.json().value("decision").toString(), QStringLiteral("confirm"));
            QVERIFY(!post.json().contains("reason"));
        }
        QCOMPARE(m_reloads, 1);
        QVERIFY(!m_panel->record());
        QVERIFY(m_panel->isHidden());
    }

    void decisionIdsFollowTheirPair() {
        DecisionRequestIds ids;
        const QString dispute = ids.idFor(DecisionRequestIds::dispute, QStringLiteral("a"));
        QCOMPARE(ids.idFor(DecisionRequestIds::dispute, QStringLiteral("a")), dispute);
        QVERIFY(ids.idFor(DecisionRequestIds::dispute, QStringLiteral("a ")) != dispute);
        // A confirmation carries no reason: whatever one is passed, it is one submission.
        const QString confirm = ids.idFor(DecisionRequestIds::confirm, QString());
        QCOMPARE(ids.idFor(DecisionRequestIds::confirm, QStringLiteral("typed")), confirm);
        QVERIFY(confirm != dispute);
        ids.forget(DecisionRequestIds::dispute, QStringLiteral("a"));
        QVERIFY(ids.idFor(DecisionRequestIds::dispute, QStringLiteral("a")) != dispute);
        QCOMPARE(ids.idFor(DecisionRequestIds::confirm, QString()), confirm);
    }

    void panelGoneDuringTheReloadIsLeftAlone() {
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        m_server->route(decisionPath("o-1"), [](const auto &) { return CompletionServer::Reply{200, "{}"}; });
        // The reload rebuilds the detail: the panel goes while it runs.
        m_onReload = [this] { m_panel.reset(); };
        QPointer<QWidget> panel(m_panel.get());
        m_panel->findChild<QPushButton *>("completionReviewConfirm")->click();
        QTRY_VERIFY(!panel);
        QTRY_COMPARE(m_reloads, 1);
    }

    void bodyThatIsNotAnObjectFails_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("html") << QByteArray("<html>ok</html>");
    }
    void bodyThatIsNotAnObjectFails() {
        QFETCH(QByteArray, body);
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        m_server->route(decisionPath("o-1"), [body](const auto &) {
            return CompletionServer::Reply{200, body};
        });
        QVERIFY(submitWith(m_panel->findChild<QPushButton *>("completionReviewConfirm"), false));
        QCOMPARE(m_reloads, 0);
        QVERIFY(m_panel->record());
        QCOMPARE(m_panel->errorText(), QStringLiteral("Could not submit. Your input is kept; retry."));
    }

    void declinedConfirmSendsNothing() {
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        m_server->route(decisionPath("o-1"), [](const auto &) { return CompletionServer::Reply{200, "{}"}; });
        m_accept = false;
        m_panel->findChild<QPushButton *>("completionReviewConfirm")->click();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(!m_panel->submitting());
        // A later dispute is the first decision the server sees.
        m_panel->findChild<QPushButton *>("completionReviewDisputeToggle")->click();
        m_panel->findChild<BoundedTextEdit *>("completionReviewReason")
            ->setPlainText(QStringLiteral("Not done"));
        QVERIFY(submitWith(m_panel->findChild<QPushButton *>("completionReviewSend"), true));
        const QList<CompletionServer::Received> posts = m_server->requestsTo(decisionPath("o-1"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].json().value("decision").toString(), QStringLiteral("dispute"));
    }

    void buttonsWaitWhileSubmitting() {
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        m_server->route(decisionPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, "{}", "application/json", true};
        });
        auto *confirm = m_panel->findChild<QPushButton *>("completionReviewConfirm");
        auto *toggle = m_panel->findChild<QPushButton *>("completionReviewDisputeToggle");
        auto *send = m_panel->findChild<QPushButton *>("completionReviewSend");
        toggle->click();
        m_panel->findChild<BoundedTextEdit *>("completionReviewReason")->setPlainText(QStringLiteral("x"));
        QSignalSpy finished(m_panel.get(), &CompletionReview::submitFinished);
        send->click();
        QVERIFY(m_panel->submitting());
        QVERIFY(!confirm->isEnabled());
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!send->isEnabled());
        QTRY_COMPARE(m_server->heldOpen(), 1);
        QCOMPARE(m_server->releaseHeld(), 1);
        QVERIFY(finished.wait());
        QVERIFY(confirm->isEnabled());
        QVERIFY(toggle->isEnabled());
    }

    void reasonIsCappedAt2000Characters_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        const QString full(2000, u'a');
        QTest::newRow("long paste into an empty box")
            << QString() << 0 << true << QString(2500, u'b') << QString(2000, u'b');
        QTest::newRow("paste keeps what fits, at the cursor")
            << QString(1990, u'a') << 5 << true << QString(20, u'b')
            << QString(5, u'a') + QString(10, u'b') + QString(1985, u'a');
        QTest::newRow("paste into a full box") << full << 2000 << true << QStringLiteral("b") << full;
        QTest::newRow("typing at the cap") << full << 1000 << false << QStringLiteral("b") << full;
        QTest::newRow("typing up to the cap")
            << QString(1999, u'a') << 1999 << false << QStringLiteral("bc") << QString(1999, u'a') + u'b';
    }
    void reasonIsCappedAt2000Characters() {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(bool, paste);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        auto *reason = m_panel->findChild<BoundedTextEdit *>("completionReviewReason");
        reason->setPlainText(before);
        QTextCursor at = reason->textCursor();
        at.setPosition(cursor);
        reason->setTextCursor(at);
        if (paste) {
            QGuiApplication::clipboard()->setText(added);
            reason->paste();
        } else {
            QTest::keyClicks(reason, added);
        }
        QCOMPARE(reason->toPlainText().size(), expected.size());
        QCOMPARE(reason->toPlainText(), expected);
        QCOMPARE(m_panel->reason(), expected);
    }

    void lateRecordOfAnEarlierOrderIsDropped() {
        m_server->route(orderPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"old-1", "old-2", "old-3"}}), "application/json",
                                           true};
        });
        m_server->route(orderPath("o-2"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"new-1"}})};
        });
        QSignalSpy finished(m_panel.get(), &CompletionReview::loadFinished);
        m_panel->setOrder(QStringLiteral("o-1"), awaiting);
        QTRY_COMPARE(m_server->heldOpen(), 1);
        m_panel->setOrder(QStringLiteral("o-2"), awaiting);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_server->releaseHeld(), 1);
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QCOMPARE(m_panel->orderId(), QStringLiteral("o-2"));
        QVERIFY(m_panel->record());
        QCOMPARE(m_panel->record()->evidenceIds, QStringList{"new-1"});
    }

    void lateRecordAfterAStatusChangeIsDropped() {
        m_server->route(orderPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"e-1"}}), "application/json", true};
        });
        QSignalSpy finished(m_panel.get(), &CompletionReview::loadFinished);
        m_panel->setOrder(QStringLiteral("o-1"), awaiting);
        QTRY_COMPARE(m_server->heldOpen(), 1);
        m_panel->setOrder(QStringLiteral("o-1"), QStringLiteral("COMPLETED"));
        QCOMPARE(m_server->releaseHeld(), 1);
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!m_panel->record());
        QVERIFY(m_panel->isHidden());
    }

    void panelGoesAwayWhileRequestsRun() {
        m_server->route(orderPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, recordBody({{"e-1", "e-2"}})};
        });
        for (const char *id : {"e-1", "e-2"})
            m_server->route(evidencePath(id), [](const auto &) {
                return CompletionServer::Reply{200, pngBytes(Qt::blue), "image/png", true};
            });
        m_server->route(decisionPath("o-1"), [](const auto &) {
            return CompletionServer::Reply{200, "{}", "application/json", true};
        });
        QVERIFY(loadOrder(QStringLiteral("o-1")));
        m_panel->findChild<QAbstractButton *>("completionReviewScreenshotsToggle")->click();
        m_panel->findChild<QPushButton *>("completionReviewConfirm")->click();
        QTRY_COMPARE(m_server->heldOpen(), 3);

        m_panel.reset();
        // The thumbnails ended their fetches with them: their connections close.
        QTRY_COMPARE(m_server->heldOpen(), 1);
        // The decision is still on its way; its answer finds no panel.
        QCOMPARE(m_server->releaseHeld(), 1);
        // Ends whatever still waits and resumes it here, before the test ends.
        m_api->http().close();
        QCOMPARE(m_reloads, 0);
    }

    void texts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("english") << QStringLiteral("en") << QStringLiteral("Confirm completion");
        QTest::newRow("simplified") << QStringLiteral("zh-CN") << QStringLiteral("确认完成");
        QTest::newRow("traditional reads simplified")
            << QStringLiteral("zh-TW") << QStringLiteral("确认完成");
        QTest::newRow("russian") << QStringLiteral("ru") << QStringLiteral("Подтвердить выполнение");
        QTest::newRow("spanish reads english")
            << QStringLiteral("es") << QStringLiteral("Confirm completion");
    }
    void texts() {
        QFETCH(QString, language);
        QFETCH(QString, confirm);
        m_panel->setLanguage(language);
        auto *button = m_panel->findChild<QPushButton *>("completionReviewConfirm");
        QCOMPARE(button->text(), confirm);
        QCOMPARE(button->accessibleName(), confirm);
        // Every control carries a name.
        for (QAbstractButton *control : m_panel->findChildren<QAbstractButton *>())
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        QCOMPARE(m_panel->findChild<BoundedTextEdit *>("completionReviewReason")->accessibleName(),
                 CompletionReviewText::text(language, CompletionReviewText::Entry::DisputeLabel));
    }

private:
    QCoro::Task<> reload() {
        // A real reload waits for the network before the list changes.
        co_await sleepFor(std::chrono::milliseconds(1));
        if (m_onReload)
            m_onReload();
        ++m_reloads;
    }

    bool loadOrder(const QString &orderId) {
        QSignalSpy finished(m_panel.get(), &CompletionReview::loadFinished);
        // A record with one screenshot, unless the test routed its own.
        if (!m_server->hasRoute(orderPath(orderId)))
            m_server->route(orderPath(orderId), [](const auto &) {
                return CompletionServer::Reply{200, recordBody({{"e-1"}})};
            });
        m_panel->setOrder(orderId, awaiting);
        return finished.wait() && finished.at(0).at(0).toBool() && !m_panel->isHidden();
    }

    bool submitWith(QAbstractButton *button, bool succeeded) {
        QSignalSpy finished(m_panel.get(), &CompletionReview::submitFinished);
        button->click();
        return finished.wait() && finished.size() == 1 && finished.at(0).at(0).toBool() == succeeded;
    }

    SessionStore m_store;
    std::unique_ptr<CompletionServer> m_server;
    std::unique_ptr<CoreApi> m_api;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<CompletionReview> m_panel;
    int m_reloads = 0;
    std::function<void()> m_onReload;
    QStringList m_questions;
    bool m_accept = true;
};

QTEST_MAIN(CompletionReviewTest)
#include "tst_completionreview.moc"
