#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QRect;
class QToolButton;
class QWidget;

// The look the program's windows share.
inline constexpr QColor FrameColour{0x25, 0x75, 0xCD};
inline constexpr QColor ToolbarColour{0xC9, 0xDE, 0xF5};

// Labels are in Trebuchet MS; where it is missing the system's sans-serif font takes its place.
QFont LabelFont(int points, bool bold = false);

// Style sheet of a page control whose tabs are flat buttons of the given size and whose pages
// are white inside a frame of FrameColour.
QString PageControlStyle(QSize tab);

// A flat picture button with a hint, named for findChild and the language files.
QToolButton* MakePictureButton(QWidget* parent, const QString& objectName, const QString& picture,
                               QSize size, QSize iconSize, const QString& hint);

// A label placed at a fixed spot, named for findChild and the language files.
QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& text,
                  const QFont& font, const QRect& geometry);

// Paints a widget's background in a plain colour.
void FillBackground(QWidget* widget, const QColor& colour);
void SetTextColour(QWidget* widget, const QColor& colour);
