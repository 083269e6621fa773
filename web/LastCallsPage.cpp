#include "web/LastCallsPage.h"

#include "calldata/mdlCalls.h"
#include "calldata/mdlContacts.h"
#include "common/CallRecord.h"
#include "common/RecordFile.h"
#include "web/PageFrame.h"

#include <QUrl>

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

// The message link keeps the folder key's backslashes, which browsers send as
// "/"; each name between them is percent-encoded so that "#", "%" or blanks
// of a caller's name cannot cut the link short.
QString messageHref(const QString& folderKey, const QString& fileName) {
    QString href = QStringLiteral("messages");
    const QString target = folderKey + fileName;
    QString part;
    auto flush = [&] {
        href += QString::fromLatin1(QUrl::toPercentEncoding(part));
        part.clear();
    };
    for (const QChar c : target) {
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

void appendTypeCell(QString& out, const QString& colour, const QString& type, const QString& folderKey,
                    const CallRecord& rec) {
    if (type == QStringLiteral("0"))
        return appendCell(out, colour, QStringLiteral("...."), true);
    // An outgoing call keeps no wave file: its word stays plain text.
    if (type == QStringLiteral("1"))
        return appendCell(out, colour, GetTypeString(type), true);
    appendCell(out, colour,
               QStringLiteral("<a href=\"") + escapeHtml(messageHref(folderKey, MessageFileName(rec))) +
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

// One row per readable list entry; the lines of unreadable ones go to
// dropped. The record files are released before the list is rewritten.
// False when cancelled on the way.
bool appendCallRows(QString& out, const QStringList& lines, QStringList& dropped,
                    const std::atomic_bool* cancel) {
    out.reserve(out.size() + lines.size() * 900); // a row is about 850 characters
    const auto contactNames = mdlContacts::ContactNames::load();
    mdlCalls::CallRecordReader reader;
    QString colour = kWhite;
    int place = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (cancel && i % 256 == 0 && *cancel)
            return false;
        const QString& line = lines[i];
        const LastEntry entry = parseLastLine(line);
        CallRecord rec;
        if (entry.recordNumber <= 0 || !reader.read(rec, entry.folderKey, entry.recordNumber)) {
            dropped.append(line);
            continue;
        }
        ++place;
        const QString type = rec.CallType.text();
        const QString name = rec.CallerName.text();
        const QString number = rec.CallerNumber.text();
        out += QLatin1String("<tr style=\"font-size:10pt\">");
        appendTypeCell(out, colour, type, entry.folderKey, rec);
        appendCell(out, colour, type == QStringLiteral("0") ? QString() : escapeHtml(rec.MsgLength.text()));
        appendCell(out, colour, escapeHtml(rec.CallDate.text() + QLatin1Char('-') + rec.CallTime.text()));
        appendCell(out, colour, escapeHtml(name));
        appendCell(out, colour, escapeHtml(number));
        appendCell(out, colour, escapeHtml(contactNames.name(name, number)));
        appendCell(out, colour,
                   QStringLiteral("<a href=\"/del?call=") + escapeHtml(deleteQuery(place, line)) +
                       QStringLiteral("\"><font color=\"#FF0000\">Delete</font></a>"));
        out += QLatin1String("</tr>");
        out += kEnd;
        colour = colour == kWhite ? kShade : kWhite;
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

bool LastCalls(QString& out, const QStringList& lines, const QString& nowHtml,
               const std::atomic_bool* cancel) {
    out += titleBar(QStringLiteral("Calls") + kEnd + QStringLiteral("List -"),
                    QStringLiteral("| <font size=\"2\">") + QString::number(lines.size()) +
                        QStringLiteral(" Calls</font>"),
                    nowHtml);
    out +=
        QStringLiteral("<table width=\"600\" border=\"1\" style=\"border-collapse: collapse\" "
                       "bordercolor=\"#EAEFF2\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#FEBE47\">") +
        kEnd;
    out += headerRow();

    QStringList dropped;
    if (!appendCallRows(out, lines, dropped, cancel))
        return false;
    out += QStringLiteral("</table>") + kEnd;

    mdlCalls::DropLastLines(dropped);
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
