// The main window's controls, built in the order they lie on it: the chrome along the top, the
// options menu, the left panel with its start page, the calendar and the memo box with their
// tools, and the timers. layoutControls keeps them in place when the window is resized.
#include "window/uMain.h"

#include "base/AppFolder.h"
#include "base/Artwork.h"
#include "base/Fonts.h"
#include "base/ImageLabel.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "window/WindowSync.h"
#include "window/uMain_p.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSessionManager>
#include <QSvgRenderer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace tevuna {

namespace {

// The client area as designed; controls anchored right or on all sides keep their distance to
// its edges when the window is resized.
constexpr QSize kClientSize(742, 466);
constexpr int kAutoSaveIntervalMs = 10000;
// How often the date label looks at the clock: a new day shows within a minute.
constexpr int kDateCheckIntervalMs = 60000;
// The web panel shows the page's region from 11 to 311 across and 16 to 266 down.
constexpr QRect kWebLinkRect(-11, -16, 2000, 841);
constexpr int kWebWidth = 300;

// A picture of the main window's artwork by its name.
QPixmap picture(const QString &name, QSize size)
{
    return artwork(QStringLiteral(":/artwork/%1.svg").arg(name), size);
}

// The window's background picture, drawn from its vector source into the label's area inside
// its border on each paint: it is a gradient, and a full-window picture of it (or one scaled up
// on every paint) cost a megabyte and more.
class BackgroundLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            m_picture.render(&p, QRectF(contentsRect()));
        }
        QLabel::paintEvent(event); // the border
    }

private:
    QSvgRenderer m_picture{QStringLiteral(":/artwork/background.svg")};
};

// The browser of the web panel. Its page region starts where the panel's visible area does,
// and its text wraps to that area's width, so nothing the user needs lies outside it.
class WebBrowser : public QTextBrowser
{
public:
    explicit WebBrowser(QWidget *parent) : QTextBrowser(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setViewportMargins(-kWebLinkRect.x(), -kWebLinkRect.y(), 0, 0);
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(kWebWidth);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setOpenLinks(false);
        QFont page = font();
        page.setStyleStrategy(QFont::PreferDefault);
        setFont(page);
    }
};

void fill(QWidget *panel, const QColor &color)
{
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color);
    panel->setPalette(pal);
}

// A picture that acts as a button, or one of the chrome's looks.
ImageLabel *pictureButton(QWidget *parent, const char *name, const QString &artworkName,
                          QRect geometry)
{
    auto *img = new ImageLabel(parent);
    img->setObjectName(QString::fromLatin1(name));
    img->setGeometry(geometry);
    img->setPixmap(picture(artworkName, geometry.size()));
    return img;
}

} // namespace

void TMainFrm::buildControls()
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(applicationTitle());
    // No title bar of the platform's own: the window draws its chrome and is dragged by its
    // background; the desktop still resizes it by its edges.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(mainlook::kDesignSize);
    // The window's own texts (Chinese, digits, signs) draw the same without shaping: the
    // shaping library and the faces' substitution tables then stay unloaded until a text
    // needs them (1.8 MiB before the first frame), and the calendar repaints faster. The
    // memo box and the web panel shape theirs.
    QFont ownTexts = font();
    ownTexts.setStyleStrategy(QFont::PreferNoShaping);
    setFont(ownTexts);

    buildChrome();
    buildOptionsMenu();
    buildLeftPanel();
    buildMemoArea();
    buildAlmanac();
    buildTimers();
    buildYearlyDays();
    buildOtherEvents();
    buildAccess();
    layoutControls();
}

