/*
 * Before changing a variable, records whether it was set and its old value. The destructor
 * restores those records newest first, so a name set twice ends with its value from before the
 * first set. A null QByteArray unsets the variable instead of setting it empty.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Sets environment variables for one test and gives back what was there.
class EnvironmentGuard {
public:
    void set(const char* name, const QByteArray& value) {
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentGuard() {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};
