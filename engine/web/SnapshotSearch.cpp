#include "web/SnapshotSearch.h"

#include "web/FolderNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

const QString DateFormat = QStringLiteral("yyyyMMdd");

// Characters 18 and 19 of a stored name: the day of the month.
std::string_view dayOfMonth(std::string_view name) {
    return name.size() > 17 ? name.substr(17, 2) : std::string_view();
}

// Characters 12 to 26 of a stored name: its stamp.
QString stampOf(const std::string& name) {
    return QString::fromUtf8(name).mid(11, 15);
}

// current moved by days: the latest moves from today and loses its time; a stamp keeps its time.
QString movedByDays(const QString& current, const QString& marker, int days, QDate today) {
    if (current != marker) {
        const QDate date = QDate::fromString(current.left(8), DateFormat);
        if (date.isValid())
            return date.addDays(days).toString(DateFormat) + current.mid(8);
    }
    return today.addDays(days).toString(DateFormat);
}

// The neighbours of a target among the names of one listing: what the walk through the sorted
// names would meet, found in one pass that keeps no list. Names compare byte by byte, which for
// UTF-8 is the order of character codes.
struct Neighbours {
    std::optional<std::string> below;     // the greatest name below the target
    std::optional<std::string> atOrAbove; // the least name not below it
    std::optional<std::string> above;     // the least name above it
    std::optional<std::string> last;      // the greatest name

    void visit(std::string_view name, std::string_view target) {
        if (name < target) {
            if (!below || name > *below)
                below = name;
        } else {
            if (!atOrAbove || name < *atOrAbove)
                atOrAbove = name;
            if (name != target && (!above || name < *above))
                above = name;
        }
        if (!last || name > *last)
            last = name;
    }
};

Neighbours neighboursOf(const QString& folder, const std::string& prefix,
                        const std::string& target) {
    Neighbours found;
    foldernames::VisitNames(folder.toStdString(), prefix,
                            [&](std::string_view name) { found.visit(name, target); });
    return found;
}

// The name the walk stops at, if any.
std::optional<std::string> stopName(const Neighbours& n, SnapStep step, std::string_view target) {
    const bool first = !n.below;
    switch (step) {
    case SnapStep::StepPrevSnap:
        if (!n.atOrAbove)
            return std::nullopt;
        return first ? n.atOrAbove : n.below;
    case SnapStep::StepPrevDay:
        if (!n.atOrAbove)
            return std::nullopt;
        return first || dayOfMonth(*n.atOrAbove) == dayOfMonth(target) ? n.atOrAbove : n.below;
    case SnapStep::StepNextDay:
        if (!n.atOrAbove)
            return std::nullopt;
        return !first && dayOfMonth(*n.below) == dayOfMonth(target) ? n.below : n.atOrAbove;
    case SnapStep::StepNextSnap:
    case SnapStep::StepSearch:
        return n.above;
    case SnapStep::StepLatest:
    case SnapStep::StepKeep:
        break;
    }
    return std::nullopt;
}

// A whole number of ASCII digits only.
std::optional<int> wholeNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The text from index from up to (not including) index to; empty when to is not after from.
QStringView between(const QString& text, qsizetype from, qsizetype to) {
    return to > from ? QStringView(text).mid(from, to - from) : QStringView();
}

} // namespace

QString LatestMarker(bool thumbs) {
    return thumbs ? QStringLiteral("thu") : QStringLiteral("now");
}

QString FindSnapshot(const QString& snapsFolder, int site, SnapStep step, const QString& current,
                     bool thumbs, QDate today) {
    const QString marker = LatestMarker(thumbs);
    QString from = current;
    if (step == SnapStep::StepPrevDay)
        from = movedByDays(current, marker, -1, today);
    else if (step == SnapStep::StepNextDay)
        from = movedByDays(current, marker, 1, today);

    const std::string prefix = "snapshot_" + std::to_string(site);
    const std::string target = prefix + '_' + from.toStdString() + ".jpg";
    const Neighbours found = neighboursOf(snapsFolder, prefix, target);
    if (!found.last)
        return marker;
    if (const auto name = stopName(found, step, target))
        return stampOf(*name);
    if (step == SnapStep::StepPrevSnap && current == marker)
        return stampOf(*found.last);
    return marker;
}

QString ParseSearchDateTime(const QString& current, const QString& typed, QDate today) {
    const QString text = typed.trimmed();
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return SearchError;
    const qsizetype space = text.indexOf(u' ');
    const qsizetype slash = text.indexOf(u'/');
    const qsizetype secondSlash = slash < 0 ? -1 : text.indexOf(u'/', slash + 1);

    const auto hour = wholeNumber(QStringView(text).left(colon));
    std::optional<int> minute, day, month, year;
    if (space < 0) {
        minute = wholeNumber(QStringView(text).mid(colon + 1).left(2));
        const QStringView date(current);
        year = wholeNumber(date.left(4));
        month = wholeNumber(date.mid(4).left(2));
        day = wholeNumber(date.mid(6).left(2));
        if (current.size() < 8 || !year || !month || !day) {
            year = today.year();
            month = today.month();
            day = today.day();
        }
    } else {
        minute = wholeNumber(between(text, colon + 1, space));
        if (slash < 0 || secondSlash < 0)
            return SearchError;
        day = wholeNumber(between(text, space + 1, slash));
        month = wholeNumber(between(text, slash + 1, secondSlash));
        year = wholeNumber(QStringView(text).mid(secondSlash + 1).left(4));
    }
    if (!hour || !minute || !day || !month || !year || *hour > 23 || *minute > 59)
        return SearchError;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return SearchError;
    return date.toString(DateFormat) + u'_' +
           QStringLiteral("%1%2").arg(*hour, 2, 10, QChar(u'0')).arg(*minute, 2, 10, QChar(u'0')) +
           QStringLiteral("00");
}
