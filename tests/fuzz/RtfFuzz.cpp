// Memo documents come from the database and from pasted or imported notes: any bytes must
// load as far as they are readable, as characters only, what was read must write and read back
// the same, and the quick look for content and the text read for search and export must agree
// with what was read.
#include "notes/RtfCodec.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes =
        QByteArray("{\\rtf1") + QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    if (!tevuna::rtf::read(bytes, &doc))
        std::abort();
    // The calendar's look into a memo agrees with the memo itself.
    if (tevuna::rtf::holdsContent(bytes) == doc.toPlainText().trimmed().isEmpty())
        std::abort();
    // Pictures stand in the document as object characters; the text has none.
    const QString text = tevuna::rtf::plainText(bytes);
    if (text != doc.toPlainText().remove(QChar::ObjectReplacementCharacter))
        std::abort();
    // Only characters are read as text: no surrogate half, no non-character, and an object
    // character only for a picture.
    if (tevuna::rtf::memoCharacters(text) != text)
        std::abort();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().charFormat().isImageFormat() &&
                tevuna::rtf::memoCharacters(it.fragment().text()) != it.fragment().text())
                std::abort();
    const QByteArray written = tevuna::rtf::write(doc);
    QTextDocument again;
    if (!tevuna::rtf::read(written, &again) || again.toPlainText() != doc.toPlainText())
        std::abort();
    return 0;
}
