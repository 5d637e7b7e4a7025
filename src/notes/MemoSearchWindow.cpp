#include "notes/MemoSearchWindow.h"

#include "base/Accessible.h"
#include "base/Clock.h"
#include "notes/OtherEventList.h"
#include "notes/YearlyDayList.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace tevuna {

namespace {

// The date's role in a list item, and what the row shows: the date's text, the line found
// and where the match stands in it.
constexpr int kDateRole = Qt::UserRole + 1;
constexpr int kDayTextRole = Qt::UserRole + 2;
constexpr int kContextRole = Qt::UserRole + 3;
constexpr int kMatchStartRole = Qt::UserRole + 4;
constexpr int kMatchLengthRole = Qt::UserRole + 5;

const QString kEllipsis = QStringLiteral("…");
const QString kGap = QStringLiteral("  ");

// One row: the date, then the line found with the match marked, shortened with "…" to the
// list's width (the line's start gives way first while the match would not show).
class HitDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget *view = opt.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        const QString day = index.data(kDayTextRole).toString() + kGap;
        QString context = index.data(kContextRole).toString();
        qsizetype start = index.data(kMatchStartRole).toInt();
        const qsizetype length = index.data(kMatchLengthRole).toInt();
        QFont bold = opt.font;
        bold.setBold(true);
        const QFontMetrics plain(opt.font), strong(bold);
        const auto widthUpToMatchEnd = [&] {
            return plain.horizontalAdvance(day + context.left(start)) +
                   strong.horizontalAdvance(context.mid(start, length));
        };
        // The match must show: the line's start gives way to "…".
        while (start > 1 && widthUpToMatchEnd() > area.width()) {
            const qsizetype cut = context.startsWith(kEllipsis) ? 2 : 1;
            context = kEllipsis + context.mid(cut);
            start -= cut - 1;
        }

        painter->save();
        painter->setClipRect(area);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(QPalette::Normal,
                                          selected ? QPalette::HighlightedText : QPalette::Text));
        const int baseline = area.top() + (area.height() + plain.ascent() - plain.descent()) / 2;
        int x = area.left();
        const auto draw = [&](const QString &text, const QFont &font, const QFontMetrics &metrics,
                              bool marked) {
            const int room = area.right() - x;
            if (text.isEmpty() || room <= 0)
                return;
            const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
            const int width = metrics.horizontalAdvance(shown);
            if (marked && !selected)
                painter->fillRect(QRect(x, area.top() + 1, width, area.height() - 2),
                                  QColor(255, 226, 122));
            painter->setFont(font);
            painter->drawText(x, baseline, shown);
            x += width;
            // What did not fit ends the row.
            if (shown != text)
                x = area.right();
        };
        draw(day + context.left(start), opt.font, plain, false);
        draw(context.mid(start, length), bold, strong, true);
        draw(context.mid(start + length), opt.font, plain, false);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // As wide as the list, never wider: a long line is shortened, never scrolled to.
        return {1, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

// How often the count line tells how far a reading of the memos is.
constexpr int kProgressIntervalMs = 100;

QString readError(const QString &reason)
{
    return QStringLiteral("读取记事时出错：%1").arg(reason);
}

QString weekdayName(const QDate &date)
{
    static const char16_t *const names[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    return QString::fromUtf16(names[date.dayOfWeek() - 1]);
}

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy年M月d日")) + QStringLiteral("（") +
           weekdayName(date) + QStringLiteral("）");
}

void addHit(QListWidget *list, const QDate &date, const QString &context, qsizetype matchStart,
            qsizetype matchLength)
{
    const QString day = dayText(date);
    auto *item = new QListWidgetItem(day + kGap + context, list);
    item->setData(kDateRole, date);
    item->setData(kDayTextRole, day);
    item->setData(kContextRole, context);
    item->setData(kMatchStartRole, int(matchStart));
    item->setData(kMatchLengthRole, int(matchLength));
    item->setToolTip(context);
}

} // namespace

MemoSearchWindow::MemoSearchWindow(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_search(dm)
{
    setObjectName(QStringLiteral("MemoSearchWindow"));
    setWindowTitle(QStringLiteral("查找记事"));
    // A window for a screen reader, which speaks only in the active window.
    setAccessibleRole(this, QAccessible::Window);
    resize(420, 360);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("输入要查找的文字"));
    edtSearch->setAccessibleName(QStringLiteral("要查找的文字"));
    edtSearch->setClearButtonEnabled(true);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lstHits = new QListWidget(this);
    lstHits->setAccessibleName(QStringLiteral("找到的记事"));
    lstHits->setObjectName(QStringLiteral("lstHits"));
    lstHits->setUniformItemSizes(true);
    lstHits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstHits->setItemDelegate(new HitDelegate(lstHits));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtSearch);
    layout->addWidget(lblCount);
    layout->addWidget(lstHits, 1);
    connect(edtSearch, &QLineEdit::textChanged, this, &MemoSearchWindow::search);
    // Enter in the field goes to the first date found.
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] {
        if (lstHits->count() > 0)
            choose(lstHits->item(0));
    });
    connect(lstHits, &QListWidget::itemClicked, this, &MemoSearchWindow::choose);
    connect(lstHits, &QListWidget::itemActivated, this, &MemoSearchWindow::choose);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // A reading quick enough never shows: the first word comes after this long.
    m_progress = new QTimer(this);
    m_progress->setInterval(kProgressIntervalMs);
    connect(m_progress, &QTimer::timeout, this, &MemoSearchWindow::showProgress);
}

