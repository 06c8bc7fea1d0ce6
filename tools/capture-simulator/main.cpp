/*
 * A command-line tool that drives a CaptureWriter on a data folder. It checks the options, writes
 * the default site names, and can first store a history of snapshots per site. It then captures
 * every listed site once per round. The first round runs at once; later rounds come from a timer
 * in the Qt event loop until the round limit quits it.
 */
#include "CaptureWriter.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

int main(int argc, char* argv[]) {
    // The offscreen platform is the default unless one is already set, so the tool can draw
    // without a display. It must be set before the application object is created.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes what the capture program leaves on disk: latest pictures, stored snapshots with "
        "thumbnails and Monitor.ini, for sites 1 to 4 under one data folder.");
    parser.addHelpOption();
    const QCommandLineOption data("data", "Data folder (Captures/ and Monitor.ini go here).",
                                  "folder");
    const QCommandLineOption sites("sites", "Sites to capture, e.g. 1,2,3,4.", "list", "1,2,3,4");
    const QCommandLineOption interval("interval", "Seconds between captures.", "seconds", "10");
    const QCommandLineOption rounds("rounds", "Stop after this many captures (0: run on).", "n",
                                    "0");
    const QCommandLineOption history("history", "First store this many older snapshots per site.",
                                     "n", "0");
    const QCommandLineOption historyStep("history-step", "Seconds between stored snapshots.",
                                         "seconds", "60");
    parser.addOptions({data, sites, interval, rounds, history, historyStep});
    parser.process(app);
    // --data has no default, so it is checked by hand. Exit code 2 marks a usage error and 1 a
    // failed write.
    if (!parser.isSet(data)) {
        std::fprintf(stderr, "capture-simulator: --data is required\n");
        return 2;
    }

    try {
        const CaptureWriter writer(parser.value(data));
        writer.writeMonitorIni({"Entrance", "Yard", "Garage", "Office"});
        QList<int> siteList;
        // Each entry goes through toInt, so text that is not a number becomes 0 and is rejected
        // like any value outside 1 to 4. Repeated sites are kept and captured twice per round.
        for (const QString& s : parser.value(sites).split(QLatin1Char(','))) {
            const int site = s.toInt();
            if (site < 1 || site > 4) {
                std::fprintf(stderr, "capture-simulator: sites are 1 to 4\n");
                return 2;
            }
            siteList << site;
        }

        const QDateTime now = QDateTime::currentDateTime();
        // History ends one step before now, so the newest stored snapshot is older than the first
        // live capture. With the default step of 60, it is one minute old.
        const int historyCount = parser.value(history).toInt();
        if (historyCount > 0)
            for (int site : siteList)
                writer.fillHistory(site, now.addSecs(-parser.value(historyStep).toInt()),
                                   historyCount, parser.value(historyStep).toInt());

        const int maxRounds = parser.value(rounds).toInt();
        int done = 0;
        // Each site is captured at its own current time. A write error is printed and the loop is
        // asked to end with code 1. When a round limit is set, quit is requested once done reaches
        // it.
        auto round = [&] {
            try {
                for (int site : siteList)
                    writer.capture(site, QDateTime::currentDateTime());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "capture-simulator: %s\n", e.what());
                QGuiApplication::exit(1);
            }
            if (maxRounds > 0 && ++done >= maxRounds)
                QGuiApplication::quit();
        };
        round();
        // With a single round nothing more is needed, so the event loop is never entered.
        if (maxRounds == 1)
            return 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, round);
        // Intervals below one second are raised to one second. This includes a value that is not a
        // number, which toInt reads as 0.
        timer.start(std::max(1, parser.value(interval).toInt()) * 1000);
        return QGuiApplication::exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "capture-simulator: %s\n", e.what());
        return 1;
    }
}
