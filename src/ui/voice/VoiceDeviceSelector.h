#pragma once

#include "ui/voice/kit/AudioRoomKit.h"

#include <QComboBox>
#include <QList>
#include <QString>

namespace quolm::ui {

class Translator;

// A selector of microphones or of speakers: the system default first, then
// each device by its label, or numbered by its place when it has none. The
// list is only rebuilt when the devices or the language change, so an open
// list is not pulled away by the voice view's frequent updates. Only a
// person's choice is reported; showing a new state never is.
class VoiceDeviceSelector final : public QComboBox {
    Q_OBJECT
public:
    // numberKey names a device without a label ("voice.microphoneNumber").
    explicit VoiceDeviceSelector(QString numberKey, QWidget *parent = nullptr);

    // chosenId empty (or not listed) shows the system default.
    void render(const QList<AudioRoomKit::Device> &devices, const QString &chosenId,
                const Translator &translator);

Q_SIGNALS:
    // The device id; empty is the system default.
    void chosen(const QString &deviceId);

private:
    QString m_numberKey;
    QStringList m_texts;
    QStringList m_ids;
    QString m_chosen;
};

} // namespace quolm::ui
