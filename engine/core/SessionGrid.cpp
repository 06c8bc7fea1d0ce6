/*
 * Holds the sessions grid texts and emits rowChanged for each row it changes. cell and setCell
 * ignore coordinates out of range. apply accepts only rows 1 to 20, so a sync never touches
 * heading row 0. clearSessionRows clears only column 0, the free marker.
 */
#include "SessionGrid.h"

namespace {
bool isSessionRow(int row) {
    return row >= 1 && row < SessionGrid::RowCount;
}
} // namespace

SessionGrid::SessionGrid(QObject* parent) : QObject(parent) {}

QString SessionGrid::cell(int column, int row) const {
    if (column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return {};
    return cells_[row][column];
}

void SessionGrid::setCell(int column, int row, const QString& text) {
    if (column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return;
    cells_[row][column] = text;
    emit rowChanged(row);
}

void SessionGrid::clearSessionRows() {
    for (int row = 1; row < RowCount; ++row) {
        cells_[row][0].clear();
        emit rowChanged(row);
    }
}

void SessionGrid::apply(const wct_SessionSync& sync) {
    if (!isSessionRow(sync.Row))
        return;
    auto& cells = cells_[sync.Row];
    switch (sync.Kind) {
    case SessionSyncKind::RowOpened:
        // RowOpened fills columns 0 to 2 and RowUpdated fills columns 3 to 5, so an update leaves
        // the opening data in place.
        cells[0] = GridTime(sync.Started);
        cells[1] = sync.SessionID;
        cells[2] = sync.RemoteIP;
        break;
    case SessionSyncKind::RowUpdated:
        cells[3] = sync.Port;
        cells[4] = sync.UserName;
        cells[5] = GridTime(sync.LastAccess);
        break;
    case SessionSyncKind::RowCleared:
        for (QString& cell : cells)
            cell.clear();
        break;
    case SessionSyncKind::ThreadLog:
        // ThreadLog carries no row data and returns without emitting.
        return;
    }
    emit rowChanged(sync.Row);
}

QString GridTime(const QDateTime& time) {
    return time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}
