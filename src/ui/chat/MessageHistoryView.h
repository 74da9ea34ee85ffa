#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

namespace quolm::ui {

class CurrentLanguage;
class MessageDelegate;
class MessageListModel;

// The messages of one conversation, painted by a MessageDelegate: no widget
// per message, however long the conversation. Its height is fixed (about
// visibleBodyLines lines of body text), so it scrolls itself and never grows
// with its content inside an outer scroll area.
//
// It opens at the newest message and follows new ones while it is at the
// end; scrolled up, it keeps its place while messages arrive or change.
// Up and Down move the current message, Enter or Space runs its translate
// button, Ctrl+C copies its shown text. On a message with attachments Left
// and Right move among its parts (the attachments in order, then the
// translate button) and Enter or Space runs the one in focus.
class MessageHistoryView final : public QListView {
    Q_OBJECT
public:
    static constexpr int visibleBodyLines = 26;

    MessageHistoryView(MessageListModel &model, const CurrentLanguage &language, QWidget *parent = nullptr);

    MessageDelegate &delegate() const { return *m_delegate; }
    // Whether new messages are followed: it is scrolled to the end.
    bool followsEnd() const { return m_followsEnd; }
    // How long after a change of width the messages wrap again.
    void setRewrapDelay(int ms) { m_rewrap.setInterval(ms); }
    // The dictionary key of the text shown while there are no messages
    // ("orders.noMessages" until set).
    void setEmptyTextKey(QString key);
    // The dictionary key the list is named by ("orders.messages" until set).
    void setNameKey(QString key);
    // Off while the owner fetches a file: the chips look disabled and do
    // nothing.
    void setAttachmentsEnabled(bool enabled);

    void doItemsLayout() override;

Q_SIGNALS:
    // A click, Enter or Space on an enabled attachment of that row.
    void attachmentActivated(int row, int which);

protected Q_SLOTS:
    void updateGeometries() override;
    void verticalScrollbarValueChanged(int value) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    // Makes the newest message in sight the current one when there is
    // none; whether it did.
    bool startAtNewestInSight();
    void retranslate();
    void fitHeight();
    void fitBackground();
    void relayout();
    // Notes which row is at the top and where, before a change that can
    // move the rows in sight.
    void holdPlace();
    // The parts of the current message the keyboard moves among (its
    // attachments, then the translate button when offered), and the one in
    // focus: m_focusedPart while it is one of them, else the button when
    // offered, else the first attachment; -1 without parts.
    int partsOfCurrent() const;
    int focusedPartOfCurrent() const;
    // The delegate rings the part in focus of a message with attachments
    // only: one without looks as it always did.
    int ringedPart() const;
    void showFocusedPart();
    bool moveFocusedPart(int step);
    void activateFocusedPart();

    MessageListModel &m_model;
    const CurrentLanguage &m_language;
    MessageDelegate *m_delegate;
    bool m_followsEnd = true;
    QPersistentModelIndex m_anchor;
    int m_anchorTop = 0;
    QTimer m_rewrap;
    // The viewport's width when the rows were last laid out.
    int m_laidOutWidth = -1;
    QString m_emptyTextKey = QStringLiteral("orders.noMessages");
    QString m_nameKey = QStringLiteral("orders.messages");
    // As Left and Right set it on the current message; -1 for its default.
    int m_focusedPart = -1;
};

} // namespace quolm::ui
