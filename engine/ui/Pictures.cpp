/*
 * Renders the program's SVG pictures from the Qt resources under :/pictures into pixmaps and icons
 * of a requested size. An unknown name or an unreadable SVG gives a transparent pixmap of that
 * size.
 */
#include "ui/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QPixmap Picture(const QString& name, const QSize& size) {
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image is cleared first so that it stays transparent wherever the SVG draws nothing.
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return QPixmap::fromImage(image);
}

QIcon PictureIcon(const QString& name, const QSize& size) {
    return QIcon(Picture(name, size));
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(Picture(QStringLiteral("corvane"), QSize(side, side)));
    return icon;
}

QPixmap IPStatusPicture(int index) {
    static const char* const names[IPStatusPictureCount] = {"ip-updated", "ip-error",
                                                            "ip-exception", "ip-checking"};
    if (index < 0 || index >= IPStatusPictureCount)
        return {};
    return Picture(QString::fromLatin1(names[index]), QSize(128, 128));
}
