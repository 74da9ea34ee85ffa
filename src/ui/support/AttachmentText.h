#pragma once

#include <QString>

namespace quolm::ui {

// The texts of the attachment picker and list, which the dictionaries do not
// carry. Every "zh…" interface language reads Simplified Chinese, "ru"
// Russian, every other one English.
class AttachmentText final {
public:
    enum class Entry {
        ChooseFiles,
        Uploading,
        ChooserTitle,
        TooManyFiles,
        FileTooLarge,
        ReadFailed,
        UploadFailed,
        RemovePending,
        SavedTo,
        Count
    };

    static QString text(const QString &languageCode, Entry entry);

    // The same in every language.
    static QString typesNote() { return QStringLiteral(" PNG · JPG · WEBP · PDF · TXT · ≤5 MB"); }
    static QString fileUnavailable() {
        return QStringLiteral("File unavailable / 无法读取附件 / Файл недоступен");
    }
    static QString closeName() { return QStringLiteral("Close"); }
    static QString closeMark() { return QStringLiteral("×"); }
    static QString clip() { return QStringLiteral("📎 "); }
};

} // namespace quolm::ui
