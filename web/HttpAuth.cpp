/*
 * Checks Basic credentials: the token after the scheme is compared, through SHA-256 digests, with
 * the Base64 of the configured user name, a colon and the password.
 */
#include "web/HttpAuth.h"

#include <QCryptographicHash>

namespace zolt::web {

namespace {

// Digests first, so neither the length nor the content of the expected token
// shows in the time a comparison takes.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    // Both digests are 32 bytes, so the loop runs the same count whatever the inputs.
    const QByteArray da = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray db = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (qsizetype i = 0; i < da.size(); ++i)
        diff |= static_cast<unsigned char>(da[i] ^ db[i]);
    return diff == 0;
}

} // namespace

QByteArray Base64Encode(const QString& text) {
    return text.toUtf8().toBase64();
}

bool authorized(const HttpRequest& request, long protect, const QString& userName, const QString& password) {
    if (protect != 1)
        return true;
    if (userName.isEmpty() || password.isEmpty())
        return false;
    const auto value = request.header("Authorization");
    if (!value)
        return false;
    const qsizetype blank = value->indexOf(' ');
    // The scheme is the text before the first blank, matched without regard to case; a header with
    // no blank is refused.
    if (blank < 0 || value->left(blank).compare("Basic", Qt::CaseInsensitive) != 0)
        return false;
    // Example: user "a" and password "b" expect the token YTpi, the Base64 of "a:b".
    const QByteArray token = value->mid(blank + 1).trimmed();
    return equalInConstantTime(token, Base64Encode(userName + QLatin1Char(':') + password));
}

} // namespace zolt::web
