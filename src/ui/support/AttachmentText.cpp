/*
 * Holds the attachment texts in a compile-time table and looks them up by language code and entry.
 * Columns without wording of their own refer to the English or the Simplified Chinese one, so a
 * text is written once per real translation.
 */
#include "ui/support/AttachmentText.h"

#include "ui/i18n/TextTable.h"

namespace quolm::ui {
namespace {

using Entry = AttachmentText::Entry;

// Stands in a column that has no wording of its own: a change to the .en text of a row then also
// reaches its es, ja, ko and ms columns.
constexpr Phrase english = Phrase::sameAs(TextLanguage::en);
constexpr Phrase simplified = Phrase::sameAs(TextLanguage::zhCN);

// One row for each Entry before Count, in the order of the enum; a new Entry needs its row here.
// The limits of 5 files and 5 MB are written out in the texts, so they must be changed together
// with AttachmentPicker::maxFiles and maxFileBytes, and with typesNote for the size. The SavedTo
// texts end in a space so that a path can follow directly.
constexpr TextTable<Entry> texts({
    {Entry::ChooseFiles,
     {.en = "Images / files",
      .zhCN = "图片 / 文件",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Изображения / файлы"}},
    {Entry::Uploading,
     {.en = "Uploading…",
      .zhCN = "正在上传…",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Загрузка…"}},
    {Entry::ChooserTitle,
     {.en = "Choose images or files",
      .zhCN = "选择图片或文件",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Выберите изображения или файлы"}},
    {Entry::TooManyFiles,
     {.en = "Maximum 5 files per message",
      .zhCN = "每条消息最多 5 个文件",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Не более 5 файлов в одном сообщении"}},
    {Entry::FileTooLarge,
     {.en = "Each file must be under 5 MB",
      .zhCN = "每个文件须小于 5 MB",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Каждый файл должен быть меньше 5 МБ"}},
    {Entry::ReadFailed,
     {.en = "File read failed",
      .zhCN = "读取文件失败",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Не удалось прочитать файл"}},
    {Entry::UploadFailed,
     {.en = "Upload failed. Check file type, connection and permissions.",
      .zhCN = "上传失败。请检查文件类型、网络连接和权限。",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Не удалось загрузить файл. Проверьте тип файла, соединение и права доступа."}},
    {Entry::RemovePending,
     {.en = "Remove pending files",
      .zhCN = "移除待发送的文件",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Убрать прикреплённые файлы"}},
    {Entry::SavedTo,
     {.en = "Saved to ",
      .zhCN = "已保存到 ",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Сохранено: "}},
});

} // namespace

// The interface language code is first narrowed by threeLanguageCode, and the result picks the
// column of the table.
QString AttachmentText::text(const QString &languageCode, Entry entry) {
    return texts.text(Translations::threeLanguageCode(languageCode), entry);
}

} // namespace quolm::ui
