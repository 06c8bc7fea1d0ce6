/*
 * Builds the lock name from the executable's path and holds the platform lock for as long as the
 * object lives.
 */
#include "SingleInstance.h"

#include "Platform.h"

#include <QFileInfo>

QString InstanceMutexName(const QString& executablePath) {
    QString title = QFileInfo(executablePath).fileName();
    // For example, "/opt/CORVANE.bin" gives "Corvane", so the name is "PREVINST:Corvane". A name
    // with no "." stays whole, because indexOf gives -1 and left(-1) returns the full string.
    title = title.left(title.indexOf(QLatin1Char('.')));
    if (!title.isEmpty())
        title = title.left(1) + title.mid(1).toLower();
    return QStringLiteral("PREVINST:") + title;
}

SingleInstance::SingleInstance(const QString& mutexName)
    : handle_(platform::AcquireInstanceLock(mutexName.toStdString())) {
    // A handle of -1 means the lock was not taken.
    first_ = handle_ != -1;
}

SingleInstance::~SingleInstance() {
    platform::ReleaseInstanceLock(handle_);
}
