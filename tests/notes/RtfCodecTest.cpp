/*
 * Tests the memo's RTF codec and the memo document layer built on it. Documents are written with
 * rtf::write and read back with rtf::read, comparing their text and each character's visible
 * format. The written bytes must be 7-bit and must not change on a second write. Further tables
 * feed RTF as other editors write it, Unicode escapes with surrogate halves and non-characters,
 * and broken input; picture tests paste through a MemoBox and the clipboard. The memodoc tests
 * check that holdsContent and plainText, which work from stored bytes, agree with a fully decoded
 * QTextDocument.
 */
#include "notes/RtfCodec.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// What a user can see of one character: its format as the memo box shows it.
QString describe(const QTextCharFormat &f)
{
    // Any weight at or above Bold counts as bold. A colour prints '-' when its brush property is
    // unset, so an unset colour and an explicit black differ, and a reader that added default
    // colours would fail the round trip.
    return QStringLiteral("b%1 i%2 u%3 s%4 fg%5 bg%6 pt%7")
        .arg(f.fontWeight() >= QFont::Bold)
        .arg(f.fontItalic())
        .arg(f.fontUnderline())
        .arg(f.fontStrikeOut())
        .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : "-")
        .arg(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name() : "-")
        .arg(f.fontPointSize());
}

// The text with every character's format, paragraph by paragraph.
QStringList contents(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line;
        // Each character is followed by its fragment's format in brackets, so bold 'ab' reads a[b1
        // …]b[b1 …]. formatOf below splits on ']' and depends on this layout.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (const QChar c : it.fragment().text())
                line += QString(c) + QLatin1Char('[') + describe(it.fragment().charFormat()) +
                        QLatin1Char(']');
        out << line;
    }
    return out;
}

struct RoundTrip {
    const char *name;
    // build fills an empty document through a cursor; name becomes the test name.
    std::function<void(QTextCursor &)> build;
};

class RtfRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

TEST_P(RtfRoundTrip, WhatTheUserWroteComesBackExactly)
{
    QTextDocument original;
    QTextCursor cursor(&original);
    GetParam().build(cursor);
    const QByteArray bytes = rtf::write(original);
    // The header declares ANSI code page 936, the GBK page, which readers apply to \' byte
    // escapes.
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg936"));
    // Every byte stays below 0x80, so all non-ASCII text must leave as escapes and never as raw
    // bytes.
    for (const char b : bytes)
        ASSERT_LT(uchar(b), 0x80) << "ANSI RTF is 7-bit";
    QTextDocument back;
    ASSERT_TRUE(rtf::read(bytes, &back));
    EXPECT_EQ(back.toPlainText(), original.toPlainText());
    // The bytes are printed on failure to show which run lost its format.
    EXPECT_EQ(contents(back), contents(original)) << bytes.toStdString();
    // Writing what was read gives the same bytes: nothing drifts from save to save.
    EXPECT_EQ(rtf::write(back), bytes);
}

