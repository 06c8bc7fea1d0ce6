#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, drawn at the size asked for from the SVG sources compiled into it
// (engine/ui/pictures): name is the file name without ".svg".
QPixmap Picture(const QString& name, const QSize& size);
QIcon PictureIcon(const QString& name, const QSize& size);

QIcon ProgramIcon();

// The 128 x 128 IP status pictures: 0 tick, 1 cross, 2 warning, 3 question mark.
inline constexpr int IPStatusPictureCount = 4;
QPixmap IPStatusPicture(int index);
