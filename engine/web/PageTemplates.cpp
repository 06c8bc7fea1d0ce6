#include "web/PageTemplates.h"

#include "core/EngineError.h"
#include "ui/LangConst.h"

#include <QFile>
#include <QFileInfo>

namespace {

void appendLang(Placeholders& list, const char* name) {
    const QString constant = QString::fromLatin1(name);
    list.append(
        {QStringLiteral("%%Lang_") + constant, LangConst(QStringLiteral("wcb_HTML_") + constant)});
}

void appendSiteNames(Placeholders& list, const SiteNameList& names) {
    for (int site = 1; site <= 4; ++site)
        list.append({QStringLiteral("%%SiteName") + QString::number(site), names[site - 1]});
}

} // namespace

SnapView SnapView::of(bool thumbs) {
    if (thumbs)
        return {true,
                QStringLiteral("thu"),
                320,
                240,
                160,
                {QStringLiteral("modesnaps"), LangConst(QStringLiteral("wcb_HTML_SetSnapsmode"))}};
    return {
        false, QStringLiteral("now"),
        640,   480,
        320,   {QStringLiteral("modethumbs"), LangConst(QStringLiteral("wcb_HTML_SetThumbsmode"))}};
}

PageSwitch ScriptsSwitch(bool scriptsOn) {
    if (scriptsOn)
        return {QStringLiteral("disablescripts"),
                LangConst(QStringLiteral("wcb_HTML_Disablescripts"))};
    return {QStringLiteral("enablescripts"), LangConst(QStringLiteral("wcb_HTML_Enablescripts"))};
}

QString LoadTemplate(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("The page template %1 cannot be read: %2")
                              .arg(QFileInfo(fileName).fileName(), file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());

    QString joined;
    joined.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        joined += QStringView(text).mid(start, i - start);
        joined += QStringLiteral("\r\n");
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        joined += QStringView(text).mid(start);
        joined += QStringLiteral("\r\n");
    }
    return joined;
}

QString HtmlEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString FillTemplate(QString text, const Placeholders& placeholders) {
    for (const auto& [name, value] : placeholders)
        text.replace(name, value, Qt::CaseSensitive);
    return text;
}

Placeholders LogoutPlaceholders() {
    Placeholders list{{QStringLiteral("%%Version"), WebInterfaceVersion}};
    appendLang(list, "SessionClosed");
    appendLang(list, "PleaseClose");
    appendLang(list, "SessionEnter1");
    appendLang(list, "SessionEnter2");
    return list;
}

Placeholders IndexPlaceholders(const IndexPageValues& values) {
    Placeholders list;
    for (const char* constant :
         {"User", "Disablescripts", "Enablescripts", "Logout", "Title", "Label"})
        appendLang(list, constant);
    list.append({QStringLiteral("%%UserName"), HtmlEscaped(values.userName)});
    list.append({QStringLiteral("%%Version"), WebInterfaceVersion});
    list.append({QStringLiteral("%%CommandScripts"), values.scripts.command});
    list.append({QStringLiteral("%%Lang_ControlScripts"), values.scripts.label});
    appendSiteNames(list, values.siteNames);
    return list;
}

Placeholders VideoPlaceholders(const VideoPageValues& values) {
    Placeholders list;
    for (const char* constant : {"Index", "Snapshot", "SeeSnaps", "Refresh", "Logout", "Title"})
        appendLang(list, constant);
    appendSiteNames(list, values.siteNames);
    list.append({QStringLiteral("%%SiteId"), HtmlEscaped(values.siteId)});
    list.append({QStringLiteral("%%SiteName"), values.siteName});
    list.append({QStringLiteral("%%Status"), LangConst(QStringLiteral("wcb_HTML_VideoStatus"))});
    list.append({QStringLiteral("%%VideoURL"), values.videoUrl});
    return list;
}

Placeholders SitePlaceholders(const SitePageValues& values) {
    Placeholders list{{QStringLiteral("%%ScriptMode"),
                       values.scriptsOn ? QStringLiteral(" onload=\"wcf_setup()\"") : QString()}};
    for (const char* constant :
         {"Disablescripts", "Enablescripts", "Index", "Snapshot", "Refresh", "PrevSnap", "NextSnap",
          "PrevDay", "NextDay", "Now", "SeeVideo", "Search", "Reset", "Logout", "Title"})
        appendLang(list, constant);
    appendSiteNames(list, values.siteNames);
    list.append({QStringLiteral("%%SiteId"), HtmlEscaped(values.siteId)});
    list.append({QStringLiteral("%%Snap"), HtmlEscaped(values.snapName)});
    list.append({QStringLiteral("%%WidthSnap"), QString::number(values.view.width)});
    list.append({QStringLiteral("%%HeightSnap"), QString::number(values.view.height)});
    list.append({QStringLiteral("%%WidthMap"), QString::number(values.view.mapWidth)});
    list.append({QStringLiteral("%%Current"), values.current});
    list.append({QStringLiteral("%%SiteName"), values.siteName});
    list.append({QStringLiteral("%%Status"), values.status});
    list.append({QStringLiteral("%%CommandScripts"), values.scripts.command});
    list.append({QStringLiteral("%%Lang_ControlScripts"), values.scripts.label});
    list.append({QStringLiteral("%%CommandMode"), values.view.mode.command});
    list.append({QStringLiteral("%%Lang_ControlMode"), values.view.mode.label});
    return list;
}

QString BuildLogoutPage(const QString& htmlFolder) {
    return FillTemplate(LoadTemplate(htmlFolder + QStringLiteral("logout.html")),
                        LogoutPlaceholders());
}

QString BuildIndexPage(const QString& htmlFolder, const IndexPageValues& values) {
    return FillTemplate(LoadTemplate(htmlFolder + QStringLiteral("index.html")),
                        IndexPlaceholders(values));
}

QString BuildVideoPage(const QString& htmlFolder, const VideoPageValues& values) {
    return FillTemplate(LoadTemplate(htmlFolder + QStringLiteral("video.html")),
                        VideoPlaceholders(values));
}

QString BuildSitePage(const QString& htmlFolder, const SitePageValues& values) {
    return FillTemplate(LoadTemplate(htmlFolder + QStringLiteral("site.html")),
                        SitePlaceholders(values));
}
