#pragma once

#include "base/WindowDrag.h"
#include "wallpaper/MonitorComposite.h"

#include <QDate>
#include <QDialog>
#include <QIcon>
#include <QSet>
#include <QThreadPool>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tevuna {

class ImageLabel;

// "背景图片选择": adds, removes and picks the background pictures of Data/BGPicList.ini, each
// beside its thumbnail, with a preview of the card on the chosen picture as the monitor that
// carries it will show it, and how pictures meet the monitors (Data/WallpaperLayout.ini).
// Thumbnails and the preview are made on worker threads: the list shows at once.
class TPicSelFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TPicSelFrm(QWidget *parent = nullptr);
    ~TPicSelFrm() override;

    // What the card of the preview says: the memo, its date and the yearly days of that date,
    // and the lines of another calendar's events that day.
    void setPreviewContent(const QString &memoText, const QDate &date,
                           const QStringList &yearlyDays, const QStringList &otherEvents = {});

    // The working copy of the current picture name; the main window reads it on close.
    QString selectedPicName;
    // Asks for a picture to add; empty when cancelled. Tests replace it.
    std::function<QString()> chooseFile;

    void btnAddClick();
    void btnRemoveClick();
    void btnOkClick();
    void img_close_highlightClick();

    // The captions of the list, in order.
    QStringList itemCaptions() const;
    // Whether the item of that caption shows its thumbnail yet (not the placeholder).
    bool showsThumbnail(const QString &caption) const;
    // The preview as last shown: null while none is.
    QImage previewImage() const { return m_preview; }
    // The layout the window's choices make.
    WallpaperLayout chosenLayout() const;

    ImageLabel *imgBG = nullptr;
    ImageLabel *img_close_normal = nullptr;
    ImageLabel *img_close_highlight = nullptr;
    ImageLabel *img_close_down = nullptr;
    QLabel *imgLogo = nullptr;
    QTreeWidget *LVpic = nullptr;
    QLabel *lblTishi = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnOk = nullptr;
    // The card on the picture, as the monitor that carries it shows it.
    QLabel *imgPreview = nullptr;
    // 铺满 (cover) or 完整显示 (fit); and the monitor of the card, shown with several monitors.
    QComboBox *cmbFit = nullptr;
    QComboBox *cmbMonitor = nullptr;

signals:
    // What the user must read: a refusal, as a plain message, or a failure, as an error
    // report. The window shows nothing itself; its owner passes these on.
    void messageForUser(const QString &text);
    void errorForUser(const QString &text);
    // A thumbnail took its place in the list; a preview was shown.
    void thumbnailShown(const QString &caption);
    void previewShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void fillView(const QStringList &lines);
    void rewriteList();
    void showClose(ImageLabel *shown);
    QTreeWidgetItem *addItem(const QString &caption);
    void requestThumbnail(const QString &caption);
    void showThumbnail(const QString &caption, const QImage &thumbnail);
    void fillMonitors();
    void requestPreview();
    void placeHint();

    WindowDrag m_drag;
    // Decodes off the UI thread; waited for when the window goes, so no task outlives it.
    QThreadPool m_pool;
    QIcon m_placeholder;
    QSet<QString> m_thumbnailed;
    QSet<QString> m_thumbnailPending;
    QList<MonitorInfo> m_monitors;
    WallpaperLayout m_shownLayout;
    QStringList m_memoLines;
    QDate m_date = QDate::currentDate();
    QStringList m_yearlyDays;
    QStringList m_otherEvents;
    // Only the newest preview asked for is shown.
    quint64 m_previewSerial = 0;
    QImage m_preview;
};

} // namespace tevuna
