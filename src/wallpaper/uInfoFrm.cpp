/*
 * A frameless modal dialog that asks whether to change the wallpaper, and leaves its answer in the
 * shared wallpaperGlobals rather than in exec's return value. Ask centres it on its parent, resets
 * the answer to 0 and runs it. 确定 sets the answer to 1, and when the checkbox is ticked it also
 * turns askFlag off and writes the setting. Cancel and the X set the answer to 0. Having no frame,
 * it paints its own outline and is dragged by its background through m_drag.
 */
#include "wallpaper/uInfoFrm.h"

#include "base/AppError.h"
#include "base/Artwork.h"
#include "base/Fonts.h"
#include "wallpaper/uGlobal.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

// Declared at global scope, outside tevuna; the constructor calls it before loading the question
// artwork.
void initWallpaperArtwork();

namespace tevuna {

namespace {

const QColor kOutline(216, 227, 243);

} // namespace

TInforFrm::TInforFrm(QWidget *parent) : QDialog(parent)
{
    initWallpaperArtwork();
    setObjectName(QStringLiteral("InforFrm"));
    // The desktop's window list and task bar show it.
    setWindowTitle(QStringLiteral("更换桌面壁纸 - Tevuna桌面日历"));
    // Without a frame there is no title bar, hence the X button, the painted outline and the drag
    // handling below.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // The child geometries below are absolute pixels within this fixed 344 x 156 area.
    setFixedSize(344, 156);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    imgques = new QLabel(this);
    imgques->setObjectName(QStringLiteral("imgques"));
    imgques->setGeometry(32, 24, 45, 46);
    imgques->setPixmap(artwork(QStringLiteral(":/wallpaper/question.svg"), imgques->size()));

    lblInfo = new QLabel(QStringLiteral("您确定要更换壁纸？"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(pixelFont(QStringLiteral("宋体"), 14, true));
    lblInfo->move(112, 40);
    lblInfo->adjustSize();

    chkSetBgInfo = new QCheckBox(QStringLiteral("下次不再提示"), this);
    chkSetBgInfo->setObjectName(QStringLiteral("chkSetBgInfo"));
    chkSetBgInfo->setGeometry(120, 88, 97, 17);
    chkSetBgInfo->setFont(pixelFont(QStringLiteral("宋体"), 12, false));

    btnok = new QPushButton(QStringLiteral("确  定"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnok->setGeometry(176, 120, 73, 21);
    btncancel = new QPushButton(QStringLiteral("取  消"), this);
    btncancel->setObjectName(QStringLiteral("btncancel"));
    btncancel->setGeometry(256, 120, 73, 21);
    btnClose = new QPushButton(QStringLiteral("X"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(321, 1, 20, 18);
    btnClose->setFont(pixelFont(QStringLiteral("Arial"), 12, true));
    btnClose->setFlat(true);
    // No button becomes the default by taking focus, so Enter always presses 确定, which is made the
    // default below.
    for (QPushButton *b : {btnok, btncancel, btnClose})
        b->setAutoDefault(false);
    // For a screen reader: the captions without their spacing, the X as what it does.
    btnok->setAccessibleName(QStringLiteral("确定"));
    btncancel->setAccessibleName(QStringLiteral("取消"));
    btnClose->setAccessibleName(QStringLiteral("关闭"));
    btnok->setDefault(true);

    setTabOrder(btnok, btncancel);
    setTabOrder(btncancel, btnClose);
    setTabOrder(btnClose, chkSetBgInfo);

    connect(btnok, &QPushButton::clicked, this, &TInforFrm::btnokClick);
    connect(btncancel, &QPushButton::clicked, this, &TInforFrm::btncancelClick);
    connect(btnClose, &QPushButton::clicked, this, &TInforFrm::btnCloseClick);
}

void TInforFrm::Ask()
{
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    // Only 确定 says yes: Esc, the window's close and an earlier answer all mean no.
    wallpaperGlobals().answer = 0;
    // Focus starts on 确定, so Enter or Space confirms.
    btnok->setFocus();
    // Blocks until one of the handlers closes the dialog; the caller then reads
    // wallpaperGlobals().answer.
    exec();
}

void TInforFrm::btnokClick()
{
    WallpaperGlobals &g = wallpaperGlobals();
    if (chkSetBgInfo->isChecked()) {
        g.askFlag = false;
        g.answer = 1;
        try {
            // If this throws, askFlag is already false and answer is 1 while the dialog stays
            // open; a later cancel or X resets the answer to 0, but askFlag stays off.
            WriteSetting(false);
        } catch (const AppError &e) {
            // The window stays open; this run asks no more all the same.
            emit errorForUser(e.text());
            return;
        }
    } else {
        g.answer = 1;
    }
    close();
}

void TInforFrm::btncancelClick()
{
    wallpaperGlobals().answer = 0;
    close();
}

void TInforFrm::btnCloseClick()
{
    wallpaperGlobals().answer = 0;
    close();
}

void TInforFrm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The outline's rect is one pixel smaller, so the 1-pixel pen lands on the last row and
    // column: 344 wide gives x from 0 to 343.
    p.fillRect(rect(), Qt::white);
    p.setPen(kOutline);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TInforFrm::mousePressEvent(QMouseEvent *event)
{
    // The window has no title bar: its background drags it, by any button.
    m_drag.press(this, event->button(), event->globalPosition().toPoint());
    event->accept();
}

void TInforFrm::mouseMoveEvent(QMouseEvent *event)
{
    // buttons() gives the set currently held, unlike button() in press and release, which gives
    // the one that changed.
    m_drag.move(event->buttons(), event->globalPosition().toPoint());
    event->accept();
}

void TInforFrm::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event->button());
    event->accept();
}

} // namespace tevuna