void TMainFrm::buildChrome()
{
    // Under everything: the background drags the window and resets the chrome.
    imgBG = new BackgroundLabel(this);
    imgBG->setObjectName(QStringLiteral("imgBG"));
    // The picture is transparent at the window's edge: the 1-pixel border under it shows.
    imgBG->setFrameStyle(QFrame::Box | QFrame::Plain);
    imgBG->setLineWidth(1);
    QPalette bgPal = imgBG->palette();
    bgPal.setColor(QPalette::WindowText, mainlook::kBorderColor);
    imgBG->setPalette(bgPal);
    imgBG->setMouseTracking(true);
    imgBG->installEventFilter(this);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(52, 13, 210, 56);
    imgLogo->setPixmap(picture(QStringLiteral("logo"), imgLogo->size()));

    lblDateTime = new QLabel(this);
    lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    lblDateTime->setGeometry(343, 19, 121, 17);
    lblDateTime->setFont(pixelFont(QStringLiteral("微软雅黑"), 12, true));
    QPalette datePal = lblDateTime->palette();
    datePal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lblDateTime->setPalette(datePal);

    // Each look of the close and minimise buttons is a picture of its own, named after its
    // control without the prefix; layoutControls places them. The looks hidden at first are
    // drawn when they first show (setChrome): the first frame shows none of them.
    const auto look = [this](const char *name, QSize size, bool visible) {
        if (visible)
            return pictureButton(this, name, QString::fromLatin1(name + 4), QRect(QPoint(), size));
        auto *img = new ImageLabel(this);
        img->setObjectName(QString::fromLatin1(name));
        img->resize(size);
        img->hide();
        return img;
    };
    img_close_normal = look("img_close_normal", QSize(39, 20), true);
    img_close_highlight = look("img_close_highlight", QSize(39, 20), false);
    img_close_down = look("img_close_down", QSize(39, 20), false);
    img_mini_normal = look("img_mini_normal", QSize(28, 20), true);
    img_mini_highlight = look("img_mini_highlight", QSize(28, 20), false);
    img_mini_down = look("img_mini_down", QSize(28, 20), false);
    connect(img_close_normal, &ImageLabel::mouseMoved, this, &TMainFrm::img_close_normalMouseMove);
    connect(img_close_highlight, &ImageLabel::mousePressed, this,
            &TMainFrm::img_close_highlightMouseDown);
    connect(img_close_highlight, &ImageLabel::clicked, this, &TMainFrm::img_close_highlightClick);
    connect(img_close_down, &ImageLabel::clicked, this, &TMainFrm::img_close_highlightClick);
    connect(img_mini_normal, &ImageLabel::mouseMoved, this, &TMainFrm::img_mini_normalMouseMove);
    connect(img_mini_highlight, &ImageLabel::mousePressed, this,
            &TMainFrm::img_mini_highlightMouseDown);
    connect(img_mini_highlight, &ImageLabel::clicked, this, &TMainFrm::img_mini_highlightClick);
    connect(img_mini_down, &ImageLabel::clicked, this, &TMainFrm::img_mini_highlightClick);

    lblSet = new QLabel(QStringLiteral("|  选项"), this);
    lblSet->setObjectName(QStringLiteral("lblSet"));
    lblSet->setFont(pixelFont(QStringLiteral("宋体"), 12));
    lblSet->setCursor(Qt::PointingHandCursor);
    lblSet->installEventFilter(this);

    imgAppToDesk =
        pictureButton(this, "imgAppToDesk", QStringLiteral("app_to_desk"), QRect(0, 0, 84, 29));
    imgAppToDesk->setCursor(Qt::PointingHandCursor);
    connect(imgAppToDesk, &ImageLabel::clicked, this, &TMainFrm::imgAppToDeskClick);

    moveOrResize = [this](Qt::Edges edges) {
        if (QWindow *window = windowHandle())
            edges ? window->startSystemResize(edges) : window->startSystemMove();
    };
}

void TMainFrm::buildLeftPanel()
{
    // The left panel's fill and border share one colour: a plain plate.
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setGeometry(4, 80, 302, 441);
    fill(pnlLeft, mainlook::kBorderColor);
    pnlWeb = new QWidget(pnlLeft);
    pnlWeb->setObjectName(QStringLiteral("pnlWeb"));
    pnlWeb->setGeometry(1, 1, kWebWidth, 250);
    fill(pnlWeb, Qt::white);
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    imgAddToDesk = pictureButton(pnlLeft, "imgAddToDesk", QStringLiteral("add_to_desk"),
                                 QRect(54, 264, 200, 93));
    imgAddToDesk->setScaledContents(true);
    imgAddToDesk->setCursor(Qt::PointingHandCursor);
    connect(imgAddToDesk, &ImageLabel::clicked, this, &TMainFrm::imgAddToDeskClick);
}

void TMainFrm::buildWebPage()
{
    if (webLink)
        return;
    webLink = new WebBrowser(pnlWeb);
    webLink->setObjectName(QStringLiteral("webLink"));
    webLink->setGeometry(kWebLinkRect);
    webLink->installEventFilter(this);
    webLink->viewport()->installEventFilter(this);
    connect(webLink, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url == QUrl(QStringLiteral("tevuna:help")))
            N_helpClick();
        else if (url == QUrl(QStringLiteral("tevuna:feedback")))
            N_SubmitClick();
        else if (!openUrl(url))
            Reporter::current().message(
                QStringLiteral("没有找到可以打开网页的浏览器。网页的地址是：\n%1")
                    .arg(url.toString()));
    });
    webLink->setSource(QUrl(QStringLiteral("qrc:/pages/start.html")));
    webLink->show();
}

