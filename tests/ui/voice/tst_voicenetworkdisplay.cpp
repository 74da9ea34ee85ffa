/*
 * Feeds hand-made voice snapshots to the three static display functions and compares the texts
 * they return. A table of rows supplies the connection state, the reconnecting flag and a pair of
 * optional uplink and downlink numbers for grade, round trip and loss. The test body copies one
 * row into a snapshot, then asks for the quality, latency and loss texts in turn. Nothing is
 * shared between rows, so a row can be added or moved freely.
 */
#include "ui/i18n/Dictionary.h"
#include "ui/i18n/Translator.h"
#include "ui/voice/VoiceNetworkDisplay.h"

#include <QTest>

#include <limits>
#include <optional>

using namespace quolm::ui;

// Test columns store their values in QVariant, which needs the optional registered as a metatype
// before the first addColumn names it.
Q_DECLARE_METATYPE(std::optional<double>)

class TestVoiceNetworkDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
};

void TestVoiceNetworkDisplay::texts_data() {
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<std::optional<double>>("upQuality");
    QTest::addColumn<std::optional<double>>("downQuality");
    QTest::addColumn<std::optional<double>>("upRtt");
    QTest::addColumn<std::optional<double>>("downRtt");
    QTest::addColumn<std::optional<double>>("upLoss");
    QTest::addColumn<std::optional<double>>("downLoss");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("latency");
    QTest::addColumn<QString>("loss");
    using D = std::optional<double>;
    // An empty optional means no value was reported, which is not the same input as D(0): a loss
    // of 0 reads "0%", an empty one "—".
    const D none;
    const QString c = QStringLiteral("connected");
    QTest::newRow("no report yet") << c << false << none << none << none << none << none << none << "Checking"
                                   << "—"
                                   << "—";
    // Grade 0 counts as not graded yet, so it reads like a missing report.
    QTest::newRow("graded 0") << c << false << D(0) << D(0) << none << none << none << none << "Checking"
                              << "—"
                              << "—";
    QTest::newRow("1") << c << false << D(1) << D(1) << D(40) << D(40) << D(0) << D(0) << "Excellent"
                       << "40 ms"
                       << "0%";
    QTest::newRow("2") << c << false << D(2) << D(1) << none << none << none << none << "Good"
                       << "—"
                       << "—";
    QTest::newRow("3 downlink only") << c << false << none << D(3) << none << none << none << none
                                     << "Average"
                                     << "—"
                                     << "—";
    // The worse (higher) grade decides: 4 up and 2 down reads "Poor".
    QTest::newRow("4") << c << false << D(4) << D(2) << none << none << none << none << "Poor"
                       << "—"
                       << "—";
    QTest::newRow("5") << c << false << D(5) << D(1) << none << none << none << none << "Very poor"
                       << "—"
                       << "—";
    QTest::newRow("6") << c << false << D(1) << D(6) << none << none << none << none << "Very poor"
                       << "—"
                       << "—";
    // A NaN grade is not skipped in favour of the other side: the valid 2 would read "Good", yet
    // "Checking" is expected.
    QTest::newRow("grade not a number") << c << false << D(std::numeric_limits<double>::quiet_NaN()) << D(2)
                                        << none << none << none << none << "Checking"
                                        << "—"
                                        << "—";
    // One side is enough, and values are rounded: 87.4 becomes 87 and 1.5 becomes 2.
    QTest::newRow("downlink RTT only")
        << c << false << D(2) << D(2) << none << D(87.4) << none << D(1.5) << "Good"
        << "87 ms"
        << "2%";
    QTest::newRow("the larger of both")
        << c << false << D(2) << D(2) << D(120.5) << D(35) << D(0.4) << D(7.49) << "Good"
        << "121 ms"
        << "7%";
    QTest::newRow("a value that is no number is left out")
        << c << false << D(2) << D(2) << D(std::numeric_limits<double>::quiet_NaN()) << D(60) << none << none
        << "Good"
        << "60 ms"
        << "—";
    // The flag outranks the connection state, while latency and loss keep showing their numbers.
    QTest::newRow("reconnecting before disconnected")
        << "disconnected" << true << D(1) << D(1) << D(40) << D(40) << D(0) << D(0) << "Reconnecting…"
        << "40 ms"
        << "0%";
    QTest::newRow("disconnected") << "disconnected" << false << D(1) << D(1) << none << none << none << none
                                  << "Disconnected"
                                  << "—"
                                  << "—";
    // "connecting" has no text of its own here; the grade 3 still shows through.
    QTest::newRow("connecting") << "connecting" << false << D(3) << none << none << none << none << none
                                << "Average"
                                << "—"
                                << "—";
}

void TestVoiceNetworkDisplay::texts() {
    VoiceSnapshot snapshot;
    QFETCH(QString, connection);
    QFETCH(bool, reconnecting);
    QFETCH(std::optional<double>, upQuality);
    QFETCH(std::optional<double>, downQuality);
    QFETCH(std::optional<double>, upRtt);
    QFETCH(std::optional<double>, downRtt);
    QFETCH(std::optional<double>, upLoss);
    QFETCH(std::optional<double>, downLoss);
    snapshot.connectionState = connection;
    snapshot.reconnecting = reconnecting;
    snapshot.uplinkNetworkQuality = upQuality;
    snapshot.downlinkNetworkQuality = downQuality;
    snapshot.uplinkRttMs = upRtt;
    snapshot.downlinkRttMs = downRtt;
    snapshot.uplinkLoss = upLoss;
    snapshot.downlinkLoss = downLoss;

    // Only the quality text takes a translator; the expected words in the table are the English
    // ones.
    const Translator english(Dictionary::load(QStringLiteral("en")));
    QTEST(VoiceNetworkDisplay::quality(snapshot, english), "quality");
    QTEST(VoiceNetworkDisplay::latency(snapshot), "latency");
    QTEST(VoiceNetworkDisplay::packetLoss(snapshot), "loss");
}

QTEST_GUILESS_MAIN(TestVoiceNetworkDisplay)
#include "tst_voicenetworkdisplay.moc"
