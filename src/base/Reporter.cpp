#include "base/Reporter.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

#include <memory>

namespace tevuna {

namespace {
MessageBoxReporter messageBoxes;
Reporter *installedReporter = nullptr;

// Room beside the title for the desktop's own buttons and icon in a title bar.
constexpr int kTitleBarExtra = 160;

// The window the user works in: a box opens centred on it, not at the screen's corner.
QWidget *ownerWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window)
            return top;
    return nullptr;
}

// A box centred on the user's window and wide enough that its title bar shows the whole title
// (a short text made a box whose title the desktop cut to "Te… 历").
std::unique_ptr<QMessageBox> makeBox(QMessageBox::Icon icon, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(icon, applicationTitle(), text, QMessageBox::NoButton,
                                             ownerWindow());
    const int title = box->fontMetrics().horizontalAdvance(applicationTitle()) * 3 / 2;
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(title + kTitleBarExtra, 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}
} // namespace

Reporter::~Reporter() = default;

Reporter &Reporter::current()
{
    return installedReporter ? *installedReporter : messageBoxes;
}

void Reporter::install(Reporter *reporter)
{
    installedReporter = reporter;
}

Reporter *Reporter::installed()
{
    return installedReporter;
}

CapturedReports::CapturedReports() : m_previous(Reporter::installed())
{
    install(this);
}

CapturedReports::~CapturedReports()
{
    install(m_previous);
}

QString errorReportText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void reportError(const QString &text)
{
    Reporter::current().error(errorReportText(text));
}

QString applicationTitle()
{
    return QStringLiteral("Tevuna桌面日历");
}

void MessageBoxReporter::message(const QString &text)
{
    const auto box = makeBox(QMessageBox::NoIcon, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

void MessageBoxReporter::error(const QString &text)
{
    const auto box = makeBox(QMessageBox::Critical, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

bool MessageBoxReporter::ask(const QString &text, const QString &yes, const QString &no)
{
    const auto box = makeBox(QMessageBox::Question, text);
    QPushButton *yesButton = box->addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box->addButton(no, QMessageBox::RejectRole);
    box->setDefaultButton(noButton);
    box->setEscapeButton(noButton);
    box->exec();
    return box->clickedButton() == yesButton;
}

void MessageBoxReporter::notice(const QString &text)
{
    // Non-modal and self-closing: a notice must never stop the user's typing.
    QMessageBox *box = makeBox(QMessageBox::Warning, text).release();
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // Nor take the keyboard: what the user goes on typing stays where they type it.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
    QTimer::singleShot(8000, box, &QWidget::close);
}

} // namespace tevuna
