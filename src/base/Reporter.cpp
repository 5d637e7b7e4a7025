#include "base/Reporter.h"

#include <QMessageBox>
#include <QTimer>

namespace tevuna {

namespace {
MessageBoxReporter messageBoxes;
Reporter *installedReporter = nullptr;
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
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
    box.exec();
}

void MessageBoxReporter::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok);
    box.exec();
}

void MessageBoxReporter::notice(const QString &text)
{
    // Non-modal and self-closing: a notice must never stop the user's typing.
    auto *box = new QMessageBox(QMessageBox::Warning, applicationTitle(), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    QTimer::singleShot(8000, box, &QWidget::close);
}

} // namespace tevuna
