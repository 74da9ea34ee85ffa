/*
 * Shows the device list the voice state hands in and reports back what a person picks. Three lists
 * run in step, with the default in row 0: the texts, the ids and the combo box rows. A pick is
 * compared with the last known choice, so picking the same entry twice reports once.
 */
#include "ui/voice/VoiceDeviceSelector.h"

#include "ui/i18n/Translator.h"

#include <QSignalBlocker>

namespace quolm::ui {

VoiceDeviceSelector::VoiceDeviceSelector(QString numberKey, QWidget *parent)
    : QComboBox(parent)
    , m_numberKey(std::move(numberKey)) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(18);
    // `activated` comes from the person alone; the state's own changes go
    // through render.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString id = itemData(index).toString();
        if (id == m_chosen)
            return;
        m_chosen = id;
        Q_EMIT chosen(id);
    });
}

void VoiceDeviceSelector::render(const QList<AudioRoomKit::Device> &devices, const QString &chosenId,
                                 const Translator &translator) {
    QStringList texts{translator.translate(QStringLiteral("voice.systemDefault"))};
    QStringList ids{QString()};
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const AudioRoomKit::Device &device = devices.at(i);
        texts.append(device.label.trimmed().isEmpty()
                         ? translator.translate(m_numberKey, {{QStringLiteral("count"), i + 1}})
                         : device.label);
        ids.append(device.deviceId);
    }
    // Covers the rebuild and the index change below, so nobody listening to this box takes them
    // for a choice.
    const QSignalBlocker quiet(this);
    if (texts != m_texts || ids != m_ids) {
        clear();
        for (qsizetype i = 0; i < texts.size(); ++i)
            addItem(texts.at(i), ids.at(i));
        m_texts = texts;
        m_ids = ids;
    }
    // With devices "a" and "b" the ids are "", "a", "b", so "b" gives row 2; an unlisted id gives
    // -1 and falls back to row 0.
    const int index = chosenId.isEmpty() ? 0 : int(ids.indexOf(chosenId));
    setCurrentIndex(index < 0 ? 0 : index);
    // The state's own choice, even when unlisted: picking the default shown
    // for it is then a change.
    m_chosen = chosenId;
}

} // namespace quolm::ui
