/*
 * Serves a conversation to its views as a flat list, with a second list running parallel to the
 * messages that holds what each row shows. The display state and the time text there are computed
 * on the first read and kept until something drops them. A reload is compared with the current
 * rows by message id, so that only the differing stretch is removed and inserted. Changes from the
 * translations come in by message id, find their row through an index, drop the kept display and
 * announce the row. Messages, shown entries and index must change together, before the end of a
 * row change is signalled.
 */
#include "ui/chat/MessageListModel.h"

#include "ui/i18n/CurrentLanguage.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace quolm::ui {

// Both references are kept and read on later calls, so translations and language must outlive the
// model.
MessageListModel::MessageListModel(MessageTranslations &translations, const CurrentLanguage &language,
                                   QObject *parent)
    : QAbstractListModel(parent)
    , m_translations(translations)
    , m_language(language)
    , m_format(language.code())
    , m_identityKey(translations.accountKey()) {
    connect(&m_translations, &MessageTranslations::changed, this, &MessageListModel::onTranslationChanged);
    connect(&m_translations, &MessageTranslations::reset, this, &MessageListModel::onTranslationsReset);
    // Button, failure and own-sender texts are translated at each read, so the time is the text to
    // drop here. The new format must be in place before changeAll(), since views may read the rows
    // at once.
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        m_format = LocaleFormat(code);
        for (Shown &shown : m_shown)
            shown.time.reset();
        changeAll();
    });
}

int MessageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const int row = index.row();
    const OrderMessage &message = m_messages.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return displayAt(row).text;
    case SenderRole:
        return senderAt(row);
    case FromClientRole:
        return message.fromClient();
    case TimeRole:
        return timeAt(row);
    case TranslatedRole:
        return displayAt(row).translated;
    case LanguageRole:
        return displayAt(row).language;
    case OffersToggleRole:
        return displayAt(row).offersToggle;
    case ToggleEnabledRole:
        return displayAt(row).toggleEnabled;
    // The kept display holds a key, not words, so a change of language needs no new display.
    case ToggleTextRole: {
        const QString &key = displayAt(row).toggleKey;
        return key.isEmpty() ? QString() : m_language.translate(key);
    }
    case BusyRole:
        return displayAt(row).busy;
    case FailedTextRole:
        return displayAt(row).failed ? m_language.translate(QStringLiteral("translation.failed")) : QString();
    case MessageIdRole:
        return message.idText;
    case OriginalTextRole:
        return message.message;
    case IdentityRole:
        return m_shown.at(row).identity;
    case AttachmentsRole:
        return message.attachmentLabels;
    case Qt::AccessibleTextRole:
        return accessibleTextAt(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SenderRole, "sender");
    names.insert(FromClientRole, "fromClient");
    names.insert(TimeRole, "time");
    names.insert(TranslatedRole, "translated");
    names.insert(LanguageRole, "language");
    names.insert(OffersToggleRole, "offersToggle");
    names.insert(ToggleEnabledRole, "toggleEnabled");
    names.insert(ToggleTextRole, "toggleText");
    names.insert(BusyRole, "busy");
    names.insert(FailedTextRole, "failedText");
    names.insert(MessageIdRole, "messageId");
    names.insert(OriginalTextRole, "originalText");
    names.insert(IdentityRole, "identity");
    names.insert(AttachmentsRole, "attachments");
    return names;
}

