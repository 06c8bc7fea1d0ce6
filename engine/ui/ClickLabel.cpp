/*
 * Turns mouse events into clicked, mouseMoved and mouseLeft signals, passing each event on to
 * QLabel afterwards.
 */
#include "ui/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label, after the press was dragged away, is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved();
    QLabel::mouseMoveEvent(event);
}

void ClickLabel::leaveEvent(QEvent* event) {
    emit mouseLeft();
    QLabel::leaveEvent(event);
}
