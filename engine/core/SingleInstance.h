#pragma once

#include <QString>
#include <cstdint>

// "PREVINST:" + the title the toolkit derives from the executable's file name: cut before its
// first ".", every character after the first in lower case.
QString InstanceMutexName(const QString& executablePath);

// Holds the single-instance lock for the life of the process.
class SingleInstance {
public:
    explicit SingleInstance(const QString& mutexName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isFirstInstance() const { return first_; }

private:
    bool first_ = false;
    std::intptr_t handle_ = -1;
};