// Finds the rows shared at both ends by id and replaces just the stretch between. From A B C to A
// X Y C, prefix and suffix are 1, so one row is removed and two are inserted at row 1. A shared
// row with changed content is announced as changed, not removed. With no shared end every row is
// replaced.
void MessageListModel::setMessages(QList<OrderMessage> messages) {
    if (messages.isEmpty()) {
        clear();
        return;
    }
    const int before = int(m_messages.size());
    const int after = int(messages.size());
    const int shorter = std::min(before, after);
    int prefix = 0;
    while (prefix < shorter && m_messages.at(prefix).idText == messages.at(prefix).idText)
        ++prefix;
    int suffix = 0;
    // The bound keeps a row from counting in both ends. From A A to A A A the prefix is 2, so the
    // suffix must stay 0; otherwise it would reach 2 and removed would be -2.
    while (suffix < shorter - prefix &&
           m_messages.at(before - 1 - suffix).idText == messages.at(after - 1 - suffix).idText)
        ++suffix;

    for (int row = 0; row < prefix; ++row) {
        if (!(m_messages.at(row) == messages.at(row)))
            replaceRow(row, std::move(messages[row]));
    }
    const int removed = before - prefix - suffix;
    const int inserted = after - prefix - suffix;
    // Removal comes first, so the suffix then starts at prefix, where the new rows go. Later rows
    // move up, hence the index is rebuilt from 0.
    if (removed > 0) {
        beginRemoveRows({}, prefix, prefix + removed - 1);
        m_messages.remove(prefix, removed);
        m_shown.remove(prefix, removed);
        indexRows(0);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, prefix, prefix + inserted - 1);
        QList<Shown> shown;
        shown.reserve(inserted);
        // Identities are taken here because the messages are moved out below.
        for (int row = prefix; row < prefix + inserted; ++row)
            shown.append({identityOf(messages.at(row)), std::nullopt, std::nullopt});
        if (prefix == m_messages.size()) {
            // The usual reload: messages appended at the end.
            m_messages.reserve(after);
            for (int row = prefix; row < prefix + inserted; ++row)
                m_messages.append(std::move(messages[row]));
            m_shown.append(std::move(shown));
            indexRows(prefix);
        } else {
            // Opens the whole gap at once, so the suffix rows shift once rather than for each new
            // message.
            m_messages.insert(prefix, inserted, OrderMessage());
            m_shown.insert(prefix, inserted, Shown());
            for (int at = 0; at < inserted; ++at) {
                m_messages[prefix + at] = std::move(messages[prefix + at]);
                m_shown[prefix + at] = std::move(shown[at]);
            }
            indexRows(0);
        }
        endInsertRows();
    }
    // After both steps a suffix row has the same number in the old and the new list, as the prefix
    // rows had from the start.
    for (int at = 0; at < suffix; ++at) {
        const int row = prefix + inserted + at;
        if (!(m_messages.at(row) == messages.at(row)))
            replaceRow(row, std::move(messages[row]));
    }
    retainShown();
}

// The lists are empty before endRemoveRows(), because MessageHistoryView checks for a row count of
// 0 on rowsRemoved to follow the end again.
void MessageListModel::clear() {
    if (m_messages.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_messages.size()) - 1);
    m_messages.clear();
    m_shown.clear();
    m_rows.clear();
    m_duplicateIds = false;
    endRemoveRows();
    retainShown();
}

// The view calls this for a message without attachments whether or not it has a button, so the
// check belongs here. No row is touched directly: onTranslationChanged() does that when the change
// is signalled.
void MessageListModel::toggleTranslation(int row) {
    if (row < 0 || row >= m_messages.size())
        return;
    const MessageTranslations::Display &shown = displayAt(row);
    if (!shown.offersToggle || !shown.toggleEnabled)
        return;
    const OrderMessage &message = m_messages.at(row);
    m_translations.toggle(message.idText, message.message);
}

void MessageListModel::setSenderTexts(QString ownKey, QString staffFallback) {
    if (ownKey == m_ownSenderKey && staffFallback == m_staffFallback)
        return;
    m_ownSenderKey = std::move(ownKey);
    m_staffFallback = std::move(staffFallback);
    changeAll();
}

// The reference points into m_shown, so it must not be used after the display is reset or rows
// change.
const MessageTranslations::Display &MessageListModel::displayAt(int row) const {
    Shown &shown = m_shown[row];
    if (!shown.display) {
        const OrderMessage &message = m_messages.at(row);
        shown.display = m_translations.display(message.idText, message.message);
    }
    return *shown.display;
}

const QString &MessageListModel::timeAt(int row) const {
    Shown &shown = m_shown[row];
    if (!shown.time)
        shown.time = m_format.time(QDateTime::fromString(m_messages.at(row).createdAt, Qt::ISODateWithMs));
    return *shown.time;
}

// The own sender is a dictionary key, while the staff fallback is shown as it is.
QString MessageListModel::senderAt(int row) const {
    const OrderMessage &message = m_messages.at(row);
    if (message.fromClient())
        return m_language.translate(m_ownSenderKey);
    return message.senderDisplayName.isEmpty() ? m_staffFallback : message.senderDisplayName;
}

