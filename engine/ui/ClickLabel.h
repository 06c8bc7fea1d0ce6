#pragma once

#include <QLabel>

// A label that acts as a link: hand cursor, and signals for a click and for the mouse moving
// over it or leaving it.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();
    void mouseMoved();
    void mouseLeft();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
