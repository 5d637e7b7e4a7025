#include "notes/MemoSearchWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tevuna {

namespace {

// The date's role in a list item.
constexpr int kDateRole = Qt::UserRole + 1;

QString weekdayName(const QDate &date)
{
    static const char16_t *const names[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    return QString::fromUtf16(names[date.dayOfWeek() - 1]);
}

} // namespace

MemoSearchWindow::MemoSearchWindow(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_search(dm)
{
    setObjectName(QStringLiteral("MemoSearchWindow"));
    setWindowTitle(QStringLiteral("查找记事"));
    resize(420, 360);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("输入要查找的文字"));
    edtSearch->setClearButtonEnabled(true);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lstHits = new QListWidget(this);
    lstHits->setObjectName(QStringLiteral("lstHits"));
    lstHits->setUniformItemSizes(true);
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
}

void MemoSearchWindow::refresh()
{
    // Reading every memo takes a moment the first time: after the window has shown, before
    // the first key.
    QTimer::singleShot(0, this, [this] {
        if (edtSearch->text().trimmed().isEmpty())
            m_search.prepare();
        else
            search();
    });
}

void MemoSearchWindow::search()
{
    lstHits->clear();
    const QString text = edtSearch->text().trimmed();
    if (text.isEmpty()) {
        lblCount->clear();
        return;
    }
    QString error;
    const QList<MemoSearch::Hit> hits = m_search.find(text, kMaxHits, &error);
    if (!error.isEmpty()) {
        lblCount->setText(QStringLiteral("读取记事时出错：%1").arg(error));
        return;
    }
    for (const MemoSearch::Hit &hit : hits) {
        const QString day = hit.date.toString(QStringLiteral("yyyy年M月d日")) +
                            QStringLiteral("（") + weekdayName(hit.date) + QStringLiteral("）");
        auto *item = new QListWidgetItem(day + QStringLiteral("  ") + hit.context, lstHits);
        item->setData(kDateRole, hit.date);
        item->setToolTip(hit.context);
    }
    if (hits.isEmpty())
        lblCount->setText(QStringLiteral("没有找到含有“%1”的记事。").arg(text));
    else if (hits.size() >= kMaxHits)
        lblCount->setText(QStringLiteral("找到的记事太多，只列出最近的 %1 天。").arg(kMaxHits));
    else
        lblCount->setText(QStringLiteral("%1 天的记事含有“%2”：").arg(hits.size()).arg(text));
}

void MemoSearchWindow::choose(QListWidgetItem *item)
{
    if (item)
        emit dateChosen(item->data(kDateRole).toDate());
}

} // namespace tevuna