// Builds a format with only the properties the lambda sets, so describe shows '-' for colours left
// untouched.
QTextCharFormat fmt(std::function<void(QTextCharFormat &)> set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RtfRoundTrip,
    ::testing::Values(
        RoundTrip{"empty", [](QTextCursor &) {}},
        RoundTrip{"chinese",
                  [](QTextCursor &c) { c.insertText(QStringLiteral("明天开会，记得带报告。")); }},
        RoundTrip{"paragraphs_and_empty_lines",
                  [](QTextCursor &c) {
                      c.insertText(QStringLiteral("第一行"));
                      c.insertBlock();
                      // Two blocks in a row leave an empty paragraph, which must come back as a
                      // paragraph of its own.
                      c.insertBlock();
                      // Tab, braces and backslashes are RTF syntax and must be escaped to come
                      // back as text.
                      c.insertText(QStringLiteral("third\tline {with} \\braces\\"));
                      // Ends the document with an empty paragraph, which must also survive.
                      c.insertBlock();
                  }},
        RoundTrip{"outside_gbk",
                  [](QTextCursor &c) { c.insertText(QStringLiteral("𠮷野家 😀 ⅰ € ½ ©")); }},
        RoundTrip{"styles_and_colours",
                  [](QTextCursor &c) {
                      c.insertText(QStringLiteral("普通 "));
                      c.insertText(QStringLiteral("粗体"),
                                   fmt([](auto &f) { f.setFontWeight(QFont::Bold); }));
                      c.insertText(QStringLiteral("斜体"),
                                   fmt([](auto &f) { f.setFontItalic(true); }));
                      c.insertText(QStringLiteral("下划线"),
                                   fmt([](auto &f) { f.setFontUnderline(true); }));
                      c.insertText(QStringLiteral("删除"),
                                   fmt([](auto &f) { f.setFontStrikeOut(true); }));
                      c.insertBlock();
                      c.insertText(QStringLiteral("红字"),
                                   fmt([](auto &f) { f.setForeground(QColor(255, 0, 0)); }));
                      c.insertText(QStringLiteral("大号蓝底"), fmt([](auto &f) {
                                       f.setFontPointSize(18);
                                       f.setBackground(QColor(0, 0, 255));
                                       f.setFontWeight(QFont::Bold);
                                   }));
                      // 7.5 pt checks that half points survive, as RTF's \fs counts size in half
                      // points.
                      c.insertText(QStringLiteral(" small"),
                                   fmt([](auto &f) { f.setFontPointSize(7.5); }));
                  }}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(RtfWriter, WritesChineseAsGbkBytes)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("开会"));
    const QByteArray bytes = rtf::write(doc);
    // These escapes are the two characters' GBK bytes; PlainTextBytesFallBackToGbkText decodes the
    // same bytes as 开会.
    EXPECT_TRUE(bytes.contains("\\'bf\\'aa\\'bb\\'e1")) << bytes.toStdString();
    // \fcharset134 marks the font's charset as the simplified Chinese one, so readers decode its
    // bytes as GBK.
    EXPECT_TRUE(bytes.contains("\\fcharset134")) << bytes.toStdString();
}

QImage testPicture()
{
    // A 3x2 red image with one blue pixel, so a flipped or shifted decode shows as a different
    // image.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    image.setPixel(1, 1, qRgb(0, 0, 255));
    return image;
}

// Encodes an image in the named format into memory; the bytes are empty if Qt cannot write that
// format.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct Shown {
    QImage image;
    QSizeF size;
};

// The pictures of a document as the box shows them: the image and the size it is drawn at.
QList<Shown> pictures(const QTextDocument &doc)
{
    QList<Shown> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The image is looked up in the document's resources by the format's name. The
                // size is the format's width and height, the size it is drawn at, not its pixel
                // count.
                out << Shown{qvariant_cast<QImage>(
                                 doc.resource(QTextDocument::ImageResource, QUrl(f.name()))),
                             QSizeF(f.width(), f.height())};
            }
    return out;
}

TEST(RtfPictures, PastedPicturesAreStoredAsPngAndComeBack)
{
    MemoBox box;
    box.insertAtCaret(QStringLiteral("前"));
    // The picture reaches the box only through the clipboard, so this covers the paste path, not a
    // direct insert.
    QApplication::clipboard()->setImage(testPicture());
    box.paste();
    box.insertAtCaret(QStringLiteral("后"));
    const QByteArray bytes = rtf::write(*box.document());
    EXPECT_TRUE(bytes.contains("{\\pict\\pngblip")) << bytes.left(400).toStdString();
    EXPECT_FALSE(bytes.contains("\\u-4")) << "no object replacement character";

    QTextDocument back;
    ASSERT_TRUE(rtf::read(bytes, &back));
    // Read back, the picture sits between the two words as U+FFFC, the character QTextDocument
    // uses to mark an image.
    EXPECT_EQ(back.toPlainText(), QStringLiteral("前\uFFFC后"));
    const QList<Shown> shown = pictures(back);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].image.convertToFormat(QImage::Format_RGB32), testPicture());
    EXPECT_EQ(shown[0].size, QSizeF(3, 2));
    // A second write gives the same bytes, so the PNG is re-encoded identically.
    EXPECT_EQ(rtf::write(back), bytes);
}

