#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <array>

// The version of the web interface that the pages show.
inline const QString WebInterfaceVersion = QStringLiteral("1.10");

// Placeholders and their values, replaced in this order.
using Placeholders = QList<QPair<QString, QString>>;

// Names 1 to 4 of SiteNames.
using SiteNameList = std::array<QString, 4>;

// The command that switches a page setting, with its localised label.
struct PageSwitch {
    QString command;
    QString label;
};

// How the site page shows pictures: snaps mode or thumbs mode.
struct SnapView {
    bool thumbs = false;
    QString marker;
    int width = 0;
    int height = 0;
    int mapWidth = 0;
    PageSwitch mode; // the switch to the other mode

    static SnapView of(bool thumbs);
};

// The scripts switch offered while scripts are on (to switch them off) or off.
PageSwitch ScriptsSwitch(bool scriptsOn);

struct IndexPageValues {
    QString userName;
    PageSwitch scripts;
    SiteNameList siteNames;
};

struct VideoPageValues {
    SiteNameList siteNames;
    QString siteId; // the "index" parameter as received
    QString siteName;
    QString videoUrl;
};

struct SitePageValues {
    bool scriptsOn = true;
    PageSwitch scripts;
    SnapView view;
    SiteNameList siteNames;
    QString siteId; // the "index" parameter as received
    QString snapName;
    QString current;
    QString siteName;
    QString status;
};

// The template's lines, each ended with CR LF (the last one too). Raises when it cannot be read.
QString LoadTemplate(const QString& fileName);

// text with &, <, >, and " written as character references.
QString HtmlEscaped(const QString& text);

// Each placeholder in turn replaces all of its occurrences, letter case compared exactly; what
// an earlier one put in is searched by the later ones.
QString FillTemplate(QString text, const Placeholders& placeholders);

Placeholders LogoutPlaceholders();
Placeholders IndexPlaceholders(const IndexPageValues& values);
Placeholders VideoPlaceholders(const VideoPageValues& values);
Placeholders SitePlaceholders(const SitePageValues& values);

// The four pages from the templates of htmlFolder (ending with a separator).
QString BuildLogoutPage(const QString& htmlFolder);
QString BuildIndexPage(const QString& htmlFolder, const IndexPageValues& values);
QString BuildVideoPage(const QString& htmlFolder, const VideoPageValues& values);
QString BuildSitePage(const QString& htmlFolder, const SitePageValues& values);
