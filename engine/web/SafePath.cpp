/*
 * Checks each segment of a request's relative name and joins the accepted ones onto folder, giving
 * up at the first segment that could lead out of it.
 */
#include "web/SafePath.h"

#include <QRegularExpression>

namespace {

bool onlyDotsAndBlanks(const QString& segment) {
    for (const QChar c : segment)
        if (c != u'.' && c != u' ')
            return false;
    return true;
}

bool isDeviceName(const QString& segment) {
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot is tested, so "con.txt" and "COM1 .log" also count as
    // device names.
    return device.match(segment.section(u'.', 0, 0)).hasMatch();
}

} // namespace

QString PathInsideFolder(const QString& folder, const QString& relative) {
    if (relative.contains(QChar(0)) || relative.contains(u':'))
        return {};
    QString path = folder;
    bool firstSegment = true;
    QString normalised = relative;
    normalised.replace(u'\\', u'/');
    for (const QString& segment : normalised.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u'.')
            continue;
        if (onlyDotsAndBlanks(segment) || isDeviceName(segment))
            return {};
        if (!firstSegment)
            path += u'/';
        path += segment;
        firstSegment = false;
    }
    // A name with no usable segment, such as "/" or ".", yields an empty text rather than the
    // folder itself.
    return firstSegment ? QString() : path;
}
