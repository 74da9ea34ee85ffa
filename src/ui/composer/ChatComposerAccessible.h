#pragma once

#include <QAccessibleWidget>

namespace quolm::ui {

class ChatComposer;

// What assistive technology sees of a ChatComposer: a form, busy while a
// send runs.
class ChatComposerAccessible final : public QAccessibleWidget {
public:
    explicit ChatComposerAccessible(ChatComposer *composer);

    QAccessible::State state() const override;

    // Tells assistive technology that the busy state changed.
    static void notifyBusyChanged(ChatComposer *composer);
};

} // namespace quolm::ui
