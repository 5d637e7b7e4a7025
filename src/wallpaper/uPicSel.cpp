#include "wallpaper/uPicSel.h"

#include "base/Accessible.h"
#include "base/AlmanacText.h"
#include "base/AppError.h"
#include "base/Artwork.h"
#include "base/Fonts.h"
#include "base/ImageLabel.h"
#include "base/LineFile.h"
#include "base/WeekLayout.h"
#include "base/WindowPlace.h"
#include "wallpaper/Picture.h"
#include "wallpaper/PictureStore.h"
#include "wallpaper/uDeskBGSet.h"
#include "wallpaper/uGlobal.h"

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>

// Resources of a static library are registered by hand, outside any namespace.
void initWallpaperArtwork()
{
    Q_INIT_RESOURCE(wallpaper);
}

namespace tevuna {

namespace {

// The window: a little larger than it was, for the thumbnails and the preview.
constexpr QSize kWindowSize(620, 346);
// The preview's box, the shape of a 16:9 monitor; another shape is shown within it.
constexpr QRect kPreviewRect(350, 64, 252, 142);

// What an item shows until its thumbnail is made: a pale frame of the thumbnail's size.
QIcon placeholderIcon()
{
    QPixmap pixmap(kThumbnailSize);
    pixmap.fill(QColor(0xF2, 0xF5, 0xFA));
    QPainter p(&pixmap);
    p.setPen(QColor(0xD8, 0xE3, 0xF3));
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

QString monitorCaption(const MonitorInfo &m)
{
    const QSize px = m.pixelSize();
    return QStringLiteral("%1（%2×%3%4）")
        .arg(m.name)
        .arg(px.width())
        .arg(px.height())
        .arg(m.primary ? QStringLiteral("，主显示器") : QString());
}

} // namespace

TPicSelFrm::TPicSelFrm(QWidget *parent) : QDialog(parent)
{
    initWallpaperArtwork();
    setObjectName(QStringLiteral("PicSelFrm"));
    setWindowTitle(QStringLiteral("背景图片选择"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(kWindowSize);
    m_pool.setMaxThreadCount(2);
    m_placeholder = placeholderIcon();

    imgBG = new ImageLabel(this);
    imgBG->setObjectName(QStringLiteral("imgBG"));
    imgBG->setGeometry(rect());
    imgBG->setPixmap(artwork(QStringLiteral(":/wallpaper/picsel_background.svg"), size()));
    // The background drags the window, by any button.
    connect(imgBG, &ImageLabel::mouseMoved, this, [this] {
        if (!m_drag.move(QGuiApplication::mouseButtons(), QCursor::pos()))
            showClose(img_close_normal);
    });
    connect(imgBG, &ImageLabel::mousePressed, this,
            [this](Qt::MouseButton button) { m_drag.press(this, button, QCursor::pos()); });
    connect(imgBG, &ImageLabel::released, this,
            [this] { m_drag.move(QGuiApplication::mouseButtons(), QCursor::pos()); });

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(5, 1, 200, 57);
    imgLogo->setPixmap(artwork(QStringLiteral(":/wallpaper/picsel_logo.svg"), imgLogo->size()));
    imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);

    const auto makeClose = [this](const char *name, const QColor &square, const QColor &cross) {
        auto *img = new ImageLabel(this);
        img->setObjectName(QString::fromLatin1(name));
        img->setGeometry(kWindowSize.width() - 40, 0, 39, 20);
        img->setPixmap(drawClosePicture(square, cross));
        return img;
    };
    img_close_normal = makeClose("img_close_normal", QColor(216, 227, 243), Qt::darkGray);
    img_close_highlight = makeClose("img_close_highlight", QColor(232, 72, 72), Qt::white);
    img_close_down = makeClose("img_close_down", QColor(180, 40, 40), Qt::white);
    showClose(img_close_normal);
    connect(img_close_normal, &ImageLabel::mouseMoved, this,
            [this] { showClose(img_close_highlight); });
    connect(img_close_highlight, &ImageLabel::mousePressed, this, [this] {
        showClose(img_close_down);
        // Hiding the hover picture ends its mouse grab: the pressed picture takes it over, so
        // the release lands on it and completes the click.
        img_close_down->grabMouse();
    });
    connect(img_close_down, &ImageLabel::released, this, [this] { showClose(img_close_normal); });
    connect(img_close_down, &ImageLabel::clicked, this, &TPicSelFrm::img_close_highlightClick);
    connect(img_close_highlight, &ImageLabel::clicked, this, &TPicSelFrm::img_close_highlightClick);

    LVpic = new QTreeWidget(this);
    LVpic->setObjectName(QStringLiteral("LVpic"));
    LVpic->setGeometry(9, 56, 319, 236);
    LVpic->setFrameShape(QFrame::NoFrame);
    LVpic->setColumnCount(1);
    LVpic->setHeaderLabels({QStringLiteral("默认图片")});
    LVpic->setColumnWidth(0, 300);
    LVpic->setIconSize(kThumbnailSize);
    LVpic->setHeaderHidden(true);
    LVpic->setRootIsDecorated(false);
    LVpic->setSelectionMode(QAbstractItemView::SingleSelection);
    LVpic->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVpic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVpic->setFont(pixelFont(QStringLiteral("宋体"), 12));

    imgPreview = new QLabel(this);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setGeometry(kPreviewRect);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setFont(pixelFont(QStringLiteral("宋体"), 12));
    imgPreview->setAttribute(Qt::WA_TransparentForMouseEvents);

    cmbFit = new QComboBox(this);
    cmbFit->setObjectName(QStringLiteral("cmbFit"));
    cmbFit->setGeometry(350, 214, 100, 22);
    cmbFit->addItem(QStringLiteral("铺满"), int(PictureFit::Cover));
    cmbFit->addItem(QStringLiteral("完整显示"), int(PictureFit::Fit));
    cmbFit->setToolTip(
        QStringLiteral("铺满：图片填满屏幕，多出的部分裁去；完整显示：整张图片都在屏幕上"));
    connect(cmbFit, &QComboBox::currentIndexChanged, this, [this] { requestPreview(); });

    cmbMonitor = new QComboBox(this);
    cmbMonitor->setObjectName(QStringLiteral("cmbMonitor"));
    cmbMonitor->setGeometry(350, 242, 252, 22);
    cmbMonitor->setToolTip(QStringLiteral("卡片显示在哪个显示器上"));
    cmbMonitor->hide();
    connect(cmbMonitor, &QComboBox::currentIndexChanged, this, [this] { requestPreview(); });

    lblTishi = new QLabel(QStringLiteral("注：可添加多个壁纸\n大小1024*768以上\n图像格式：%1")
                              .arg(acceptedFormatsText()),
                          this);
    lblTishi->setObjectName(QStringLiteral("lblTishi"));
    lblTishi->setWordWrap(true);
    lblTishi->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTishi->setFont(pixelFont(QStringLiteral("幼圆"), 15));
    lblTishi->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeHint();

    const auto makeButton = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 306, 73, 21);
        b->setAutoDefault(false);
        return b;
    };
    btnRemove = makeButton("btnRemove", QStringLiteral("移  除"), 12);
    btnAdd = makeButton("btnAdd", QStringLiteral("添  加"), 108);
    btnOk = makeButton("btnOk", QStringLiteral("确  定"), 209);
    connect(btnRemove, &QPushButton::clicked, this, &TPicSelFrm::btnRemoveClick);
    connect(btnAdd, &QPushButton::clicked, this, &TPicSelFrm::btnAddClick);
    connect(btnOk, &QPushButton::clicked, this, &TPicSelFrm::btnOkClick);

