#pragma once

#include "SessionSync.h"

#include <QObject>
#include <QString>
#include <array>

// The texts of the sessions grid: a heading row and 20 session rows of six columns. An empty
// column 0 marks a free row. Written on the main thread only; the window mirrors it.
class SessionGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int RowCount = 21;
    static constexpr int ColumnCount = 6;

    explicit SessionGrid(QObject* parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    // Start-up: every session row marked free.
    void clearSessionRows();
    // The main-thread part of wct_SessionSync for the three row kinds.
    void apply(const wct_SessionSync& sync);

signals:
    void rowChanged(int row);

private:
    std::array<std::array<QString, ColumnCount>, RowCount> cells_;
};

// "dd.mm.yyyy hh:nn:ss", the grid's fixed time format.
QString GridTime(const QDateTime& time);
