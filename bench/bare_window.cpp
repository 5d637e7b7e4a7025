// The floor the program's start-up is measured against: a bare Qt Widgets window with a few
// Chinese labels that, once painted, saves a picture of itself and ends, as the program does
// under TEVUNA_SCREENSHOT.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class Window : public QWidget
{
public:
    explicit Window(QString shot) : m_shot(std::move(shot))
    {
        auto *layout = new QVBoxLayout(this);
        for (const char *text :
             {"今天是 2026年12月13日(日)", "农历冬月初五 丙午年", "大雪 记事 桌面壁纸"})
            layout->addWidget(new QLabel(QString::fromUtf8(text), this));
        resize(750, 500);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, this,
                           [this] { QCoreApplication::exit(grab().save(m_shot, "PNG") ? 0 : 3); });
    }

private:
    QString m_shot;
    bool m_done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window(qEnvironmentVariable("BARE_SCREENSHOT", QStringLiteral("bare.png")));
    window.show();
    return QApplication::exec();
}
