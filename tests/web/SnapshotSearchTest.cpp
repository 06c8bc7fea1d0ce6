/*
 * Checks FindSnapshot, which picks the stamp to show for a step from a folder of
 * snapshot_<site>_<yyyyMMdd_hhmmss>.jpg files. When no stored snapshot fits, it returns the latest
 * marker: "now", or "thu" with thumbnails. Also checks ParseSearchDateTime, which turns a typed
 * "h:m" or "h:m d/m/yyyy" into a stamp or into "error". A table of cases pins down the single
 * rules, and a reference walk written straight from the rule is compared with FindSnapshot over
 * random folders. Every call gets the same fixed Today, so day steps from the marker and time-only
 * searches never depend on the real date.
 */
#include "web/SnapshotSearch.h"
#include "TempFolder.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QDate Today(2024, 5, 10);

struct SearchCase {
    const char* name;
    QStringList stamps; // stored snapshots of site 1
    SnapStep step;
    // The stamp currently shown, or the latest marker.
    QString current;
    // Selects the marker: "thu" instead of "now".
    bool thumbs;
    QString expected;
};

// Lets gtest name a failing parameter by its case name instead of printing its raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

// Three snapshots five minutes apart, all on Today.
const QStringList Three = {"20240510_100000", "20240510_100500", "20240510_101000"};
// Two snapshots on one day and one at noon the next day, used by the day steps.
const QStringList Days = {"20240501_090000", "20240501_180000", "20240502_120000"};

// A day step moves the current stamp by one day and keeps its time. From the marker, it aims at
// the very start of yesterday or tomorrow.
const SearchCase Cases[] = {
    {"NoSnapshotsGiveTheLatest", {}, SnapStep::StepPrevSnap, "now", false, "now"},
    {"NoSnapshotsGiveTheLatestThumb", {}, SnapStep::StepNextDay, "thu", true, "thu"},
    {"PrevFromTheLatestIsTheNewest", Three, SnapStep::StepPrevSnap, "now", false,
     "20240510_101000"},
    {"PrevFromTheLatestThumbIsTheNewest", Three, SnapStep::StepPrevSnap, "thu", true,
     "20240510_101000"},
    {"PrevStepsBack", Three, SnapStep::StepPrevSnap, "20240510_101000", false, "20240510_100500"},
    {"PrevOnTheOldestStaysOnIt", Three, SnapStep::StepPrevSnap, "20240510_100000", false,
     "20240510_100000"},
    {"PrevBeforeAllStaysOnTheOldest", Three, SnapStep::StepPrevSnap, "20240509_000000", false,
     "20240510_100000"},
    {"PrevAfterAllGivesTheLatest", Three, SnapStep::StepPrevSnap, "20240511_000000", false, "now"},
    {"NextStepsOn", Three, SnapStep::StepNextSnap, "20240510_100500", false, "20240510_101000"},
    {"NextFromTheNewestIsTheLatest", Three, SnapStep::StepNextSnap, "20240510_101000", false,
     "now"},
    {"NextFromTheLatestStaysThere", Three, SnapStep::StepNextSnap, "now", false, "now"},
    {"SearchPassesOverTheExactSecond", Three, SnapStep::StepSearch, "20240510_100500", false,
     "20240510_101000"},
    {"SearchBetweenSnapshots", Three, SnapStep::StepSearch, "20240510_100100", false,
     "20240510_100500"},
    {"SearchAfterAllIsTheLatest", Three, SnapStep::StepSearch, "20240510_101100", false, "now"},
    {"PrevDayFirstAtOrAfterThatTime", Days, SnapStep::StepPrevDay, "20240502_120000", false,
     "20240501_180000"},
    {"NextDayAtOrAfterWhenNoneBeforeThatDay", Days, SnapStep::StepNextDay, "20240501_090000", false,
     "20240502_120000"},
    {"NextDayWithNothingLaterIsTheLatest", Days, SnapStep::StepNextDay, "20240501_180000", false,
     "now"},
    {"NextDayLastOfThatDayBeforeTheTime",
     {"20240501_090000", "20240502_080000", "20240502_120000"},
     SnapStep::StepNextDay,
     "20240501_090000",
     false,
     "20240502_080000"},
    {"PrevDayLastBeforeWhenThatDayHasNone",
     {"20240501_090000", "20240503_100000"},
     SnapStep::StepPrevDay,
     "20240503_100000",
     false,
     "20240501_090000"},
    {"PrevDayOnlyLaterSnapshotsGiveTheFirst",
     {"20240502_120000"},
     SnapStep::StepPrevDay,
     "20240503_110000",
     false,
     "20240502_120000"},
    {"PrevDayFromTheLatestAimsAtTheStartOfYesterday",
     {"20240508_170000", "20240509_120000", "20240510_090000"},
     SnapStep::StepPrevDay,
     "now",
     false,
     "20240509_120000"},
    {"NextDayFromTheLatestAimsAtTheStartOfTomorrow", Days, SnapStep::StepNextDay, "now", false,
     "now"},
    {"PrevDayCrossesAMonthInALeapYear",
     {"20240229_130000", "20240301_110000"},
     SnapStep::StepPrevDay,
     "20240301_120000",
     false,
     "20240229_130000"},
    {"NextDayCrossesTheYear",
     {"20241231_100000", "20250101_090000"},
     SnapStep::StepNextDay,
     "20241231_080000",
     false,
     "20250101_090000"},
};

class FindSnapshotTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindSnapshotTest, StepsThroughTheStoredSnapshots) {
    const SearchCase& c = GetParam();
    // Each case gets a fresh temporary folder of empty files, since only the names matter.
    TempFolder folder;
    for (const QString& stamp : c.stamps)
        folder.write("snapshot_1_" + stamp + ".jpg", "");
    // Other sites' pictures, the thumbnails' folder and stray files never count.
    folder.write("snapshot_2_20240510_100200.jpg", "");
    folder.write("snapshot_2_20240430_100200.jpg", "");
    // A site-1 name inside the Thumb subfolder, which is not counted.
    folder.write("Thumb/snapshot_1_20240510_100200.jpg", "");
    folder.write("other_1_20240510_100200.jpg", "");

    // Site 1 is the site searched.
    EXPECT_EQ(FindSnapshot(folder.path(), 1, c.step, c.current, c.thumbs, Today), c.expected);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Table, FindSnapshotTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot be read behaves like an empty one.
TEST(FindSnapshot, AMissingFolderGivesTheLatest) {
    EXPECT_EQ(FindSnapshot(QStringLiteral("/nonexistent/folder/"), 1, SnapStep::StepPrevSnap, "now",
                           false, Today),
              QStringLiteral("now"));
}

// The walk exactly as the rule is written: visit the sorted names from the oldest and stop at
// the first one that decides the step.
QString walkedSnapshot(QStringList names, int site, SnapStep step, QString current, bool thumbs,
                       QDate today) {
    // The same marker that FindSnapshot returns when nothing fits.
    const QString marker = LatestMarker(thumbs);
    // From the marker only the shifted date remains. Because '.' sorts before '_', that target
    // name sorts ahead of every snapshot of the day, so the search starts at the day's beginning.
    if (step == SnapStep::StepPrevDay || step == SnapStep::StepNextDay) {
        const int days = step == SnapStep::StepPrevDay ? -1 : 1;
        if (current == marker)
            current = today.addDays(days).toString("yyyyMMdd");
        else
            current =
                QDate::fromString(current.left(8), "yyyyMMdd").addDays(days).toString("yyyyMMdd") +
                current.mid(8);
    }
    // Targets and file names share one shape, so plain string order is time order.
    const QString target = "snapshot_" + QString::number(site) + "_" + current + ".jpg";
    // Only names of the searched site take part, since the random folders mix sites 1 and 2.
    const QString prefix = "snapshot_" + QString::number(site);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& n) { return !n.startsWith(prefix); }),
                names.end());
    // Stamps have a fixed width, so this sorts the names oldest first.
    std::sort(names.begin(), names.end());
    if (names.isEmpty())
        return marker;
    QString previous;
    bool first = true;
    for (const QString& n : names) {
        // With a one-digit site, the stamp starts at index 11 and its two day digits sit at 17 and
        // 18; mid(11, 15) cuts out the whole yyyyMMdd_hhmmss stamp. Only the day digits are
        // compared, which is enough because the random stamps share one month.
        const QStringView day = QStringView(n).mid(17, 2);
        const QStringView targetDay = QStringView(target).mid(17, 2);
        // PrevSnap returns the name before the first one at or after the target, or that first one
        // when it is the oldest.
        if (step == SnapStep::StepPrevSnap && n >= target)
            return (first ? n : previous).mid(11, 15);
        // PrevDay returns the first name at or after the target time if it lies on the target day
        // or nothing comes before it; otherwise it returns the last name before it.
        if (step == SnapStep::StepPrevDay && n >= target)
            return (first || day == targetDay ? n : previous).mid(11, 15);
        // NextDay returns the last snapshot of the target day before the target time if there is
        // one; otherwise it returns the first at or after that time.
        if (step == SnapStep::StepNextDay && n >= target)
            return (!first && QStringView(previous).mid(17, 2) == targetDay ? previous : n)
                .mid(11, 15);
        // Strictly later, so a snapshot at exactly the current second is passed over.
        if ((step == SnapStep::StepNextSnap || step == SnapStep::StepSearch) && n > target)
            return n.mid(11, 15);
        previous = n;
        first = false;
    }
    // When nothing lies at or after the target, PrevSnap from the marker goes to the newest
    // snapshot. Every other step, and PrevSnap from a stamp later than all snapshots, ends at the
    // marker.
    if (step == SnapStep::StepPrevSnap && current == marker)
        return names.last().mid(11, 15);
    return marker;
}

