/*
 * Helpers for text templates and version numbers. FormatText fills in %1 to %10 and then unfolds
 * backslash escapes. VersionText builds the version text in one of three styles. The path helpers
 * add a trailing separator only when it is missing.
 */
#include "util/kvsammlung2divfu.h"

#include "util/numerictext.h"

#include <QCoreApplication>

namespace KVSAMMLUNG2DIVFU {

namespace {
constexpr int PlaceholderCount = 10;
constexpr int DropRevisionFlag = 0x100;
} // namespace

QString ReplacePlaceholders(const QString& templ, const QStringList& args) {
    QString text = templ;
    for (int i = 1; i <= PlaceholderCount; ++i)
        text.replace(QLatin1Char('%') + QString::number(i), args.value(i - 1));
    return text;
}

QString UnfoldEscapes(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool escaped = false;
    for (const QChar ch : text) {
        if (escaped) {
            escaped = false;
            // Escape letters are matched in either case: \t is tab, \n is CR (13), \l is LF (10)
            // and \h is a double quote. Any other character stands for itself, so "\\" gives one
            // backslash, and a lone backslash at the end is dropped.
            switch (ch.toLower().unicode()) {
            case 't':
                result += QChar(9);
                break;
            case 'n':
                result += QChar(13);
                break;
            case 'l':
                result += QChar(10);
                break;
            case 'h':
                result += QChar(34);
                break;
            default:
                result += ch;
                break;
            }
        } else if (ch == QLatin1Char('\\')) {
            escaped = true;
        } else {
            result += ch;
        }
    }
    return result;
}

QString FormatText(const QString& templ, const QStringList& args) {
    // Placeholders are filled in first, so backslashes inside the arguments get unfolded too.
    return UnfoldEscapes(ReplacePlaceholders(templ, args));
}

QString ChooseText(const QString& a, bool condition, const QString& b) {
    return condition ? a : b;
}

QString VersionText(int flags) {
    return VersionText(flags, BOXFEGER_VERSION_MAJOR, BOXFEGER_VERSION_MINOR,
                       BOXFEGER_VERSION_REVISION);
}

QString VersionText(int flags, int major, int minor, int revision) {
    QString suffix;
    if (flags & DropRevisionFlag) {
        // Below revision 100 the revision is dropped entirely; revision 300, for example, gives
        // 300 / 100 + 96 = 99, the letter "c".
        if (revision >= 100)
            suffix = QChar(char16_t(RoundHalfEven(revision / 100.0 + 96)));
    } else {
        suffix = QLatin1Char('.') + QString::number(revision);
    }
    const QString core =
        QString::number(major) + QLatin1Char('.') + QString::number(minor) + suffix;

    // The low byte chooses the style: with major 1, minor 2 and revision 3, 0 gives " (V1.2.3)", 1
    // gives "1.2.3" and 2 gives " [V1.2.3]". The 0x100 flag lies outside that byte.
    switch (flags & 0xFF) {
    case 0:
        return QStringLiteral(" (V") + core + QLatin1Char(')');
    case 1:
        return core;
    case 2:
        return QStringLiteral(" [V") + core + QLatin1Char(']');
    default:
        return {};
    }
}

QString AddBackslash(const QString& path) {
    return ChooseText(path, path.endsWith(QLatin1Char('\\')), path + QLatin1Char('\\'));
}

QString ProgramFolder() {
    const QString folder = QCoreApplication::applicationDirPath();
    return ChooseText(folder, folder.endsWith(QLatin1Char('/')), folder + QLatin1Char('/'));
}

QString HexText(qint32 value, int minWidth) {
    // A negative value shows its unsigned form, so -1 gives "FFFFFFFF". Padding adds leading zeros
    // up to minWidth and never cuts anything off: 255 with width 4 gives "00FF".
    return QString::number(quint32(value), 16).toUpper().rightJustified(minWidth, QLatin1Char('0'));
}

} // namespace KVSAMMLUNG2DIVFU