// Pasted web or office content refers to its pictures: those that can be had are stored.
TEST(RtfPictures, PicturesOfPastedHtmlAreStored)
{
    test::TempHome home;
    const QString file = home.path(QStringLiteral("pic.png"));
    testPicture().save(file);
    MemoBox box;
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    auto *mime = new QMimeData;
    // Three pictures: a data URL, a local file and an unreachable http URL. The expected text has
    // two U+FFFC marks, so the http picture is dropped.
    mime->setHtml(QStringLiteral("<p>a<img src=\"data:image/png;base64,%1\">b<img src=\"%2\">"
                                 "c<img src=\"http://example.invalid/x.png\">d</p>")
                      .arg(QString::fromLatin1(encoded(testPicture(), "PNG").toBase64()),
                           QUrl::fromLocalFile(file).toString()));
    QApplication::clipboard()->setMimeData(mime);
    box.paste();
    const QByteArray bytes = rtf::write(*box.document());
    // The file is deleted before reading back, so a picture that comes back must come from the
    // stored bytes.
    QFile::remove(file);
    QTextDocument back;
    ASSERT_TRUE(rtf::read(bytes, &back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("a\uFFFCb\uFFFCcd"));
    for (const Shown &shown : pictures(back))
        EXPECT_EQ(shown.image.convertToFormat(QImage::Format_RGB32), testPicture());
}

// As Word writes pictures: a PNG for RTF readers in \shppict, a metafile for old ones beside
// it, picture properties inside; and a JPEG as raw \bin bytes.
TEST(RtfPictures, WordShapedPicturesAreRead)
{
    const QByteArray jpeg = encoded(testPicture().scaled(30, 20), "JPEG");
    // Trace: the \shppict PNG is read. picwgoal180 at picscalex50 is 90 twips and pichgoal60 is 60
    // twips, which at 15 twips to a pixel (96 dpi) is 6x4. The \nonshppict metafile is skipped,
    // and the \bin JPEG is read by its byte count. The EMF gives nothing, so x, y and z hold only
    // two marks.
    const QByteArray bytes =
        "{\\rtf1\\ansi x{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv "
        "Picture 1}}}\\picscalex50\\picscaley100\\picw3\\pich2\\picwgoal180\\pichgoal60"
        "\\pngblip\r\n" +
        encoded(testPicture(), "PNG").toHex() +
        "}}{\\nonshppict{\\pict\\wmetafile8 0100}}y{\\pict\\jpegblip\\bin" +
        QByteArray::number(jpeg.size()) + ' ' + jpeg + "}z{\\pict\\emfblip 0102}}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(bytes, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("x\uFFFCy\uFFFCz"));
    const QList<Shown> shown = pictures(doc);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].image.convertToFormat(QImage::Format_RGB32), testPicture());
    EXPECT_EQ(shown[0].size, QSizeF(6, 4)); // 180 twips at half scale, 60 twips
    EXPECT_EQ(shown[1].image.size(), QSize(30, 20));
}

