#pragma once

#include <QSize>
#include <QWidget>

namespace quolm::ui {

class BrandImage;

// The brand block: the panda beside the word-mark, as the side column shows
// it. The brand role tells which of the business's brands it stands for; the
// theme may tone the block by it.
class BrandMark final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize pandaSize{32, 32};
    static constexpr QSize wordmarkSize{132, 17};

    explicit BrandMark(QWidget *parent = nullptr);

    // "raruri" unless set.
    QString brandRole() const;
    void setBrandRole(const QString &role);

    BrandImage *panda() const { return m_panda; }
    BrandImage *wordmark() const { return m_wordmark; }

    // The panda on its own, `side` pixels square, read as `text` (the home
    // view's welcome panel shows it at 128 and reads "Quolm RARURI").
    static BrandImage *makePanda(int side, const QString &text, QWidget *parent);

private:
    BrandImage *m_panda;
    BrandImage *m_wordmark;
};

} // namespace quolm::ui
