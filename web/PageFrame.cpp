/*
 * Supplies the fixed HTML pieces that frame each page, the escaping that inserted text goes
 * through, the current-time text and the title bar. Callers join the pieces in order: TopPage,
 * then optionally Links, then the page body, and for the calls page BottomPage.
 */
#include "web/PageFrame.h"

#include "common/Clock.h"
#include "common/DateFormats.h"

#include <algorithm>

namespace zolt::web {

namespace {
const QString kEnd = QStringLiteral("\r\n");
}

// Opens the html and body elements and sets 10pt text for the body and table rows.
QString TopPage() {
    return QStringLiteral("<html>\r\n"
                          "<head><meta http-equiv=\"Content-Language\" content=\"en-us\">\r\n"
                          "<style> body { font-size:10pt }</style>\r\n"
                          "<style>tr { font-size:10pt }</style></head>\r\n"
                          "<body>\r\n");
}

// A centred bar of relative links to the calls, journal and options pages.
QString Links() {
    return QStringLiteral("<div align=\"center\">\r\n"
                          "<center>\r\n"
                          "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                          "collapse\" bordercolor=\"#111111\" width=\"600\" id=\"AutoNumber4\">\r\n"
                          "<tr>\r\n"
                          "<td width=\"100%\"><font face=\"Arial\" color=\"#0000FF\"><a href=\"calls\">Calls "
                          "List</a> - <a href=\"Journal\">Journal</a> - <a href=\"Options\">Options</a> "
                          "</font></td>\r\n"
                          "</tr>\r\n"
                          "</table>\r\n"
                          "</center>\r\n"
                          "</div>\r\n");
}

QString BottomPage(const QString& appTitle) {
    // The product title is escaped; the piece closes the html element.
    return kEnd + QStringLiteral("<br><br><font face=\"Arial\" size=\"1\">") + escapeHtml(appTitle) +
           QStringLiteral("</font>") + kEnd + QStringLiteral("</html>");
}

QString escapeHtml(const QString& text) {
    // Most texts hold nothing to escape: they are shared as they are.
    const auto special = [](QChar c) {
        // For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;. Because '<' is always
        // escaped, no escaped text can contain kNowMark.
        return c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
               c == QLatin1Char('"');
    };
    // With nothing to replace, the original string is returned without building a new one.
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    // The result is at least as long as the input, so that much is reserved up front.
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString nowText() {
    const QDateTime t = now();
    return shortDate(t.date()) + QLatin1Char(' ') + systemTime(t.time());
}

// titleHtml, nowHtml and trailerHtml are inserted as given; callers escape them.
QString titleBar(const QString& titleHtml, const QString& trailerHtml, const QString& nowHtml) {
    return QStringLiteral(
               "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"600\" height=\"60\">") +
           kEnd +
           QStringLiteral("<tr><td bgcolor=\"#3366FF\" align=\"left\"><font face=\"Arial\" color=\"#FFFFFF\">"
                          "&nbsp;<b><font size=\"4\">") +
           titleHtml + QStringLiteral("</font></b> <font size=\"2\">") + nowHtml + QStringLiteral("</font>") +
           trailerHtml + QStringLiteral("</font></td></tr>") + kEnd + QStringLiteral("</table>") + kEnd;
}

} // namespace zolt::web