QByteArray sample(const char *name)
{
    // The sample directory comes from TEVUNA_RTF_SAMPLES at build time. A missing file gives empty
    // bytes, which the content checks then fail on.
    QFile file(QStringLiteral(TEVUNA_RTF_SAMPLES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The LibreOffice memo as the box must show it: each paragraph, with the formats that matter.
void expectLibreOfficeMemo(const QTextDocument &doc, const char *source)
{
    SCOPED_TRACE(source);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("周会记录\n明天开会，记得带报告。红色提醒 and "
                                                "English €.\n日期\t事项\n5日\t交稿\n图片：\uFFFC\n"
                                                "最后一行"));
    const QStringList lines = contents(doc);
    ASSERT_EQ(lines.size(), 6);
    const auto formatOf = [&](int line, const QString &text) {
        // Finds the text's index in that paragraph and takes the matching ']'-separated piece of
        // the contents line, which holds that character and its format. Text not found gives an
        // empty string, which fails the check.
        const int at = int(doc.toPlainText().section(QLatin1Char('\n'), line, line).indexOf(text));
        return at < 0 ? QString() : lines[line].section(QLatin1Char(']'), at, at);
    };
    EXPECT_TRUE(formatOf(0, QStringLiteral("周")).contains(QLatin1String("b1")))
        << lines[0].toStdString();
    EXPECT_TRUE(formatOf(1, QStringLiteral("记")).contains(QLatin1String("b1")))
        << lines[1].toStdString();
    EXPECT_TRUE(formatOf(1, QStringLiteral("明")).contains(QLatin1String("b0")))
        << lines[1].toStdString();
    EXPECT_TRUE(formatOf(1, QStringLiteral("红")).contains(QLatin1String("fg#ff0000")))
        << lines[1].toStdString();
    const QList<Shown> shown = pictures(doc);
    ASSERT_EQ(shown.size(), 1);
    // The picture keeps its 8x6 pixels and a blue pixel at (2, 1), and is drawn at 8x6.
    EXPECT_EQ(shown[0].image.size(), QSize(8, 6));
    EXPECT_EQ(shown[0].image.pixel(2, 1), qRgb(0, 0, 255));
    EXPECT_EQ(shown[0].size, QSizeF(8, 6));
}

// A memo written by LibreOffice Writer keeps its text, bold, colour, table text and picture;
// what we store for it, LibreOffice reads back the same.
TEST(RtfLibreOffice, MemosCrossBothWays)
{
    QTextDocument fromLibreOffice;
    ASSERT_TRUE(rtf::read(sample("libreoffice_memo.rtf"), &fromLibreOffice));
    expectLibreOfficeMemo(fromLibreOffice, "libreoffice_memo.rtf");

    const QByteArray written = rtf::write(fromLibreOffice);
    // With TEVUNA_WRITE_SAMPLES set, today's output replaces the stored sample before the
    // comparison, so the comparison then holds by construction.
    if (qEnvironmentVariableIsSet("TEVUNA_WRITE_SAMPLES")) {
        QFile out(QStringLiteral(TEVUNA_RTF_SAMPLES "/tevuna_written.rtf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
    }
    // The sample LibreOffice read is what we write today (make_samples.sh renews both).
    EXPECT_EQ(written, sample("tevuna_written.rtf"));

    QTextDocument back;
    // A second sample must show the same memo, checking the way back from LibreOffice.
    ASSERT_TRUE(rtf::read(sample("libreoffice_roundtrip.rtf"), &back));
    expectLibreOfficeMemo(back, "libreoffice_roundtrip.rtf");
}

struct EditorDocument {
    const char *name;
    QByteArray bytes;
    // text is the expected plain text, in UTF-8.
    const char *text;
};

class RtfFromEditors : public ::testing::TestWithParam<EditorDocument>
{};

TEST_P(RtfFromEditors, LoadAsTheirText)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(GetParam().bytes, &doc));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(GetParam().text));
    // plainText and holdsContent work from the bytes alone and must agree with the full read.
    // Under a Western code page, each font's charset still picks how its \' bytes decode.
    EXPECT_EQ(rtf::plainText(GetParam().bytes), QString::fromUtf8(GetParam().text));
    EXPECT_TRUE(rtf::holdsContent(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RtfFromEditors,
    ::testing::Values(
        EditorDocument{"wordpad",
                       "{\\rtf1\\ansi\\ansicpg936\\deff0\\nouicompat\\deflang1033\\deflangfe2052"
                       "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
                       "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                       "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                       "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang2052 \\'bf\\'aa\\'bb\\'e1 "
                       "\\cf1\\b 9:00\\cf0\\b0\\par\r\nline two\\par\r\n}\r\n",
                       "开会 9:00\nline two"},
        EditorDocument{
            "unicode_with_fallbacks",
            "{\\rtf1\\ansi\\uc1 a\\u21513?b\\uc2\\u-10179\\'3f\\'3f\\u-8649??c\\uc0\\u8364 d}",
            "a吉b😷c€d"},
        EditorDocument{"pictures_objects_and_unknown_destinations",
                       "{\\rtf1\\ansi x{\\pict\\pngblip 89504e470d0a1a0a}y{\\*\\unknown hidden}"
                       "{\\object{\\*\\objdata 0102}{\\result shown}}z"
                       "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}{\\info{\\title t}}}",
                       "xyshownzlink"},
        EditorDocument{"escapes_and_raw_gbk",
                       "{\\rtf1\\ansi \\{\\}\\\\\\tab x\\line y\\~z \xbf\xaa}", "{}\\\tx\ny z 开"},
        EditorDocument{"western_code_page",
                       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 "
                       "caf\\'e9}",
                       "café"},
        // WordPad on a Western Windows: Chinese in a charset 134 font under code page 1252.
        EditorDocument{
            "font_charsets_under_a_western_code_page",
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
            "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f2\\fcharset136 PMingLiU;}"
            "{\\f3\\fcharset128 MS Gothic;}{\\f4\\fcharset129 Gulim;}}"
            "\\f0 caf\\'e9 \\f1\\'c4\\'e3\\'ba\\'c3\\f2\\'a7\\'41\\f3\\'93\\'fa\\'96\\'7b"
            "\\f4\\'c7\\'d1\\f0 !\\par}",
            "café 你好你日本한!"},
        // Raw \binN data may hold any byte, braces and backslashes included.
        EditorDocument{
            "binary_data",
            QByteArray("{\\rtf1\\ansi a{\\pict\\wmetafile8\\bin6 }{\\x\\}}b{\\*\\blob\\bin3 ") +
                QByteArray("\0}{", 3) + "}c}",
            "abc"},
        EditorDocument{
            "table_cells_and_rows",
            "{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\cellx3000 \\pard\\intbl date\\cell "
            "\\pard\\intbl\\cell \\pard\\intbl todo\\cell \\row "
            "\\trowd\\cellx1000 \\pard\\intbl 5th\\cell \\row \\pard after\\par}",
            "date\t\ttodo\n5th\nafter"},
        EditorDocument{"hidden_text", "{\\rtf1\\ansi a{\\v secret}b\\v hidden\\v0 c\\v d\\plain e}",
                       "abce"}),
    [](const auto &p) { return std::string(p.param.name); });

// \uN is a signed 16-bit unit: a character beyond 16 bits comes as a surrogate pair. A half
// without its other half is a lost character (U+FFFD); what is no character at all, and the
// mark a document keeps for its pictures, is no text of a memo.
struct UnicodeUnits {
    const char *name;
    QByteArray bytes;
    // UTF-16, so the expected text can hold surrogate pairs and U+FFFD exactly.
    const char16_t *text;
};

// Worked units: -10179 + 65536 = 55357 (0xD83D) and -8704 + 65536 = 56832 (0xDE00), which pair as
// U+1F600, so the negative and positive spellings give the same character. -4 is U+FFFC. -2, -1,
// -560 and -529 are U+FFFE, U+FFFF, U+FDD0 and U+FDEF. -10177 and -8194 pair as U+1FFFE. All of
// these are dropped.
class RtfUnicodeUnits : public ::testing::TestWithParam<UnicodeUnits>
{};

TEST_P(RtfUnicodeUnits, ReadAsCharactersOnly)
{
    const QByteArray &bytes = GetParam().bytes;
    const QString text = QString::fromUtf16(GetParam().text);
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(bytes, &doc));
    EXPECT_EQ(doc.toPlainText(), text);
    EXPECT_EQ(rtf::plainText(bytes), text);
    // For RTF bytes, memodoc::plainText gives the same text as rtf::plainText.
    EXPECT_EQ(memodoc::plainText(bytes), text);
    // holdsContent is true exactly when the text has a non-blank character.
    EXPECT_EQ(rtf::holdsContent(bytes), !text.trimmed().isEmpty());
    QTextDocument back;
    // Writing what was read and reading it again gives the same text, U+FFFD included.
    ASSERT_TRUE(rtf::read(rtf::write(doc), &back));
    EXPECT_EQ(back.toPlainText(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, RtfUnicodeUnits,
    ::testing::Values(
        UnicodeUnits{"pair_of_negative_units", "{\\rtf1\\ansi\\uc1 a\\u-10179?\\u-8704?b}",
                     u"a\U0001F600b"},
        UnicodeUnits{"pair_of_positive_units", "{\\rtf1\\ansi\\uc1 a\\u55357?\\u56832?b}",
                     u"a\U0001F600b"},
        UnicodeUnits{"pair_with_byte_fallbacks",
                     "{\\rtf1\\ansi\\uc2 a\\u-10179\\'a1\\'a1\\u-8704\\'a1\\'a1b}",
                     u"a\U0001F600b"},
        UnicodeUnits{"object_mark", "{\\rtf1\\ansi a\\u-4?b\\u65532?c}", u"abc"},
        UnicodeUnits{"object_mark_alone", "{\\rtf1\\ansi \\u-4?\\par}", u""},
        UnicodeUnits{"non_characters",
                     "{\\rtf1\\ansi a\\u-2?\\u-1?\\u-560?\\u-529?b\\u-10177?\\u-8194?c}", u"abc"},
        UnicodeUnits{"high_half_before_text", "{\\rtf1\\ansi a\\u-10179?b}", u"a\uFFFDb"},
        UnicodeUnits{"low_half_alone", "{\\rtf1\\ansi a\\u-8704?b}", u"a\uFFFDb"},
        UnicodeUnits{"high_half_at_the_end", "{\\rtf1\\ansi a\\u-10179?}", u"a\uFFFD"},
        UnicodeUnits{"two_high_halves_then_a_low_one",
                     "{\\rtf1\\ansi \\u-10179?\\u-10179?\\u-8704?}", u"\uFFFD\U0001F600"},
        UnicodeUnits{"halves_in_two_groups", "{\\rtf1\\ansi a{\\b\\u-10179?}\\u-8704?b}",
                     u"a\uFFFD\uFFFDb"},
        UnicodeUnits{"high_half_before_a_paragraph", "{\\rtf1\\ansi a\\u-10179?\\par b}",
                     u"a\uFFFD\nb"},
        UnicodeUnits{"high_half_before_gbk_bytes", "{\\rtf1\\ansi\\uc0 \\u-10179\\'bf\\'aa}",
                     u"\uFFFD开"},
        UnicodeUnits{"paragraph_separator", "{\\rtf1\\ansi a\\u8233?b}", u"a\nb"}),
    [](const auto &p) { return std::string(p.param.name); });

struct Broken {
    const char *name;
    QByteArray bytes;
};

// Inputs are cut off, unbalanced, nested 200000 deep, or carry parameters beyond any integer.
// Others hold raw garbage bytes, an empty colour table that \cf5 still refers to, or a control
// word of 100000 letters.
class RtfBroken : public ::testing::TestWithParam<Broken>
{};

TEST_P(RtfBroken, LoadsWhatIsReadableWithoutCrashing)
{
    QTextDocument doc;
    // read must still succeed and keep the text before the damage, here the leading ok.
    EXPECT_TRUE(rtf::read(GetParam().bytes, &doc));
    EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("ok")))
        << doc.toPlainText().left(40).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RtfBroken,
    ::testing::Values(
        Broken{"truncated", "{\\rtf1\\ansi ok\\'b"},
        Broken{"truncated_word", "{\\rtf1 ok\\par\\fs"}, Broken{"unbalanced", "{\\rtf1 ok}}}}{{{"},
        Broken{"deep_nesting", "{\\rtf1 ok" + QByteArray(200000, '{') + "x"},
        Broken{"huge_parameters", "{\\rtf1 ok\\fs99999999999999999\\cf-99999999999 \\u99999999999?"
                                  "\\uc999999999 z}"},
        Broken{"binary_garbage", "{\\rtf1 ok" + QByteArray(5000, '\xff') + QByteArray(100, '\0')},
        Broken{"colour_table_without_entries", "{\\rtf1{\\colortbl}\\cf5 ok}"},
        Broken{"long_control_word", "{\\rtf1 ok\\" + QByteArray(100000, 'a') + "}"}),
    [](const auto &p) { return std::string(p.param.name); });

// The calendar marks a day by whether its memo holds anything, without building the memo.
TEST(MemoDocument, HoldsContentAgreesWithTheDecodedMemo)
{
    QTextDocument picture;
    // A document holding only an image. Its text is just U+FFFC, which trimmed() keeps, so it
    // counts as content.
    QTextCursor(&picture).insertImage(QImage(4, 4, QImage::Format_RGB32));
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty bytes", QByteArray()},
        {"an emptied memo", memodoc::encode(QTextDocument())},
        {"blank lines", memodoc::encode(QTextDocument(QStringLiteral(" \n\t\n")))},
        {"a word", memodoc::encode(QTextDocument(QStringLiteral("\n 买菜")))},
        {"a picture alone", memodoc::encode(picture)},
        {"hidden text and tables of empty cells",
         "{\\rtf1\\ansi{\\v secret}\\trowd\\cellx1000 \\pard\\intbl\\cell\\row\\par}"},
        {"fonts and styles only",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}\\par\\par}"},
        {"control characters only", "{\\rtf1\\ansi \\'01\\u2?\\tab}"},
        {"a broken picture", "{\\rtf1\\ansi {\\pict\\pngblip 89504e47}}"},
        {"plain text", "\xbf\xaa\xbb\xe1"},
        {"plain blanks", " \r\n "},
        {"LibreOffice", sample("libreoffice_memo.rtf")},
    };
    for (const auto &[name, bytes] : cases) {
        QTextDocument doc;
        ASSERT_TRUE(memodoc::decode(bytes, &doc));
        // Only whether the memo has content is compared, not what the content is.
        EXPECT_EQ(memodoc::holdsContent(bytes), !doc.toPlainText().trimmed().isEmpty()) << name;
    }
    // Apart from agreeing with the decoded memo, a picture-only memo holds content and an emptied
    // one does not.
    EXPECT_TRUE(memodoc::holdsContent(memodoc::encode(picture)));
    EXPECT_FALSE(memodoc::holdsContent(memodoc::encode(QTextDocument())));
}

