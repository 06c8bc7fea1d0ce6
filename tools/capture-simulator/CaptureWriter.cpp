/*
 * Produces what a capture program would leave on disk for sites 1 to 4: drawn JPEG pictures and a
 * site-name INI file under one data folder. The constructor creates the web and thumbnail folders,
 * so later writes can assume they exist. picture draws a gradient in the site's colour with the
 * name from Monitor.ini and the time, then encodes it in memory. capture and fillHistory only
 * choose sizes and file names and pass those bytes on. Latest pictures go through writeReplacing,
 * which swaps in the whole file at once; history files are written with a plain QFile instead.
 */
#include "CaptureWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <stdexcept>

namespace {
// One colour per site. picture indexes this array with (site - 1) % 4, so site 1 takes the first
// colour and site 4 the last.
const std::array<QColor, 4> SiteColours = {QColor(0x1f, 0x4e, 0x79), QColor(0x38, 0x76, 0x1d),
                                           QColor(0x7f, 0x3f, 0x00), QColor(0x5b, 0x2c, 0x6f)};
}

CaptureWriter::CaptureWriter(const QString& dataFolder)
    : data_(QDir(dataFolder).absolutePath() + QLatin1Char('/')) {
    QDir().mkpath(webFolder());
    // mkpath also creates the missing parents, so this one call makes Captures/Snaps as well as
    // its Thumb folder.
    QDir().mkpath(snapsFolder() + QStringLiteral("Thumb"));
}

void CaptureWriter::writeMonitorIni(const std::array<QString, 4>& names) const {
    const QString file = data_ + QStringLiteral("Monitor.ini");
    if (QFile::exists(file))
        return;
    QByteArray text;
    // Site1 to Site4 sections, each with a Name key and CRLF line ends; names[0] goes to Site1.
    for (int site = 1; site <= 4; ++site)
        text +=
            "[Site" + QByteArray::number(site) + "]\r\nName=" + names[site - 1].toUtf8() + "\r\n";
    writeReplacing(file, text);
}

QString CaptureWriter::siteName(int site) const {
    const QSettings ini(data_ + QStringLiteral("Monitor.ini"), QSettings::IniFormat);
    // The file is read again on every call, so a name edited by hand shows in the next picture. A
    // missing file or key falls back to "Site n".
    const QString name = ini.value(QStringLiteral("Site%1/Name").arg(site)).toString();
    return name.isEmpty() ? QStringLiteral("Site %1").arg(site) : name;
}

QString CaptureWriter::stamp(const QDateTime& time) {
    // Resolution is one second, so a time of 14:05:09 ends in _140509. Two captures of one site
    // within the same second get the same stored name, and the later one replaces the earlier.
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QByteArray CaptureWriter::picture(int site, const QDateTime& time, int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, SiteColours[(site - 1) % 4]);
    gradient.setColorAt(1, SiteColours[(site - 1) % 4].darker(250));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // Text sizes follow the height. At 480 pixels the name is 53 pixels high and the time 34; at
    // 120 pixels they are 13 and 8.
    font.setPixelSize(height / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, height / 4, width, height / 4), Qt::AlignCenter, siteName(site));
    font.setPixelSize(height / 14);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, height / 2, width, height / 4), Qt::AlignCenter,
                     time.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")));
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded at quality 80 into a byte array, so the same bytes can go to several
    // files without drawing again.
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

void CaptureWriter::writeReplacing(const QString& file, const QByteArray& bytes) {
    // A browser asking for the latest picture must never get half of one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error("cannot write " + file.toStdString());
}

void CaptureWriter::capture(int site, const QDateTime& time) const {
    // Each size is drawn once and written twice. The 160x120 bytes become the stored Thumb copy
    // and _thu; the 640x480 bytes become the stored snapshot and _now.
    const QByteArray full = picture(site, time, 640, 480);
    const QByteArray thumb = picture(site, time, 160, 120);
    const QString prefix = QStringLiteral("snapshot_%1_").arg(site);
    const QString stored = prefix + stamp(time) + QStringLiteral(".jpg");
    // Stored copies are written before the latest pictures, so a stored file with this stamp
    // already exists when the new _now appears.
    writeReplacing(snapsFolder() + QStringLiteral("Thumb/") + stored, thumb);
    writeReplacing(snapsFolder() + stored, full);
    writeReplacing(webFolder() + prefix + QStringLiteral("thu.jpg"), thumb);
    writeReplacing(webFolder() + prefix + QStringLiteral("now.jpg"), full);
}

void CaptureWriter::fillHistory(int site, const QDateTime& last, int count, int stepSeconds) const {
    // A short history shows each picture's own time; a long one, made for benchmarks, shares one
    // small picture so that 100,000 files stay small and quick to write.
    const bool drawEach = count <= DrawnHistoryLimit;
    // Used for every file when count exceeds DrawnHistoryLimit, all showing the time of last;
    // otherwise they are redrawn for each time at 640x480.
    QByteArray full = picture(site, last, 320, 240);
    QByteArray thumb = picture(site, last, 160, 120);
    const QString prefix = QStringLiteral("snapshot_%1_").arg(site);
    // Counting down writes the oldest file first. With count 3, step 60 and last at 10:00:00, the
    // times are 09:58:00, 09:59:00 and 10:00:00.
    for (int i = count - 1; i >= 0; --i) {
        const QDateTime time = last.addSecs(-qint64(i) * stepSeconds);
        if (drawEach) {
            full = picture(site, time, 640, 480);
            thumb = picture(site, time, 160, 120);
        }
        const QString name = prefix + stamp(time) + QStringLiteral(".jpg");
        for (const auto& [file, bytes] :
             {std::pair{snapsFolder() + name, &full},
              std::pair{snapsFolder() + QStringLiteral("Thumb/") + name, &thumb}}) {
            // Unlike writeReplacing, this writes straight into the target. A failed or short write
            // throws and ends the fill, and the files written so far stay.
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
                throw std::runtime_error("cannot write " + file.toStdString());
        }
    }
}