void MemoSearchWindow::refresh()
{
    // After the window has shown, before the first key: the memos are read ahead.
    QTimer::singleShot(0, this, [this] {
        if (edtSearch->text().trimmed().isEmpty())
            memosReady();
        else
            search();
    });
}

bool MemoSearchWindow::memosReady()
{
    QString error;
    switch (m_search.update([this](const QString &failure) { memosRead(failure); }, &error)) {
    case MemoSearch::State::Ready:
        return true;
    case MemoSearch::State::Reading:
        if (!m_progress->isActive())
            m_progress->start();
        return false;
    case MemoSearch::State::Failed:
        break;
    }
    lblCount->setText(readError(error));
    return false;
}

void MemoSearchWindow::memosRead(const QString &error)
{
    m_progress->stop();
    if (error.isEmpty())
        search();
    else
        lblCount->setText(readError(error));
}

void MemoSearchWindow::showProgress()
{
    if (m_search.isReading())
        lblCount->setText(QStringLiteral("正在读取记事… %1%").arg(m_search.readingPercent()));
}

void MemoSearchWindow::search()
{
    lstHits->clear();
    const QString text = edtSearch->text().trimmed();
    if (text.isEmpty()) {
        lblCount->clear();
        if (m_search.isReading())
            showProgress();
        return;
    }
    // The yearly days are at hand while the memos are still being read.
    const int yearly = listYearlyDays(text);
    const int events = listOtherEvents(text);
    if (!memosReady()) {
        // The list shows what the field holds once the memos are read, never an older text.
        showProgress();
        return;
    }
    QString error;
    const QList<MemoSearch::Hit> hits = m_search.find(text, kMaxHits, &error);
    if (!error.isEmpty()) {
        lblCount->setText(readError(error));
        return;
    }
    for (const MemoSearch::Hit &hit : hits)
        addHit(lstHits, hit.date, hit.context, hit.matchStart, hit.matchLength);
    if (events > 0 && hits.size() < kMaxHits) {
        QStringList found;
        if (yearly > 0)
            found << QStringLiteral("%1 个每年的日子").arg(yearly);
        found << QStringLiteral("%1 个日程").arg(events);
        if (!hits.isEmpty())
            found << QStringLiteral("%1 天的记事").arg(hits.size());
        lblCount->setText(
            QStringLiteral("%1含有“%2”：").arg(found.join(QStringLiteral("、")), text));
    } else if (hits.isEmpty() && yearly == 0)
        lblCount->setText(QStringLiteral("没有找到含有“%1”的记事。").arg(text));
    else if (hits.size() >= kMaxHits)
        lblCount->setText(QStringLiteral("找到的记事太多，只列出最近的 %1 天。").arg(kMaxHits));
    else if (yearly == 0)
        lblCount->setText(QStringLiteral("%1 天的记事含有“%2”：").arg(hits.size()).arg(text));
    else if (hits.isEmpty())
        lblCount->setText(QStringLiteral("%1 个每年的日子含有“%2”：").arg(yearly).arg(text));
    else
        lblCount->setText(QStringLiteral("%1 个每年的日子和 %2 天的记事含有“%3”：")
                              .arg(yearly)
                              .arg(hits.size())
                              .arg(text));
}

int MemoSearchWindow::listYearlyDays(const QString &text)
{
    if (!m_yearly)
        return 0;
    const QDate today = Clock::current().now().date();
    std::vector<yearly::YearlyDay> days = m_yearly->days();
    yearly::sortByNext(days, today);
    int listed = 0;
    for (const yearly::YearlyDay &day : days) {
        const qsizetype at = day.name.indexOf(text, 0, Qt::CaseInsensitive);
        const auto next = at < 0 ? std::nullopt : yearly::nextOccurrence(day, today);
        if (!next)
            continue;
        // The name leads the text, so the match stands where it stands in the name.
        const QString prefix = QStringLiteral("每年：");
        addHit(lstHits, next->date, prefix + yearly::occurrenceText(day, *next), prefix.size() + at,
               text.size());
        ++listed;
    }
    return listed;
}

int MemoSearchWindow::listOtherEvents(const QString &text)
{
    if (!m_events)
        return 0;
    int listed = 0;
    for (const OtherEventList::Found &found : m_events->find(text, Clock::current().now().date())) {
        // The day's line when it holds the text, else the summary and the words around the
        // match in the field that holds it.
        const QString prefix = QStringLiteral("日程：");
        QString context = prefix + found.occurrence.line;
        qsizetype at = context.indexOf(text, prefix.size(), Qt::CaseInsensitive);
        if (at < 0) {
            const QString field = found.matched.simplified();
            const qsizetype in = field.indexOf(text, 0, Qt::CaseInsensitive);
            const qsizetype from = std::max<qsizetype>(0, in - 8);
            context = prefix + found.occurrence.summary + QStringLiteral("　") +
                      (from > 0 ? QStringLiteral("…") : QString());
            at = context.size() + (in - from);
            context += field.mid(from, 24);
        }
        addHit(lstHits, found.occurrence.date, context, at, text.size());
        ++listed;
    }
    return listed;
}

void MemoSearchWindow::choose(QListWidgetItem *item)
{
    if (item)
        emit dateChosen(item->data(kDateRole).toDate());
}

} // namespace tevuna
