#include "base/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QSet>
#include <QStringList>

#if TEVUNA_FONT_ALIASES
#include <qpa/qplatformfontdatabase.h>
#endif
#if TEVUNA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace tevuna {

namespace {

struct Substitution {
    QString name;
    QStringList faces;
    // Whether the name may become another name of its first installed face (see below).
    bool alias;
};

QList<Substitution> substitutions()
{
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("DejaVu Serif")};
    const QStringList sans{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")};
    const QStringList latin{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};
    // "MS Sans Serif" texts are Chinese drawn from the second face: as another name of the
    // first, their Han characters would come from whatever face the font configuration ranks
    // first for it. The Arial faces only ever draw Latin letters, digits and signs.
    return {
        {QStringLiteral("宋体"), serif, true},    {QStringLiteral("SimSun"), serif, true},
        {QStringLiteral("微软雅黑"), sans, true}, {QStringLiteral("Microsoft YaHei"), sans, true},
        {QStringLiteral("幼圆"), sans, true},     {QStringLiteral("黑体"), sans, true},
        {QStringLiteral("SimHei"), sans, true},   {QStringLiteral("MS Sans Serif"), latin, false},
        {QStringLiteral("Arial"), latin, true},   {QStringLiteral("Arial Black"), latin, true},
    };
}

// A face name that is not installed costs a query of the whole font configuration for each
// size and weight it is first drawn in, before its substitutes are even tried: a dozen before
// the main window's first frame. Known as another name of the installed face, it is found at
// once, and it is always the face of the substitution list, not the configuration's choice.
void registerAliases(const QList<Substitution> &table)
{
#if TEVUNA_FONT_ALIASES
    QSet<QString> installed;
    for (const QString &family : QFontDatabase::families())
        installed.insert(family.toCaseFolded());
    for (const Substitution &s : table) {
        if (!s.alias || installed.contains(s.name.toCaseFolded()))
            continue;
        for (const QString &face : s.faces) {
            if (installed.contains(face.toCaseFolded())) {
                QPlatformFontDatabase::registerAliasToFontFamily(face, s.name);
                break;
            }
        }
    }
#else
    Q_UNUSED(table);
#endif
}

} // namespace

void installFontSubstitutions()
{
    const QList<Substitution> table = substitutions();
    for (const Substitution &s : table)
        QFont::insertSubstitutions(s.name, s.faces);

    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        registerAliases(table);
        // The system's default face draws Han characters from whichever CJK face the font
        // configuration ranks first, Japanese ones on many systems.
        QFont font = QApplication::font();
        font.setFamilies({QStringLiteral("Microsoft YaHei")});
        QApplication::setFont(font);
    }
}

void prepareFontConfiguration()
{
#if TEVUNA_FONTCONFIG
    // The configuration is made once per process; Qt's font database later finds it ready.
    FcInit();
#endif
}

QFont pixelFont(const QString &family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace tevuna
