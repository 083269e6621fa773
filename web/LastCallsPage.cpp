#include "web/LastCallsPage.h"

#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"
#include "calldata/mdlContacts.h"
#include "common/CallRecord.h"
#include "common/RecordFile.h"
#include "web/PageFrame.h"

#include <QUrl>

#include <optional>
#include <vector>

namespace zolt::web {

namespace {

const QString kEnd = QStringLiteral("\r\n");
const QString kWhite = QStringLiteral("#ffffff");
const QString kShade = QStringLiteral("#EAEFF2");

// Appended in place: a page of a thousand calls has seven thousand cells.
void appendCell(QString& out, const QString& colour, const QString& content, bool tall = false) {
    out += QLatin1String("<td bgcolor=\"");
    out += colour;
    out += QLatin1String("\" align=\"center\"");
    if (tall)
        out += QLatin1String(" height=\"25\"");
    out += QLatin1String("><font face=\"Arial\" size=\"2\">");
    out += content;
    out += QLatin1String("</font></td>");
}

// The message link of a folder's calls, up to their file names (which hold
// no "\\" or "/"). The folder key's backslashes are kept, which browsers send
// as "/"; each name between them is percent-encoded so that "#", "%" or
// blanks of a name cannot cut the link short.
QString messageHref(const QString& folderKey) {
    QString href = QStringLiteral("messages");
    QString part;
    auto flush = [&] {
        href += QString::fromLatin1(QUrl::toPercentEncoding(part));
        part.clear();
    };
    for (const QChar c : folderKey) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/')) {
            flush();
            href += QLatin1Char('\\');
        } else {
            part += c;
        }
    }
    flush();
    return href;
}

// hrefPrefix: the folder's message link, escaped, up to the file name.
void appendTypeCell(QString& out, const QString& colour, const QString& type, const QString& hrefPrefix,
                    const CallRecord& rec) {
    if (type == QStringLiteral("0"))
        return appendCell(out, colour, QStringLiteral("...."), true);
    // An outgoing call keeps no wave file: its word stays plain text.
    if (type == QStringLiteral("1"))
        return appendCell(out, colour, GetTypeString(type), true);
    appendCell(out, colour,
               QStringLiteral("<a href=\"") + hrefPrefix +
                   QString::fromLatin1(QUrl::toPercentEncoding(MessageFileName(rec))) +
                   QStringLiteral("\">") + escapeHtml(GetTypeString(type)) + QStringLiteral("</a>"),
               true);
}

QString headerRow() {
    QString row = QStringLiteral("<tr style=\"font-size:10pt\">");
    for (const char* title : {"Type", "Length", "Date-Time", "Name", "Number", "Contact", ""}) {
        row += QStringLiteral("<td align=\"center\" bgcolor=\"#FEBE47\" height=\"25\" valign=\"bottom\">"
                              "<font face=\"Arial\" color=\"#FFFFFF\"><b>") +
               QLatin1String(title) + QStringLiteral("</b></font></td>");
    }
    return row + QStringLiteral("</tr>") + kEnd;
}

// The message link of each folder up to the call's file name, and whether
// that is known yet.
class FolderLinks {
public:
    explicit FolderLinks(const mdlCalls::RecentCalls& calls)
        : calls_(calls), hrefs_(size_t(calls.folderCount())) {}
    const QString& prefix(int folder) {
        auto& href = hrefs_[size_t(folder)];
        if (!href)
            href = escapeHtml(messageHref(calls_.folderKey(folder)));
        return *href;
    }

private:
    const mdlCalls::RecentCalls& calls_;
    std::vector<std::optional<QString>> hrefs_;
};

// Handed on in pieces of about this many characters.
constexpr qsizetype kPieceChars = 256 * 1024;