// Search, export and the wallpaper card read a memo's text without building the memo.
TEST(MemoDocument, PlainTextIsTheDecodedMemosText)
{
    QTextDocument picture;
    QTextCursor cursor(&picture);
    cursor.insertText(QStringLiteral("前"));
    cursor.insertImage(QImage(4, 4, QImage::Format_RGB32));
    cursor.insertText(QStringLiteral("后"));
    QTextDocument formatted;
    // Bold, italic, an empty paragraph and a tab give plainText formats to ignore and layout to
    // keep.
    formatted.setHtml(
        QStringLiteral("<p><b>加粗</b> and <i>Italic</i></p><p></p><p>第三段\t末</p>"));
    std::vector<std::pair<std::string, QByteArray>> cases = {
        {"empty bytes", QByteArray()},
        {"a picture between words", memodoc::encode(picture)},
        {"formats and an empty paragraph", memodoc::encode(formatted)},
        {"emoji and a no-break space",
         memodoc::encode(QTextDocument(QStringLiteral("a\u00a0b 😀")))},
        {"line breaks, cells and escapes",
         "{\\rtf1\\ansi a\\line b\\par\\trowd\\cellx1\\pard\\intbl x\\cell y\\cell\\row "
         "\\{\\}\\\\\\~\\_\\par\\par}"},
        {"hidden text", "{\\rtf1\\ansi seen{\\v unseen}\\par}"},
        {"plain GBK text", "\xbf\xaa\xbb\xe1\r\nplain"},
    };
    // The LibreOffice samples and our own written sample are checked as well.
    for (const char *file :
         {"libreoffice_memo.rtf", "libreoffice_roundtrip.rtf", "tevuna_written.rtf"})
        cases.emplace_back(file, sample(file));
    for (const auto &[name, bytes] : cases) {
        QTextDocument doc;
        ASSERT_TRUE(memodoc::decode(bytes, &doc));
        // Decoded text keeps U+FFFC for pictures, while plainText leaves them out.
        EXPECT_EQ(memodoc::plainText(bytes),
                  doc.toPlainText().remove(QChar::ObjectReplacementCharacter))
            << name;
        // The window's card reads the memo being shown: the same text.
        EXPECT_EQ(memodoc::plainText(doc), memodoc::plainText(bytes)) << name;
    }
}

