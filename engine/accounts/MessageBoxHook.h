#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The message boxes of the users windows: modal, with an OK button. Tests put a hook in their
// place that answers at once; without a hook the box is shown.
using MessageBoxHook = std::function<void(QMessageBox::Icon icon, const QString& text)>;

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text);
// An empty hook brings the boxes back.
void SetMessageBoxHook(MessageBoxHook hook);
