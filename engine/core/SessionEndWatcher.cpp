/*
 * Watches the end-signal pipe with a QSocketNotifier and emits sessionEnding each time the pipe
 * becomes readable. Where EndSignalFd gives -1, nothing is watched.
 */
#include "SessionEndWatcher.h"

#include "Platform.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

SessionEndWatcher::SessionEndWatcher(QObject* parent) : QObject(parent) {
    const int fd = platform::EndSignalFd();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] {
#ifndef Q_OS_WIN
        char drained[16];
        // Drains every pending byte until the non-blocking pipe is empty, so signals that arrive
        // together raise one emit and old bytes do not fire the notifier again.
        while (::read(fd, drained, sizeof drained) > 0) {
        }
#endif
        emit sessionEnding();
    });
}
