#pragma once

#include <QString>

namespace zolt::web {

// The pieces every page is framed with. Each line ends with CR LF.
QString TopPage();
QString Links();
// The calls page's footer with the product title; the only piece that closes
// the html element.
QString BottomPage(const QString& appTitle);

// "&", "<", ">" and the double quote as character references, for any text
// from a file, a record or a request that goes into a page.
QString escapeHtml(const QString& text);

// The current date and time in the system's formats, as the title bars show them.
QString nowText();

// Where a page shows the current time. Pages kept between requests are built
// with this mark in its place and get the time of each request put in; no
// text taken from a file or a request can produce it, since every such text
// is escaped.
inline const QString kNowMark = QStringLiteral("<!--now-->");

// The blue title bar of the calls and options pages: bold title words at
// size 4, then the date and time (nowHtml, already escaped) at size 2, then
// trailer.
QString titleBar(const QString& titleHtml, const QString& trailerHtml, const QString& nowHtml);

} // namespace zolt::web
