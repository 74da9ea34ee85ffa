#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quolm::ui {

class OrdersViewState;
class Translator;

// The problem report form of the order detail. What is typed lives in the
// orders view state, so it survives a refresh of the order, a rebuild of the
// view and a failed send.
class IssueComposer final : public QWidget {
    Q_OBJECT
public:
    IssueComposer(OrdersViewState &state, QWidget *parent = nullptr);

    // Texts in the language, values from the state; typed text and the
    // cursor stay where they are when nothing changed.
    void render(const Translator &translator);

    QPlainTextEdit *detailsEdit() const { return m_details; }

Q_SIGNALS:
    void sendRequested();

private:
    void onDetailsEdited();

    OrdersViewState &m_state;
    QLabel *m_supportLabel;
    QLabel *m_title;
    QPushButton *m_close;
    QLabel *m_typeLabel;
    QComboBox *m_type;
    QLabel *m_detailsLabel;
    QPlainTextEdit *m_details;
    QLabel *m_feedback;
    QPushButton *m_cancel;
    QPushButton *m_send;
};

} // namespace quolm::ui