void TMainFrm::buildMemoArea()
{
    pngRight = new QWidget(this);
    pngRight->setObjectName(QStringLiteral("pngRight"));
    fill(pngRight, Qt::white);
    auto *memoPanel = new QFrame(pngRight);
    memoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    memoPanel->setLineWidth(1);
    pnlABC = memoPanel;
    pnlABC->setObjectName(QStringLiteral("pnlABC"));
    fill(pnlABC, Qt::white);

    ChnCalendar1 = new TChnCalendar(pnlABC);
    ChnCalendar1->setObjectName(QStringLiteral("ChnCalendar1"));
    ChnCalendar1->setShowFrame(false);
    ChnCalendar1->setStretch(true);
    ChnCalendar1->setTransparent(true);
    applyWeekLayout();
    connect(ChnCalendar1, &TChnCalendar::OnChange, this, &TMainFrm::ChnCalendar1Change);

    rdtAbc = new MemoBox(pnlABC);
    connect(rdtAbc, &MemoBox::exited, this, &TMainFrm::rdtAbcExit);
    // The notes below the window say what the user must read; the window shows it.
    const auto notice = [](const QString &text) { Reporter::current().notice(text); };
    connect(rdtAbc, &MemoBox::noticeForUser, this, notice);
    m_memo.notify = notice;
    buildMemoTools();
}

void TMainFrm::buildMemoTools()
{
    btnGou = new QPushButton(QStringLiteral("√"), this);
    btnGou->setObjectName(QStringLiteral("btnGou"));
    btnGou->setGeometry(341, 55, 23, 22);
    btnX = new QPushButton(QStringLiteral("X"), this);
    btnX->setObjectName(QStringLiteral("btnX"));
    btnX->setGeometry(365, 55, 23, 22);
    for (auto [button, px] : {std::pair{btnGou, 14}, std::pair{btnX, 12}}) {
        button->setFont(pixelFont(QStringLiteral("Arial Black"), px, true));
        button->setFlat(true);
    }
    connect(btnGou, &QPushButton::clicked, this, &TMainFrm::btnGouClick);
    connect(btnX, &QPushButton::clicked, this, &TMainFrm::btnXClick);
    imgDate = pictureButton(this, "imgDate", QStringLiteral("date"), QRect(395, 58, 44, 15));
    imgDate->setCursor(Qt::PointingHandCursor);
    connect(imgDate, &ImageLabel::clicked, this, &TMainFrm::imgDateClick);
    imgRedColor =
        pictureButton(this, "imgRedColor", QStringLiteral("red_color"), QRect(441, 61, 20, 11));
    imgRedColor->setCursor(Qt::PointingHandCursor);
    connect(imgRedColor, &ImageLabel::clicked, this, &TMainFrm::imgRedColorClick);
    chooseColor = [this](const QColor &initial) {
        return QColorDialog::getColor(initial, this, QString(), QColorDialog::DontUseNativeDialog);
    };
}

void TMainFrm::buildTimers()
{
    tmrAutoSave = new QTimer(this);
    tmrAutoSave->setObjectName(QStringLiteral("tmrAutoSave"));
    tmrAutoSave->setInterval(kAutoSaveIntervalMs);
    connect(tmrAutoSave, &QTimer::timeout, this, &TMainFrm::tmrAutoSaveTimer);
    tmrDate = new QTimer(this);
    tmrDate->setObjectName(QStringLiteral("tmrDate"));
    tmrDate->setInterval(kDateCheckIntervalMs);
    connect(tmrDate, &QTimer::timeout, this, &TMainFrm::tmrDateTimer);
    tmrDate->start();
#if QT_CONFIG(sessionmanager)
    // Logout and shutdown: what was typed is saved before the session ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!commitSession([&manager] { return manager.allowsInteraction(); }))
            manager.cancel();
    });
#endif
}

void TMainFrm::layoutControls()
{
    const int dx = width() - kClientSize.width();
    const int dy = height() - kClientSize.height();
    imgBG->setGeometry(rect());
    for (ImageLabel *img : {img_close_normal, img_close_highlight, img_close_down})
        img->setGeometry(702 + dx, 1, 39, 20);
    img_mini_normal->setGeometry(673 + dx, 1, 28, 20);
    img_mini_highlight->setGeometry(672 + dx, 1, 28, 20);
    img_mini_down->setGeometry(672 + dx, 1, 28, 20);
    lblSet->setGeometry(595 + dx, 56, 42, 12);
    // Between the memo tools and the options, on the toolbar row, clear of the calendar.
    windowSync->lblSyncState->setGeometry(466, 56, 125 + dx, 12);
    imgAppToDesk->setGeometry(654 + dx, 45, 84, 29);
    pngRight->setGeometry(315, 80, 423 + dx, 381 + dy);
    pnlABC->setGeometry(pngRight->rect());
    ChnCalendar1->setGeometry(2, 2, pnlABC->width() - 4, 255);
    rdtAbc->setGeometry(2, 257, pnlABC->width() - 4, pnlABC->height() - 259);
}

} // namespace tevuna
