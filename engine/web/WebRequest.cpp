/*
 * Turns a received request into what the handler uses, and masks secrets in the head that is
 * written to the log. ParseWebRequest decodes the path and collects the parameters of a
 * url-encoded body and then of the query into one RequestParams, where the first pair of a name
 * wins, so a body value hides a query value with the same name. It also takes the session cookie
 * values from every Cookie header and the Basic credentials of the first Authorization header that
 * yields any. The decoding, masking and keep-alive helpers work on raw bytes and do not depend on
 * one another's state.
 */
#include "web/WebRequest.h"

namespace {

const QByteArray FormContentType = QByteArrayLiteral("application/x-www-form-urlencoded");
const QByteArray Mask = QByteArrayLiteral("***");

// Header names match ignoring case and surrounding spaces, e.g. " content-type" matches
// "Content-Type".
bool sameName(const QByteArray& a, const char* b) {
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the value of one hex digit in either case, or -1, which PercentDecoded treats as a
// malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only the first Content-Type header decides. Its media type before any ';' parameter is compared,
// so "application/x-www-form-urlencoded; charset=UTF-8" counts as a form.
bool isFormBody(const HeaderList& headers) {
    for (const auto& [name, value] : headers)
        if (sameName(name, "Content-Type"))
            return value.split(';').constFirst().trimmed().compare(FormContentType,
                                                                   Qt::CaseInsensitive) == 0;
    return false;
}

void appendSessionCookies(const QByteArray& header, QStringList& cookies) {
    // A Cookie header holds "name=value" pieces separated by ';'. Each piece whose trimmed name
    // equals the session cookie name exactly, case included, adds its value, so a browser that
    // sends two such cookies yields two entries.
    for (const QByteArray& piece : header.split(';')) {
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0)
            continue;
        if (piece.left(equals).trimmed() == SessionCookieName.toLatin1())
            cookies.append(QString::fromUtf8(piece.mid(equals + 1).trimmed()));
    }
}

// Reads "Basic <base64 of user:password>": the scheme matches in any case, a base64 error gives no
// credentials, and the first ':' splits. A password may therefore contain ':' but a user may not,
// e.g. the decoded text "ann:a:b" gives user "ann" and password "a:b".
std::optional<BasicCredentials> basicCredentials(const QByteArray& header) {
    const QByteArray value = header.trimmed();
    const qsizetype space = value.indexOf(' ');
    if (space < 0 || value.left(space).compare("Basic", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(value.mid(space + 1).trimmed(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    const QByteArray& decoded = result.decoded;
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    return BasicCredentials{QString::fromUtf8(decoded.left(colon)),
                            QString::fromUtf8(decoded.mid(colon + 1))};
}

// Masks accesskey values in the query of the request line, which runs from the first '?' to the
// next space, e.g. "GET /x?accesskey=k&a=1 HTTP/1.1" becomes "GET /x?accesskey=***&a=1 HTTP/1.1".
QByteArray maskedRequestLine(const QByteArray& line) {
    const qsizetype query = line.indexOf('?');
    if (query < 0)
        return line;
    const qsizetype end = line.indexOf(' ', query);
    const qsizetype queryEnd = end < 0 ? line.size() : end;
    QList<QByteArray> pieces = line.mid(query + 1, queryEnd - query - 1).split('&');
    for (QByteArray& piece : pieces) {
        const qsizetype equals = piece.indexOf('=');
        // The name is percent-decoded and compared ignoring case, so "ACCESSKEY" or a
        // percent-encoded spelling of the name is masked too.
        if (equals >= 0 && PercentDecoded(piece.left(equals), true)
                                   .compare(QStringLiteral("accesskey"), Qt::CaseInsensitive) == 0)
            piece = piece.left(equals + 1) + Mask;
    }
    // The line is rebuilt from the unchanged part before the query, the masked pairs and
    // everything after the query, so the method, path and version stay as received.
    return line.left(query + 1) + pieces.join('&') + line.mid(queryEnd);
}

// Everything after the first ':' is replaced, the scheme included, so "Authorization: Basic abc"
// is logged as "Authorization: ***".
QByteArray maskedHeaderLine(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    if (colon >= 0 && sameName(line.left(colon), "Authorization"))
        return line.left(colon + 1) + ' ' + Mask;
    return line;
}

} // namespace

void RequestParams::append(const QString& name, const QString& value) {
    pairs_.append({name, value});
}

bool RequestParams::contains(const QString& name) const {
    return find(name) != nullptr;
}

QString RequestParams::value(const QString& name) const {
    const auto* pair = find(name);
    return pair ? pair->second : QString();
}

// A linear scan in append order with case-insensitive names: the first pair appended for a name
// wins, and later duplicates are kept but never found.
const QPair<QString, QString>* RequestParams::find(const QString& name) const {
    for (const auto& pair : pairs_)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return &pair;
    return nullptr;
}

WebRequest ParseWebRequest(const RawRequest& raw) {
    WebRequest request;
    const qsizetype query = raw.target.indexOf('?');
    // The path is decoded with '+' kept as it is, because only form data uses '+' for a space.
    request.document = PercentDecoded(query < 0 ? raw.target : raw.target.left(query), false);

    // Body pairs go in before query pairs, so for a name present in both, value() returns the
    // body's value.
    if (isFormBody(raw.headers))
        for (const auto& [name, value] : ParseUrlEncoded(raw.body))
            request.params.append(name, value);
    if (query >= 0)
        for (const auto& [name, value] : ParseUrlEncoded(raw.target.mid(query + 1)))
            request.params.append(name, value);

    // Every Cookie header adds its session values. Only the first Authorization header that yields
    // credentials sets basic; a malformed one leaves basic empty, so a later header is still
    // tried.
    for (const auto& [name, value] : raw.headers) {
        if (sameName(name, "Cookie"))
            appendSessionCookies(value, request.sessionCookies);
        else if (sameName(name, "Authorization") && !request.basic)
            request.basic = basicCredentials(value);
    }
    request.head = raw.head;
    request.remoteAddr = raw.remoteAddr;
    request.remotePort = raw.remotePort;
    return request;
}

// Decodes into bytes first and reads them as UTF-8 only once at the end, so a multi-byte character
// spread over several escapes comes out whole.
QString PercentDecoded(const QByteArray& text, bool plusIsSpace) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // The test i + 2 < size requires both hex digits to be present. A '%' near the end, or one
        // followed by a non-hex character, is copied unchanged, e.g. "50%" stays "50%" and "%4g"
        // stays "%4g".
        if (c == '%' && i + 2 < text.size() && hexValue(text.at(i + 1)) >= 0 &&
            hexValue(text.at(i + 2)) >= 0) {
            bytes.append(
                static_cast<char>(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2))));
            // Skips the two digits just used; the loop's ++i then moves past them.
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            bytes.append(' ');
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
}

QList<QPair<QString, QString>> ParseUrlEncoded(const QByteArray& text) {
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray& piece : text.split('&')) {
        // Empty pieces, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (piece.isEmpty())
            continue;
        // Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0)
            pairs.append({PercentDecoded(piece, true), QString()});
        else
            pairs.append({PercentDecoded(piece.left(equals), true),
                          PercentDecoded(piece.mid(equals + 1), true)});
    }
    return pairs;
}

QString MaskedHead(const QByteArray& head) {
    // Splits on LF and drops a trailing CR, so heads ending lines with CR LF or with bare LF both
    // work. The first line is treated as the request line and every later one as a header line.
    QList<QByteArray> lines = head.split('\n');
    QByteArray text;
    bool first = true;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The blank line that ends the head is not part of the log line.
        if (line.isEmpty())
            break;
        // Every kept line is written back with CR LF, whatever ending it was received with.
        text += (first ? maskedRequestLine(line) : maskedHeaderLine(line)) + "\r\n";
        first = false;
    }
    return QString::fromUtf8(text);
}

// A Connection header may list several tokens, e.g. "Upgrade, Keep-Alive" gives true; any other
// list, and an empty header, gives false.
bool WantsKeepAlive(const QByteArray& connectionHeader) {
    for (const QByteArray& token : connectionHeader.split(','))
        if (sameName(token, "keep-alive"))
            return true;
    return false;
}