// With "Files" for chat.attachments, sender Ann, time 10:00, text "Done" and two labels, this
// gives "Ann, 10:00: Done. Files: a.pdf, b.pdf". An empty sender or time is left out with its
// comma.
QString MessageListModel::accessibleTextAt(int row) const {
    QStringList head{senderAt(row), timeAt(row)};
    head.removeAll(QString());
    QString text = displayAt(row).text;
    const QStringList &labels = m_messages.at(row).attachmentLabels;
    if (!labels.isEmpty()) {
        // The files are read after the text as a sentence of their own.
        const QString files = m_language.translate(QStringLiteral("chat.attachments")) +
                              QStringLiteral(": ") + labels.join(QStringLiteral(", "));
        const QString trimmed = text.trimmed();
        // The empty case must come first, as back() needs a character. Text that already ends a
        // sentence gets just a space: "Done!" becomes "Done! Files: a.pdf".
        if (trimmed.isEmpty())
            text = files;
        else if (QStringLiteral(".!?\u2026\u3002\uFF01\uFF1F").contains(trimmed.back()))
            text = trimmed + QLatin1Char(' ') + files;
        else
            text = trimmed + QStringLiteral(". ") + files;
    }
    return head.isEmpty() ? text : head.join(QStringLiteral(", ")) + QStringLiteral(": ") + text;
}

QString MessageListModel::identityOf(const OrderMessage &message) const {
    return MessageTranslations::identity(m_translations.accountKey(), message.idText, message.message);
}

// The identity is computed before the message is moved away, and the fresh entry drops the kept
// display and time. Callers pass a message with the row's own id, so the index stays right.
void MessageListModel::replaceRow(int row, OrderMessage message) {
    m_shown[row] = {identityOf(message), std::nullopt, std::nullopt};
    m_messages[row] = std::move(message);
    Q_EMIT dataChanged(index(row), index(row));
}

// A start above 0 is right only when the earlier rows are already indexed and unchanged. For ids
// a, b, a the index maps a to 2, the last row, and sets m_duplicateIds.
void MessageListModel::indexRows(int from) {
    if (from == 0) {
        m_rows.clear();
        m_duplicateIds = false;
    }
    m_rows.reserve(m_messages.size());
    for (int row = from; row < m_messages.size(); ++row) {
        const auto at = m_rows.find(m_messages.at(row).idText);
        if (at == m_rows.end()) {
            m_rows.insert(m_messages.at(row).idText, row);
        } else {
            at.value() = row;
            m_duplicateIds = true;
        }
    }
}

void MessageListModel::retainShown() {
    QSet<QString> identities;
    identities.reserve(m_shown.size());
    for (const Shown &shown : std::as_const(m_shown))
        identities.insert(shown.identity);
    m_translations.retain(identities);
}

// An empty list has no valid first or last index to announce.
void MessageListModel::changeAll() {
    if (!m_messages.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_messages.size()) - 1));
}

// With duplicate ids the index knows just one of the rows, so all are searched. The display is
// reset before the signal, so a view reading in response gets the new one.
void MessageListModel::onTranslationChanged(const QString &messageId) {
    if (m_duplicateIds) {
        for (int row = 0; row < m_messages.size(); ++row) {
            if (m_messages.at(row).idText == messageId) {
                m_shown[row].display.reset();
                Q_EMIT dataChanged(index(row), index(row));
            }
        }
        return;
    }
    const int row = rowOf(messageId);
    if (row < 0)
        return;
    m_shown[row].display.reset();
    Q_EMIT dataChanged(index(row), index(row));
}

// The account key is part of each identity, so identities are rebuilt when it differs from the one
// they were made with. Times do not depend on translations and stay.
void MessageListModel::onTranslationsReset() {
    const bool newAccount = m_translations.accountKey() != m_identityKey;
    m_identityKey = m_translations.accountKey();
    for (int row = 0; row < m_shown.size(); ++row) {
        Shown &shown = m_shown[row];
        shown.display.reset();
        if (newAccount)
            shown.identity = identityOf(m_messages.at(row));
    }
    changeAll();
}

} // namespace quolm::ui
