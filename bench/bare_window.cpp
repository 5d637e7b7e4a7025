// The floor the program's start-up is measured against: a bare Qt Widgets window with a few
// Chinese labels that, once painted, prints the moment and its memory, saves a picture of
// itself and ends, as the program does under TEVUNA_SCREENSHOT.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// The same figures as the program's: peak resident, anonymous and file-backed resident KiB.
struct Memory {
    long long peak = 0, anonymous = 0, files = 0;
};
Memory memoryNow()
{
    Memory memory;
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            std::sscanf(line, "VmHWM: %lld", &memory.peak);
            std::sscanf(line, "RssAnon: %lld", &memory.anonymous);
            std::sscanf(line, "RssFile: %lld", &memory.files);
        }
        std::fclose(status);
    }
    return memory;
}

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
        QTimer::singleShot(0, this, [this] {
            const Memory memory = memoryNow();
            std::printf("first-frame %lld peak-kib %lld anon-kib %lld file-kib %lld\n",
                        QDateTime::currentMSecsSinceEpoch(), memory.peak, memory.anonymous,
                        memory.files);
            std::fflush(stdout);
            QCoreApplication::exit(grab().save(m_shot, "PNG") ? 0 : 3);
        });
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
