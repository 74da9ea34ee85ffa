#include "DevServerHarness.h"

#include "DemoData.h"
#include "DevServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace quolm::test {

QByteArray DevServerHarness::Answer::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArrayLiteral("<none>");
}

DevServerHarness::DevServerHarness() = default;

DevServerHarness::~DevServerHarness() {
    reset();
}

bool DevServerHarness::start(const QByteArray &fixture, QString *error) {
    reset();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        reset();
        return false;
    };

    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("cannot create a temporary directory: ") + m_dir->errorString());
    if (!writeFile(fixturePath(), fixture))
        return fail(QStringLiteral("cannot write the fixture to ") + fixturePath());

    m_data = std::make_unique<devserver::DemoData>();
    QString why;
    if (!m_data->load(fixturePath(), &why))
        return fail(QStringLiteral("cannot load the fixture: ") + why);
    m_server = std::make_unique<devserver::DevServer>(*m_data);
    if (m_server->listen(0, &why) == 0)
        return fail(QStringLiteral("cannot listen: ") + why);

    m_network = std::make_unique<QNetworkAccessManager>();
    // A proxy from the environment must not swallow loopback traffic.
    m_network->setProxy(QNetworkProxy::NoProxy);
    return true;
}

void DevServerHarness::reset() {
    m_network.reset();
    m_server.reset();
    m_data.reset();
    m_dir.reset();
}

QString DevServerHarness::filePath(const QString &name) const {
    return m_dir ? m_dir->filePath(name) : QString();
}

bool DevServerHarness::writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QUrl DevServerHarness::baseUrl() const {
    return m_server ? m_server->baseUrl() : QUrl();
}

DevServerHarness::Answer DevServerHarness::send(const QByteArray &verb, const QUrl &url,
                                                const QByteArray &body) {
    Answer answer;
    // Not started: the unfinished answer fails the test's first check.
    if (!m_network)
        return answer;

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(m_network->sendCustomRequest(request, verb, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);

    answer.finished = reply->isFinished() || finished.wait(waitMs);
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    return answer;
}

DevServerHarness::Answer DevServerHarness::send(const QByteArray &verb, const QString &pathAndQuery,
                                                const QByteArray &body) {
    return send(verb, baseUrl().resolved(QUrl(pathAndQuery)), body);
}

} // namespace quolm::test
