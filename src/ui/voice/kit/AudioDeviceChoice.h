#pragma once

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QString>

namespace quolm::ui {

// The system's audio devices as the simulated kit and its clients see them,
// and the playback device the kit chose. Qt Multimedia starts its sound
// server connection on the first device query, so nothing here touches it
// before a listing or a join asks.
class AudioDeviceChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static QList<QAudioDevice> inputs();
    static QList<QAudioDevice> outputs();
    // The device with that id; the default one for an empty id. A null
    // device when there is none (no sound server, or an unknown id).
    static QAudioDevice input(const QString &deviceId);
    static QAudioDevice output(const QString &deviceId);

    // Empty: the system's default output.
    const QString &speakerId() const { return m_speakerId; }
    void setSpeakerId(const QString &deviceId);
    QAudioDevice speaker() const { return output(m_speakerId); }

Q_SIGNALS:
    void speakerChanged();

private:
    QString m_speakerId;
};

} // namespace quolm::ui
