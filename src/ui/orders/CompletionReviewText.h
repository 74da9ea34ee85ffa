#pragma once

#include <QString>

namespace quolm::ui {

// The completion review panel's own texts. Every "zh…" interface language
// reads Simplified Chinese, "ru" Russian, every other one English.
class CompletionReviewText final {
public:
    enum class Entry {
        Heading,
        Explanation,
        ScreenshotsToggle,
        EarlierDisputePrefix,
        DisputeLabel,
        DisputeSend,
        Confirm,
        ConfirmQuestion,
        DisputeToggle,
        SubmitFailed,
        Count
    };

    static QString text(const QString &languageCode, Entry entry);
    // The name of a screenshot, the same in every language.
    static QString screenshotName() { return QStringLiteral("Completion screenshot"); }
};

} // namespace quolm::ui
