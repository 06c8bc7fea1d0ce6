#pragma once

#include <QString>
#include <stdexcept>

// Every error of the program is one of these: its message is what the operator or the log sees.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};
