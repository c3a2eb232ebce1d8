#pragma once

#include <QString>

// The parent's PIN for the rest time, kept only as a salted hash:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
namespace restpin {

// Whether `pin` is what the settings take: exactly four digits.
bool wellformed(const QString &pin);

// A new random salt each call; empty when `pin` is not well formed or the
// system gives no random bytes.
QString hash(const QString &pin);

// Whether `pin` matches `stored`, compared in constant time. An empty or
// malformed `stored` (a hand-edited settings file) matches nothing; its
// iteration count is bounded, so a huge one cannot hold the window.
bool verify(const QString &pin, const QString &stored);

// Whether `stored` is a hash verify() can check at all.
bool isset(const QString &stored);

} // namespace restpin
