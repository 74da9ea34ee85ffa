#include "ui/core/StartPage.h"

#include "ui/widgets/TextLabel.h"

#include <QLabel>
#include <QProgressBar>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace quolm::ui {

StartPage::StartPage(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("startPage"));
    setAttribute(Qt::WA_StyledBackground);

    auto *wordmark = new QSvgWidget(QStringLiteral(":/quolm/brand/wordmark.svg"), this);
    wordmark->setObjectName(QStringLiteral("wordmark"));
    wordmark->setFixedSize(320, 64);
    wordmark->setAccessibleName(QStringLiteral("Quolm Raruri"));

    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("startProgress"));
    progress->setRange(0, 0); // busy: the restore has no measurable steps
    progress->setTextVisible(false);
    progress->setFixedWidth(240);
    progress->setAccessibleName(QStringLiteral("Restoring this device session…"));

    QLabel *status = TextLabel::make("startStatus", "status", this);
    status->setWordWrap(false);
    status->setText(QStringLiteral("Restoring this device session…"));
    status->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(3);
    layout->addWidget(wordmark, 0, Qt::AlignHCenter);
    layout->addSpacing(32);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(status, 0, Qt::AlignHCenter);
    layout->addStretch(4);
}

} // namespace quolm::ui