TEST(MemoDocument, PlainTextBytesFallBackToGbkText)
{
    QTextDocument doc;
    // Bytes that are not RTF are decoded as GBK-family text, and CRLF becomes one paragraph break.
    ASSERT_TRUE(memodoc::decode("\xbf\xaa\xbb\xe1\r\nplain", &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("开会\nplain"));
    // Empty bytes give an empty document, not a failure.
    ASSERT_TRUE(memodoc::decode(QByteArray(), &doc));
    EXPECT_TRUE(doc.isEmpty());
    // GB18030's four-byte sequences name any character, U+FFFC and U+FFFF too: such an old memo
    // is loaded as it was stored, but only text is read from it.
    const QByteArray odd("a\x84\x31\xa4\x36"
                         "b\x84\x31\xa4\x39"
                         "c");
    ASSERT_TRUE(memodoc::decode(odd, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\uFFFCb\uFFFFc"));
    // plainText, from the bytes and from the decoded document alike, drops U+FFFC and U+FFFF.
    EXPECT_EQ(memodoc::plainText(odd), QStringLiteral("abc"));
    EXPECT_EQ(memodoc::plainText(doc), QStringLiteral("abc"));
    doc.setPlainText(QStringLiteral("周六"));
    QTextDocument back;
    // encode writes RTF, so decode reads it as RTF rather than as plain GBK text.
    ASSERT_TRUE(memodoc::decode(memodoc::encode(doc), &back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("周六"));
}

} // namespace
