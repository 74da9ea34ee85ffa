/*
 * Wraps the SDK's shared cloud instance, which is fetched when the kit is built and destroyed with
 * it. Each client works on that same instance, while device listing and speaker selection go
 * through its device manager. Device failures surface as "DEVICE_ERROR".
 */
#include "ui/voice/kit/TrtcRoomKit.h"

#include "common/Failure.h"
#include "ui/voice/kit/TrtcRoomClient.h"

#include <ITRTCCloud.h>

namespace quolm::ui {
namespace {

QList<AudioRoomKit::Device> devicesOf(liteav::ITRTCCloud &cloud, liteav::TXMediaDeviceType type) {
    liteav::ITXDeviceManager *manager = cloud.getDeviceManager();
    if (!manager)
        throw Failure(QStringLiteral("DEVICE_ERROR"));
    liteav::ITXDeviceCollection *collection = manager->getDevicesList(type);
    if (!collection)
        throw Failure(QStringLiteral("DEVICE_ERROR"));
    QList<AudioRoomKit::Device> devices;
    for (uint32_t index = 0; index < collection->getCount(); ++index)
        devices.append({QString::fromUtf8(collection->getDevicePID(index)),
                        QString::fromUtf8(collection->getDeviceName(index))});
    // The collection must be released by the caller, and only after the loop, since ids and names
    // are read from it; fromUtf8() has copied them by now.
    collection->release();
    return devices;
}

} // namespace

TrtcRoomKit::TrtcRoomKit()
    : m_cloud(getTRTCShareInstance()) {}

TrtcRoomKit::~TrtcRoomKit() {
    // Clients keep a reference to this instance, so each must be deleted, or have had destroy()
    // called, before the kit goes.
    destroyTRTCShareInstance();
}

std::unique_ptr<AudioRoomClient> TrtcRoomKit::create() {
    if (!m_cloud)
        throw Failure(QStringLiteral("VOICE_KIT_UNAVAILABLE"));
    return std::make_unique<TrtcRoomClient>(*m_cloud);
}

QCoro::Task<QList<AudioRoomKit::Device>> TrtcRoomKit::microphoneList(bool) {
    co_return devicesOf(*m_cloud, liteav::TXMediaDeviceTypeMic);
}

QCoro::Task<QList<AudioRoomKit::Device>> TrtcRoomKit::speakerList(bool) {
    co_return devicesOf(*m_cloud, liteav::TXMediaDeviceTypeSpeaker);
}

QCoro::Task<> TrtcRoomKit::setCurrentSpeaker(QString deviceId) {
    liteav::ITXDeviceManager *manager = m_cloud->getDeviceManager();
    if (!manager ||
        manager->setCurrentDevice(liteav::TXMediaDeviceTypeSpeaker, deviceId.toUtf8().constData()) != 0)
        throw Failure(QStringLiteral("DEVICE_ERROR"));
    co_return;
}

} // namespace quolm::ui
