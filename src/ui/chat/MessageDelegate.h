#pragma once

#include <QCache>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class QTextLayout;

namespace quolm::ui {

// Paints one message of a MessageListModel as a bubble: the customer's own
// on the far side in the accent style, staff's on the near side in the
// neutral one. A head line (sender, time and, for a translation, a marker
// with the target code), the body as plain text wrapped to the bubble, one
// chip per attached file, then the translate button and, after a failed
// request, its status line. One delegate paints every row; there is no
// widget per message.
//
// Wrapping is the one costly step. Row heights are kept per width, keyed by
// the message identity, the shown text and the state that changes the
// height, so a relayout of a long conversation asks for no new layout; the
// laid-out bodies of the rows painted last are kept as well. The owner
// clears both when the font or the interface language changes.
class MessageDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MessageDelegate(QObject *parent = nullptr);
    ~MessageDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Messages are read, never edited in place.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override {
        return nullptr;
    }

    // Where the translate button of that row is, in the view's viewport
    // (option.rect is the row's rect); empty when the row offers none.
    QRect toggleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Where that attachment chip of the row is, likewise; empty when the
    // row has no such attachment.
    QRect attachmentRect(const QStyleOptionViewItem &option, const QModelIndex &index, int which) const;

    // While off, every chip shows the disabled look and clicks on them do
    // nothing: the owner fetches one file at a time.
    void setAttachmentsEnabled(bool enabled) { m_attachmentsEnabled = enabled; }
    bool attachmentsEnabled() const { return m_attachmentsEnabled; }
    // The part of the row with the keyboard focus that gets a focus ring
    // besides the bubble's: attachment p for p < n (n attachments), the
    // translate button for n, none for -1.
    void setFocusedPart(int part) { m_focusedPart = part; }
    int focusedPart() const { return m_focusedPart; }

    void clearCache();
    // How many message bodies were wrapped so far.
    int layoutsMade() const { return m_layoutsMade; }

Q_SIGNALS:
    // A left click on an enabled attachment chip.
    void attachmentActivated(const QModelIndex &index, int which);

protected:
    // A click on the translate button toggles that row's translation; one
    // on an attachment chip is announced.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    struct Key {
        QString identity;
        QString text;
        int state = 0;
        // Each one adds a line of chips.
        int attachments = 0;
        int width = 0;

        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept {
        return qHashMulti(seed, key.identity, key.text, key.state, key.attachments, key.width);
    }
    struct Size {
        int height = 0;
        // The widest wrapped line of the body.
        int bodyWidth = 0;
    };
    struct Fonts {
        QFont body;
        QFont small;
        QFont smallBold;
        QFont marker;
    };
    struct Bubble;

    const Fonts &fontsFor(const QFont &base) const;
    Key keyOf(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    Size sizeOf(const Key &key, const QFont &font, const QAbstractItemModel *model) const;
    QTextLayout *bodyLayout(const Key &key, const QFont &font, Size *size) const;
    Bubble bubbleOf(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    mutable QHash<Key, Size> m_sizes;
    mutable QCache<Key, QTextLayout> m_layouts;
    mutable bool m_hasFonts = false;
    mutable QFont m_base;
    mutable Fonts m_fonts;
    mutable int m_layoutsMade = 0;
    bool m_attachmentsEnabled = true;
    int m_focusedPart = -1;
};

} // namespace quolm::ui