// One row per line that names a call; the other lines go to dropped.
// False when cancelled on the way.
bool appendCallRows(const PageSink& out, QString& piece, const mdlCalls::RecentCalls& calls,
                    QStringList& dropped, const std::atomic_bool* cancel) {
    const auto contactNames = mdlContacts::ContactNames::load();
    FolderLinks links(calls);
    QString colour = kWhite;
    int place = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (cancel && i % 256 == 0 && *cancel)
            return false;
        const mdlCalls::RecentCalls::Entry& entry = calls.entry(i);
        if (!entry.isCall()) {
            dropped.append(calls.line(i));
            continue;
        }
        ++place;
        const CallRecord rec = calls.record(i);
        const QString type = rec.CallType.text();
        const QString name = rec.CallerName.text();
        const QString number = rec.CallerNumber.text();
        piece += QLatin1String("<tr style=\"font-size:10pt\">");
        appendTypeCell(piece, colour, type, links.prefix(entry.folder), rec);
        appendCell(piece, colour, type == QStringLiteral("0") ? QString() : escapeHtml(rec.MsgLength.text()));
        appendCell(piece, colour, escapeHtml(rec.CallDate.text() + QLatin1Char('-') + rec.CallTime.text()));
        appendCell(piece, colour, escapeHtml(name));
        appendCell(piece, colour, escapeHtml(number));
        appendCell(piece, colour, escapeHtml(contactNames.name(name, number)));
        appendCell(piece, colour,
                   QStringLiteral("<a href=\"/del?call=") + escapeHtml(deleteQuery(place, calls.line(i))) +
                       QStringLiteral("\"><font color=\"#FF0000\">Delete</font></a>"));
        piece += QLatin1String("</tr>");
        piece += kEnd;
        colour = colour == kWhite ? kShade : kWhite;
        if (piece.size() >= kPieceChars) {
            out(piece);
            piece.resize(0);
        }
    }
    return true;
}

} // namespace

QString GetTypeString(const QString& sType) {
    if (sType == QStringLiteral("1"))
        return QStringLiteral("Empty Out");
    if (sType == QStringLiteral("2"))
        return QStringLiteral("Message");
    if (sType == QStringLiteral("3"))
        return QStringLiteral("Record In");
    if (sType == QStringLiteral("4"))
        return QStringLiteral("Record Out");
    return {};
}

QString deleteQuery(int place, const QString& entry) {
    return QString::number(place) + QStringLiteral("&id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(entry));
}

bool LastCalls(const PageSink& out, const mdlCalls::RecentCalls& calls, const QString& nowHtml,
               QStringList& dropped, const std::atomic_bool* cancel) {
    QString piece = titleBar(QStringLiteral("Calls") + kEnd + QStringLiteral("List -"),
                             QStringLiteral("| <font size=\"2\">") + QString::number(calls.size()) +
                                 QStringLiteral(" Calls</font>"),
                             nowHtml);
    // The title bar on its own: it holds the time of the request.
    out(piece);
    piece.clear();
    piece.reserve(kPieceChars + 4096);
    piece +=
        QStringLiteral("<table width=\"600\" border=\"1\" style=\"border-collapse: collapse\" "
                       "bordercolor=\"#EAEFF2\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#FEBE47\">") +
        kEnd;
    piece += headerRow();
    if (!appendCallRows(out, piece, calls, dropped, cancel))
        return false;
    piece += QStringLiteral("</table>") + kEnd;
    out(piece);
    return true;
}

std::optional<DeleteLink> parseDeleteQuery(const QString& query) {
    const qsizetype amp = query.indexOf(QStringLiteral("&id="));
    if (amp < 0)
        return std::nullopt;
    DeleteLink link;
    link.entry = QString::fromUtf8(QByteArray::fromPercentEncoding(query.mid(amp + 4).toLatin1()));
    if (link.entry.isEmpty())
        return std::nullopt;
    bool ok = false;
    if (const int place = query.left(amp).toInt(&ok); ok)
        link.place = place;
    return link;
}

bool deleteNamedEntry(const QString& appFolder, const DeleteLink& link) {
    if (!link.place)
        return false;
    const auto path = lastListPath(appFolder);
    if (!path)
        return false;
    // Nothing to change: leave the file as it is.
    const auto current = records::readTextFile(*path);
    if (!current || !splitLastLines(*current).contains(link.entry))
        return false;
    return mdlCalls::DeleteLastEntry(*link.place, link.entry);
}

} // namespace zolt::web
