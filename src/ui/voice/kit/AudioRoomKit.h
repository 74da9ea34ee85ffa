#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace quolm::ui {

class AudioRoomClient;

// The real-time audio kit's static side: a fresh client per join, the
// device lists and the playback device. A failed call raises a Failure
// carrying the kit's own text.
class AudioRoomKit {
public:
    struct Device {
        QString deviceId;
        QString label;

        bool operator==(const Device &) const = default;
    };

    virtual ~AudioRoomKit() = default;

    virtual std::unique_ptr<AudioRoomClient> create() = 0;
    // Capture devices, virtual ones included. requestPermission asks the
    // person for microphone access first where the desktop asks at all.
    virtual QCoro::Task<QList<Device>> microphoneList(bool requestPermission) = 0;
    virtual QCoro::Task<QList<Device>> speakerList(bool requestPermission) = 0;
    // Routes all playback to that device.
    virtual QCoro::Task<> setCurrentSpeaker(QString deviceId) = 0;
};

} // namespace quolm::ui
