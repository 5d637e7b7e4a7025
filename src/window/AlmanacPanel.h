#pragma once

// The chosen day's almanac in the window's left panel. Brief, in the strip below the picture
// button: 宜 and 忌 on a line each behind their badges, then 冲煞 and the 值神, and 详细 that
// opens it in full over the welcome text: the day's 干支, 宜 and 忌 on up to three lines, 冲煞,
// 值神 with 建除 and the 宿, 彭祖百忌 and the gods' directions, and 收起 that closes it. A line
// too long for its room is cut with "…" and shows whole in its tooltip.
#include <QDate>
#include <QWidget>

class QLabel;

namespace tevuna {

class AlmanacPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Brief, Full };
    AlmanacPanel(Mode mode, QWidget *parent = nullptr);

    // Shows the day's almanac; a day outside the engine's years shows that it has none.
    void setDay(const QDate &day);
    QDate day() const { return m_day; }
    // The whole texts shown, line by line (for the window's tests and its accessible names).
    QStringList texts() const;
    // What Tab reaches in the panel: its 详细 or 收起.
    QList<QWidget *> tabStops() const;

signals:
    // 详细 in the brief panel, 收起 in the full one.
    void toggled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line {
        QLabel *badge = nullptr; // 宜 or 忌; null for the other lines
        QLabel *label = nullptr;
        QString full;
        int maxLines = 1;
    };
    Line addLine(const char *name, const QString &badge, const QColor &badgeColor, int maxLines);
    void fitTexts();

    Mode m_mode;
    QDate m_day;
    QLabel *m_title = nullptr;
    QLabel *m_toggle = nullptr;
    Line m_yi, m_ji, m_chongSha, m_zhiShen, m_pengzu, m_gods;
};

// The text cut to that many lines of that width, wrapped between its space-separated words
// (a word wider than a line anywhere), the last ending in "…" when some is left over.
QString fitToLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace tevuna
