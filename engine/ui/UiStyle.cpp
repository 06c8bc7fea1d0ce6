/*
 * Builds the look shared by the program's windows: the label font, the tab style sheet, flat
 * picture buttons, labels at fixed spots and palette colours. Each factory creates its widget with
 * the given parent, which owns it from then on.
 */
#include "ui/UiStyle.h"

#include "ui/Pictures.h"

#include <QLabel>
#include <QPalette>
#include <QToolButton>

QFont LabelFont(int points, bool bold) {
    QFont font(QStringLiteral("Trebuchet MS"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QString PageControlStyle(QSize tab) {
    // The blue and light blue here are FrameColour and ToolbarColour written as literals, so
    // changing those constants leaves the tabs as they are.
    return QStringLiteral(
               "QTabWidget::pane { border: 2px solid #2575CD; background: white; top: 0px; }"
               "QTabBar::tab { width: %1px; height: %2px; margin: 0px; padding: 0px;"
               " border: none; background: #C9DEF5; color: #1B3F6B;"
               " font-family: 'Trebuchet MS'; font-size: 9pt; }"
               "QTabBar::tab:selected { background: #2575CD; color: white; font-weight: bold; }"
               "QTabBar::tab:hover:!selected { background: #DDEAF9; }")
        .arg(tab.width())
        .arg(tab.height());
}

QToolButton* MakePictureButton(QWidget* parent, const QString& objectName, const QString& picture,
                               QSize size, QSize iconSize, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // With NoFocus, clicking Apply or Undo does not take focus away from the edit being typed in.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(PictureIcon(picture, iconSize));
    button->setIconSize(iconSize);
    button->setFixedSize(size);
    button->setToolTip(hint);
    return button;
}

void FillBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget paints its Window colour only when autoFillBackground is on.
    widget->setAutoFillBackground(true);
}

QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& text,
                  const QFont& font, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(font);
    label->setGeometry(geometry);
    return label;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    // A copy of the palette is changed and set back, so the other colour roles keep their values.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
