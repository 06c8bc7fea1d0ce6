#pragma once

#include <QString>

// Password verifiers: libsodium's Argon2id strings ("$argon2id$v=19$m=...,t=...,p=...$salt$hash").
// Anything else in [Accounts] is a clear password written by an older version.
QString MakePasswordVerifier(const QString& password);
bool IsPasswordVerifier(const QString& value);
// A verifier checks the password; a clear value must equal it exactly.
bool CheckPassword(const QString& stored, const QString& password);
