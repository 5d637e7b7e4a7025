// Qt's own texts in Chinese, and Han characters from a Simplified Chinese face in every
// window and popup of the program.
#include "app/Application.h"
#include "support/TestSupport.h"
#include "wallpaper/uInfoFrm.h"
#include "wallpaper/uPicSel.h"
#include "window/uMain.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Checks that Qt's own dialogs show Chinese texts on their buttons and labels, and that every
// window and popup of the started program draws with a Simplified Chinese face. The message box
// and the non-native file and colour dialogs are built bare and their texts read back. The second
// test starts the Application, then collects its three windows and every QMenu beneath them.
// simplifiedChinese judges a font by the family QFontInfo resolves on this system, accepting any
// family containing CJK SC or YaHei.
bool simplifiedChinese(const QFont &font)
{
    // QFontInfo gives the face actually matched, so a requested Chinese family that falls back to
    // another face fails.
    const QString family = QFontInfo(font).family();
    return family.contains(QLatin1String("CJK SC")) || family.contains(QLatin1String("YaHei"));
}

TEST(ChineseUi, QtsOwnButtonsAndDialogsSpeakChinese)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

    QFileDialog files;
    // Qt's own widget dialog builds QLabel children whose texts can be read.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel *label : files.findChildren<QLabel *>())
        texts << label->text();
    // The labels' texts are joined, so any one label may carry the word; a failure lists them all,
    // separated by |.
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("文件"))) << texts.join('|').toStdString();
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    const auto *buttons = colours.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
}

TEST(ChineseUi, EveryWindowAndPopupDrawsHanFromASimplifiedChineseFace)
{
    test::TempHome home;
    Application app;
    ASSERT_TRUE(app.start());
    app.mainForm()->show();
    QList<QWidget *> windows{app.mainForm(), app.picSelFrm(), app.inforFrm()};
    // This loops over a copy because menus are appended to windows inside the loop.
    for (QWidget *w : QList<QWidget *>(windows))
        for (QMenu *menu : w->findChildren<QMenu *>())
            windows << menu;
    // This is only a lower bound, so extra menus never fail it.
    EXPECT_GE(windows.size(), 6) << "the options, memo, month and year menus";
    for (QWidget *w : windows)
        EXPECT_TRUE(simplifiedChinese(w->font()))
            << w->objectName().toStdString() << ' ' << w->metaObject()->className() << ": "
            << QFontInfo(w->font()).family().toStdString();
    // Tooltips use their own application-wide font, apart from any widget's, so it is checked on
    // its own.
    EXPECT_TRUE(simplifiedChinese(QToolTip::font()))
        << QFontInfo(QToolTip::font()).family().toStdString();
    QMessageBox box;
    EXPECT_TRUE(simplifiedChinese(box.font()));
}

} // namespace