    // For a screen reader: what each part is, said without the spacing of the captions.
    btnRemove->setAccessibleName(QStringLiteral("移除"));
    btnAdd->setAccessibleName(QStringLiteral("添加"));
    btnOk->setAccessibleName(QStringLiteral("确定"));
    LVpic->setAccessibleName(QStringLiteral("背景图片"));
    imgPreview->setAccessibleName(QStringLiteral("卡片预览"));
    cmbFit->setAccessibleName(QStringLiteral("图片大小"));
    cmbMonitor->setAccessibleName(QStringLiteral("显示器"));
    actAsButton(img_close_normal, QStringLiteral("关闭"), [this] { img_close_highlightClick(); });

    connect(LVpic, &QTreeWidget::currentItemChanged, this, [this] { requestPreview(); });

    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), pictureNameFilter());
    };
}

TPicSelFrm::~TPicSelFrm()
{
    // The tasks post to this window: none may run once it is gone.
    m_pool.clear();
    m_pool.waitForDone();
}

void TPicSelFrm::setPreviewContent(const QString &memoText, const QDate &date,
                                   const QStringList &yearlyDays, const QStringList &otherEvents)
{
    m_memoLines = {memoText};
    m_date = date;
    m_yearlyDays = yearlyDays;
    m_otherEvents = otherEvents;
    if (isVisible())
        requestPreview();
}

void TPicSelFrm::showClose(ImageLabel *shown)
{
    for (ImageLabel *img : {img_close_normal, img_close_highlight, img_close_down})
        img->setVisible(img == shown);
}

void TPicSelFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Its file dialog opens over it, wherever the desktop put it.
    keepWindowPlaceTrue(this);
    FormShow();
}

void TPicSelFrm::FormShow()
{
    const QString path = picListPath();
    QStringList lines;
    if (QFileInfo::exists(path)) {
        try {
            lines = linefile::read(path);
        } catch (const AppError &) {
            return; // an unreadable list leaves the view as it was
        }
    } else {
        lines = defaultPicListLines();
        try {
            linefile::write(path, lines);
        } catch (const AppError &e) {
            emit errorForUser(e.text());
        }
    }
    fillMonitors();
    if (lines.isEmpty())
        return;
    selectedPicName = lines.first();
    fillView(lines.mid(1));
}

void TPicSelFrm::fillView(const QStringList &lines)
{
    const QSignalBlocker quiet(LVpic);
    LVpic->clear();
    m_thumbnailed.clear();
    for (const QString &line : lines)
        addItem(line);
    const auto current = LVpic->findItems(selectedPicName, Qt::MatchExactly);
    if (!current.isEmpty())
        LVpic->setCurrentItem(current.first());
    requestPreview();
}

QTreeWidgetItem *TPicSelFrm::addItem(const QString &caption)
{
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setIcon(0, m_placeholder);
    LVpic->addTopLevelItem(item);
    requestThumbnail(caption);
    return item;
}

// Each picture's thumbnail is looked for (kept, or made and kept) on a worker; the item shows
// the placeholder until it comes. A thumbnail already shown is made again only when asked by
// a new show, so a picture replaced meanwhile gets its new one.
void TPicSelFrm::requestThumbnail(const QString &caption)
{
    if (m_thumbnailPending.contains(caption))
        return;
    m_thumbnailPending.insert(caption);
    m_pool.start([this, caption] {
        QImage thumbnail = keptThumbnail(caption);
        if (thumbnail.isNull())
            thumbnail = makeThumbnail(caption);
        QMetaObject::invokeMethod(
            this, [this, caption, thumbnail] { showThumbnail(caption, thumbnail); },
            Qt::QueuedConnection);
    });
}

void TPicSelFrm::showThumbnail(const QString &caption, const QImage &thumbnail)
{
    m_thumbnailPending.remove(caption);
    if (thumbnail.isNull())
        return; // an unreadable picture keeps its placeholder
    const QIcon icon(QPixmap::fromImage(thumbnail));
    for (QTreeWidgetItem *item : LVpic->findItems(caption, Qt::MatchExactly))
        item->setIcon(0, icon);
    m_thumbnailed.insert(caption);
    emit thumbnailShown(caption);
}

bool TPicSelFrm::showsThumbnail(const QString &caption) const
{
    const auto items = LVpic->findItems(caption, Qt::MatchExactly);
    return !items.isEmpty() && m_thumbnailed.contains(caption);
}

void TPicSelFrm::fillMonitors()
{
    m_monitors = currentMonitors();
    m_shownLayout = readWallpaperLayout();
    const QSignalBlocker quietFit(cmbFit);
    const QSignalBlocker quietMonitor(cmbMonitor);
    cmbFit->setCurrentIndex(m_shownLayout.fit == PictureFit::Fit ? 1 : 0);
    cmbMonitor->clear();
    for (const MonitorInfo &m : m_monitors)
        cmbMonitor->addItem(monitorCaption(m), m.name);
    cmbMonitor->setCurrentIndex(int(cardMonitorIndex(m_monitors, m_shownLayout)));
    cmbMonitor->setVisible(m_monitors.size() > 1);
    placeHint();
}

void TPicSelFrm::placeHint()
{
    const int top = cmbMonitor->isVisibleTo(this) ? 270 : 242;
    lblTishi->setGeometry(350, top, 252, 330 - top);
}

WallpaperLayout TPicSelFrm::chosenLayout() const
{
    WallpaperLayout layout;
    layout.fit = cmbFit->currentIndex() == 1 ? PictureFit::Fit : PictureFit::Cover;
    // One monitor: whatever was chosen with several stays for when they are back.
    layout.cardMonitor =
        m_monitors.size() > 1 ? cmbMonitor->currentData().toString() : m_shownLayout.cardMonitor;
    return layout;
}

