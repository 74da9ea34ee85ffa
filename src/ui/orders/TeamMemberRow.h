#pragma once

#include "ui/orders/TeamMember.h"

#include <QWidget>

class QLabel;

namespace quolm::ui {

class Avatar;
class Translator;

// One member of the order's team: avatar with presence, name, whether they
// are ready, and whether they are online.
class TeamMemberRow final : public QWidget {
    Q_OBJECT
public:
    explicit TeamMemberRow(QWidget *parent = nullptr);

    void render(const TeamMember &member, const Translator &translator);

private:
    Avatar *m_avatar;
    QLabel *m_name;
    QLabel *m_readiness;
    QLabel *m_presence;
};

} // namespace quolm::ui
