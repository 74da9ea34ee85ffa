#include "ui/voice/VoiceNetworkDisplay.h"

#include "ui/i18n/Translator.h"

#include <cmath>
#include <optional>

namespace quolm::ui {
namespace {

// The larger of the two values that are finite numbers; none when neither is.
std::optional<double> larger(const std::optional<double> &a, const std::optional<double> &b) {
    std::optional<double> result;
    for (const std::optional<double> &value : {a, b}) {
        if (value && std::isfinite(*value) && (!result || *value > *result))
            result = *value;
    }
    return result;
}

// Halves round up, as the kit's own display does.
QString rounded(double value) {
    return QString::number(qint64(std::floor(value + 0.5)));
}

} // namespace

QString VoiceNetworkDisplay::qualityKey(const VoiceSnapshot &snapshot) {
    if (snapshot.reconnecting)
        return QStringLiteral("voice.stateReconnecting");
    if (snapshot.connectionState == QLatin1String("disconnected"))
        return QStringLiteral("voice.networkDisconnected");
    // A direction the kit has not graded counts as 0; a grade that is no
    // number makes the whole grade unknown.
    const double up = snapshot.uplinkNetworkQuality.value_or(0);
    const double down = snapshot.downlinkNetworkQuality.value_or(0);
    if (std::isnan(up) || std::isnan(down))
        return QStringLiteral("voice.networkUnknown");
    const double grade = std::max(up, down);
    if (!(grade > 0))
        return QStringLiteral("voice.networkUnknown");
    if (grade <= 1)
        return QStringLiteral("voice.networkExcellent");
    if (grade <= 2)
        return QStringLiteral("voice.networkGood");
    if (grade <= 3)
        return QStringLiteral("voice.networkAverage");
    if (grade <= 4)
        return QStringLiteral("voice.networkPoor");
    return QStringLiteral("voice.networkVeryPoor");
}

QString VoiceNetworkDisplay::quality(const VoiceSnapshot &snapshot, const Translator &translator) {
    return translator.translate(qualityKey(snapshot));
}

QString VoiceNetworkDisplay::latency(const VoiceSnapshot &snapshot) {
    const std::optional<double> rtt = larger(snapshot.uplinkRttMs, snapshot.downlinkRttMs);
    return rtt ? rounded(*rtt) + QStringLiteral(" ms") : none;
}

QString VoiceNetworkDisplay::packetLoss(const VoiceSnapshot &snapshot) {
    const std::optional<double> loss = larger(snapshot.uplinkLoss, snapshot.downlinkLoss);
    return loss ? rounded(*loss) + QLatin1Char('%') : none;
}

} // namespace quolm::ui
