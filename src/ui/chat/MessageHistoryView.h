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
// Arrows move the current message, Enter or Space runs its translate button,
// Ctrl+C copies its shown text.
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

    void doItemsLayout() override;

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

    MessageListModel &m_model;
    const CurrentLanguage &m_language;
    MessageDelegate *m_delegate;
    bool m_followsEnd = true;
    QPersistentModelIndex m_anchor;
    int m_anchorTop = 0;
    QTimer m_rewrap;
    // The viewport's width when the rows were last laid out.
    int m_laidOutWidth = -1;
};

} // namespace quolm::ui
