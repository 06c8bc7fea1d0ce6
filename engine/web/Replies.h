#pragma once

#include "web/WebRequest.h"

// The realm that double authentication asks the browser's user to log in to.
inline const QString AuthRealm = QStringLiteral("Ostrand");

// 404 with "ERROR: The requested URL <document> was not found on this server."; the
// connection closes after it.
WebReply NotFoundReply(const QString& document);
// 200 with a page.
WebReply PageReply(const QString& page);
// 500 with the error's message.
WebReply ErrorReply(const QString& message);
// 401 asking for Basic credentials of the realm.
WebReply UnauthorizedReply();
// 200 with the file's content. Raises when the file cannot be read.
WebReply FileReply(const QString& path);

// The media type declared for a file, by its extension.
QByteArray ContentTypeOf(const QString& fileName);