// The picture is decoded at about the monitor's size, the card drawn at its ratio and put on
// as the wallpaper will have it, then scaled to the box, all on a worker.
void TPicSelFrm::requestPreview()
{
    if (m_monitors.isEmpty())
        return;
    QTreeWidgetItem *item = LVpic->currentItem();
    const QString caption = item ? item->text(0) : selectedPicName;
    if (caption.isEmpty())
        return;
    const WallpaperLayout layout = chosenLayout();
    const MonitorInfo monitor = m_monitors.at(cardMonitorIndex(m_monitors, layout));
    const qreal ratio = devicePixelRatioF();
    const QSize box = kPreviewRect.size() * ratio;
    const quint64 serial = ++m_previewSerial;
    m_pool.start(
        [this, serial, caption, layout, monitor, box, ratio, lines = m_memoLines, date = m_date,
         yearly = m_yearlyDays, events = m_otherEvents, monday = readWeekLayout().mondayFirst,
         almanac = almanac::cardLines(m_date)] {
            const QImage picture = readPicture(picturePath(caption), [&](QSize size) {
                return decodeSizeFor(size, {monitor}, layout.fit);
            });
            QImage shown;
            if (!picture.isNull()) {
                const QImage card = drawContentImage(lines, date, yearly, monitor.devicePixelRatio,
                                                     events, monday, almanac);
                shown = composeMonitorPicture(picture, monitor, layout.fit, card)
                            .scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                shown.setDevicePixelRatio(ratio);
            }
            QMetaObject::invokeMethod(
                this,
                [this, serial, shown] {
                    if (serial != m_previewSerial)
                        return;
                    m_preview = shown;
                    if (shown.isNull())
                        imgPreview->setText(QStringLiteral("这张图片无法读取"));
                    else
                        imgPreview->setPixmap(QPixmap::fromImage(shown));
                    emit previewShown();
                },
                Qt::QueuedConnection);
        },
        // ahead of the thumbnails: the preview is what the user looks at
        1);
}

QStringList TPicSelFrm::itemCaptions() const
{
    QStringList captions;
    for (int i = 0; i < LVpic->topLevelItemCount(); ++i)
        captions << LVpic->topLevelItem(i)->text(0);
    return captions;
}

void TPicSelFrm::rewriteList()
{
    linefile::write(picListPath(), QStringList{selectedPicName} + itemCaptions());
}

// The picture goes into the folder as it is (StoredPicture says how a name clash is met) and
// then into the list; a list that cannot be written takes back the copy this add made.
void TPicSelFrm::btnAddClick()
{
    const QString chosen = chooseFile ? chooseFile() : QString();
    if (chosen.isEmpty())
        return;
    const StoredPicture stored = storePicture(chosen);
    switch (stored.outcome) {
    case StoredPicture::Refused:
        emit messageForUser(stored.message);
        return;
    case StoredPicture::Failed:
        emit errorForUser(stored.message);
        return;
    case StoredPicture::Added:
    case StoredPicture::Present:
        break;
    }
    // The same picture added again is picked where it is in the list.
    const auto listed = LVpic->findItems(stored.name, Qt::MatchExactly);
    if (!listed.isEmpty()) {
        LVpic->setCurrentItem(listed.first());
        return;
    }
    QTreeWidgetItem *item = addItem(stored.name);
    try {
        rewriteList();
    } catch (const AppError &e) {
        delete item;
        if (stored.outcome == StoredPicture::Added)
            QFile::remove(picturePath(stored.name));
        emit errorForUser(e.text());
        return;
    }
    LVpic->setCurrentItem(item);
}

void TPicSelFrm::btnRemoveClick()
{
    const QList<QTreeWidgetItem *> selected = LVpic->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    const QString caption = item->text(0);
    if (caption == selectedPicName)
        selectedPicName = QStringLiteral("A1.bmp");
    // The default picture always stays, so the list is never left empty.
    if (caption != QLatin1String("A1.bmp"))
        delete item;
    try {
        rewriteList();
    } catch (const AppError &e) {
        emit errorForUser(e.text());
    }
}

void TPicSelFrm::btnOkClick()
{
    // The layout, like the picture, is taken by 确定 only; the close button leaves both.
    const WallpaperLayout layout = chosenLayout();
    if (layout.fit != m_shownLayout.fit || layout.cardMonitor != m_shownLayout.cardMonitor) {
        try {
            writeWallpaperLayout(layout);
            m_shownLayout = layout;
        } catch (const AppError &e) {
            emit errorForUser(e.text());
            return;
        }
    }
    const QList<QTreeWidgetItem *> selected = LVpic->selectedItems();
    if (!selected.isEmpty() && selected.first()->text(0) != selectedPicName) {
        selectedPicName = selected.first()->text(0);
        try {
            rewriteList();
        } catch (const AppError &e) {
            emit errorForUser(e.text());
            return;
        }
    }
    close();
}

void TPicSelFrm::img_close_highlightClick()
{
    close();
}

} // namespace tevuna