TEST(FindSnapshot, AgreesWithTheWalkOverRandomFolders) {
    // The fixed seed repeats the same 150 folders on every run.
    QRandomGenerator random(20240510);
    const SnapStep steps[] = {SnapStep::StepPrevSnap, SnapStep::StepNextSnap, SnapStep::StepPrevDay,
                              SnapStep::StepNextDay, SnapStep::StepSearch};
    const auto randomStamp = [&] {
        // Stamps fall on four days of one month, at hours 8, 11, 14 or 17 and minutes 00 or 30.
        // Collisions are therefore common, and day steps land on days both with and without
        // snapshots.
        return QDate(2024, 5, 8 + random.bounded(4)).toString("yyyyMMdd") + "_" +
               QString::asprintf("%02d%02d00", 8 + random.bounded(4) * 3, random.bounded(2) * 30);
    };
    for (int round = 0; round < 150; ++round) {
        TempFolder folder;
        QStringList names;
        // Zero to six files, so empty folders and folders with no site-1 file occur too.
        const int count = random.bounded(7);
        for (int i = 0; i < count; ++i) {
            const QString name =
                "snapshot_" + QString::number(1 + random.bounded(2)) + "_" + randomStamp() + ".jpg";
            folder.write(name, "");
            names << name;
        }
        const bool thumbs = random.bounded(2) == 1;
        // A third of the rounds start from the marker. The rest take the stamp of a written file
        // half the time, when any exist (it may be a site-2 file), and a random stamp otherwise.
        const QString current = random.bounded(3) == 0 ? LatestMarker(thumbs)
                                : !names.isEmpty() && random.bounded(2) == 0
                                    ? names.at(random.bounded(names.size())).mid(11, 15)
                                    : randomStamp();
        const SnapStep step = steps[random.bounded(5)];
        // The message carries everything needed to rebuild a failing round.
        EXPECT_EQ(FindSnapshot(folder.path(), 1, step, current, thumbs, Today),
                  walkedSnapshot(names, 1, step, current, thumbs, Today))
            << "round " << round << ", current " << current.toStdString() << ", step "
            << static_cast<int>(step) << ", names " << names.join(' ').toStdString();
    }
}

struct ParseCase {
    const char* name;
    // The stamp or marker that was shown when the search was typed.
    QString current;
    QString typed;
    QString expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// "h:m" keeps the date of the current stamp. It uses Today for a marker, for a current shorter
// than a date, or for letters in place of a date. "h:m d/m/yyyy" sets the date as well. Characters
// past two minute digits or four year digits are ignored. Out-of-range fields, a missing part, a
// day the month lacks, or a current of digits naming no real date all give "error".
const ParseCase ParseCases[] = {
    {"HourMinuteOnTheCurrentSnapshotsDate", "20240301_120000", "7:5", "20240301_070500"},
    {"HourMinuteTodayWhileTheLatestIsShown", "now", "10:05", "20240510_100500"},
    {"TheThumbMarkerMeansTodayToo", "thu", "0:0", "20240510_000000"},
    {"BlanksAroundAreIgnored", "now", "  10:05  ", "20240510_100500"},
    {"OnlyTwoMinuteCharactersCount", "now", "10:051", "20240510_100500"},
    {"AShortCurrentMeansToday", "2024", "10:00", "20240510_100000"},
    {"ACurrentThatIsNoDateMeansToday", "abcdefgh_ijklmn", "10:00", "20240510_100000"},
    {"FullDateAndTime", "now", "10:05 3/4/2023", "20230403_100500"},
    {"FullDateWithTwoDigits", "20240301_120000", "23:59 03/04/2023", "20230403_235900"},
    {"OnlyFourYearCharactersCount", "now", "10:05 1/1/20245", "20240101_100500"},
    {"LeapDay", "now", "12:00 29/2/2024", "20240229_120000"},
    {"NoColon", "now", "1005", "error"},
    {"Empty", "now", "", "error"},
    {"HourOutOfRange", "now", "25:00", "error"},
    {"MinuteOutOfRange", "now", "10:60", "error"},
    {"NegativeHour", "now", "-1:00", "error"},
    {"MissingHour", "now", ":30", "error"},
    {"MissingMinute", "now", "10:", "error"},
    {"MinuteNotANumber", "now", "10:5x", "error"},
    {"ADayTheMonthHasNot", "now", "10:05 31/2/2024", "error"},
    {"NoLeapDay", "now", "10:05 29/2/2023", "error"},
    {"MonthOutOfRange", "now", "10:05 1/13/2024", "error"},
    {"MissingSecondSlash", "now", "10:05 3/4", "error"},
    {"MissingDay", "now", "10:05 /4/2024", "error"},
    {"CurrentWithAnImpossibleDate", "20241399_000000", "10:00", "error"},
};

class ParseSearchDateTimeTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSearchDateTimeTest, AcceptsTheTwoFormsOnly) {
    const ParseCase& c = GetParam();
    // Today is fixed for the cases that fall back on it.
    EXPECT_EQ(ParseSearchDateTime(c.current, c.typed, Today), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseSearchDateTimeTest, ::testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
