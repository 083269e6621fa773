/*
 * Builds the recent-calls page body and handles the delete links it carries. LastCalls writes the
 * title bar and table head, then writeCallRows has CallRows render the rows in blocks across up to
 * four threads and appends them to the KeptPageWriter in list order. After the table, it collects
 * the lines that name no call into dropped. CallRows works out each folder's escaped message link
 * and the indices of the call entries once, so that each row depends only on its call and its
 * place. deleteQuery and parseDeleteQuery write and read the place-and-entry query of a row's
 * delete link, and deleteNamedEntry acts on it.
 */
#include "web/LastCallsPage.h"

#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"
#include "calldata/mdlContacts.h"
#include "common/CallRecord.h"
#include "common/CallTypes.h"
#include "common/RecordFile.h"
#include "web/PageFrame.h"

#include <QThread>
#include <QUrl>

#include <algorithm>
#include <future>
#include <vector>

namespace zolt::web {

namespace {

const QString kEnd = QStringLiteral("\r\n");

// The message link of a folder's calls, up to their file names (which hold
// no "\" or "/"): "/" between the folder key's names, which every client
// follows as it stands; each name is percent-encoded so that "#", "%" or
// blanks cannot cut the link short.
QString messageHref(const QString& folderKey) {
    // Worked trace: the folder key "\Data\Msg\" gives "messages/Data/Msg/", and a name such as
    // "a#b" becomes "a%23b". The leading "\" flushes an empty part before its "/".
    QString href = QStringLiteral("messages");
    QString part;
    auto flush = [&] {
        href += QString::fromLatin1(QUrl::toPercentEncoding(part));
        part.clear();
    };
    for (const QChar c : folderKey) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/')) {
            flush();
            href += QLatin1Char('/');
        } else {
            part += c;
        }
    }
    flush();
    return href;
}

QString headerRow() {
    QString row = QStringLiteral("<tr style=\"font-size:10pt\">");
    // The last, empty title heads the column of delete links.
    for (const char* title : {"Type", "Length", "Date-Time", "Name", "Number", "Contact", ""}) {
        row += QStringLiteral("<td align=\"center\" bgcolor=\"#FEBE47\" height=\"25\" valign=\"bottom\">"
                              "<font face=\"Arial\" color=\"#FFFFFF\"><b>") +
               QLatin1String(title) + QStringLiteral("</b></font></td>");
    }
    return row + QStringLiteral("</tr>") + kEnd;
}

// Text escaped for HTML, in UTF-8: most texts are plain ASCII, copied as
// they are.
void appendEscaped(QByteArray& out, const QString& text) {
    // Grows out by one byte per UTF-16 unit up front, which is exactly enough when the whole text
    // is ASCII. At the first non-ASCII or special character, the bytes copied so far are cut off
    // and the whole text goes through escapeHtml and UTF-8 instead. For example, "Tom & Jo" falls
    // back at the "&".
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == u'&' || u == u'<' || u == u'>' || u == u'"') {
            out.truncate(start);
            out += escapeHtml(text).toUtf8();
            return;
        }
        *to++ = char(u);
    }
}

// The rows of the calls a list names, made in blocks on a few threads at
// once and handed on in order: a row depends only on its call and its place.
class CallRows {
public:
    explicit CallRows(const mdlCalls::RecentCalls& calls)
        : calls_(calls), contactNames_(mdlContacts::ContactNames::load()) {
        // hrefs_ is indexed by folder number, the same number appendRow reads from
        // entry(i).folder.
        hrefs_.reserve(size_t(calls.folderCount()));
        for (int f = 0; f < calls.folderCount(); ++f)
            hrefs_.push_back(escapeHtml(messageHref(calls.folderKey(f))).toUtf8());
        // shown_ holds only the indices of call entries. Places count these, so numbering skips
        // lines that are not calls.
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls.entry(i).isCall())
                shown_.push_back(i);
        }
    }
    qsizetype count() const { return qsizetype(shown_.size()); }

    // Rows first to first + n - 1 (counted from 0), in UTF-8.
    QByteArray make(qsizetype first, qsizetype n) const {
        QByteArray rows;
        // This is only a capacity hint; rows longer than the estimate still grow the array.
        rows.reserve(n * 900); // a row is about 850 bytes
        for (qsizetype k = first; k < first + n; ++k)
            appendRow(rows, int(k + 1), shown_[size_t(k)]);
        return rows;
    }

private:
    // One row, straight in UTF-8.
    void appendRow(QByteArray& out, int place, qsizetype i) const {
        // place is 1-based: odd places get white rows and even ones the other colour, so rows
        // alternate.
        const char* colour = place % 2 == 1 ? "#ffffff" : "#EAEFF2";
        // Opens a cell in the row's colour; only the type cell is given height 25. The content
        // lambda then writes straight into out.
        const auto cell = [&](bool tall, const auto& content) {
            out += "<td bgcolor=\"";
            out += colour;
            out += tall ? "\" align=\"center\" height=\"25\"><font face=\"Arial\" size=\"2\">"
                        : "\" align=\"center\"><font face=\"Arial\" size=\"2\">";
            content();
            out += "</font></td>";
        };
        const CallRecord rec = calls_.record(i);
        const QString type = rec.CallType.text();
        const QString name = rec.CallerName.text();
        const QString number = rec.CallerNumber.text();
        out += "<tr style=\"font-size:10pt\">";
        cell(true, [&] {
            // No message shows dots, an outgoing call shows its word without a link, and every
            // other type links to its folder's link followed by the percent-encoded message file
            // name.
            if (type == calltype::kNoMessage) {
                out += "....";
            } else if (type == calltype::kOutgoing) {
                out += GetTypeString(type).toUtf8(); // an outgoing call keeps no wave file
            } else {
                out += "<a href=\"";
                out += hrefs_[size_t(calls_.entry(i).folder)];
                out += QUrl::toPercentEncoding(MessageFileName(rec));
                out += "\">";
                appendEscaped(out, GetTypeString(type));
                out += "</a>";
            }
        });
        cell(false, [&] {
            // The length stays empty when there is no message.
            if (type != calltype::kNoMessage)
                appendEscaped(out, rec.MsgLength.text());
        });
        cell(false, [&] {
            appendEscaped(out, rec.CallDate.text());
            out += '-';
            appendEscaped(out, rec.CallTime.text());
        });
        cell(false, [&] { appendEscaped(out, name); });
        cell(false, [&] { appendEscaped(out, number); });
        cell(false, [&] { appendEscaped(out, contactNames_.name(name, number)); });
        cell(false, [&] {
            out += "<a href=\"/del?call=";
            // The query carries the row's place and the raw list line. It is escaped because it
            // contains "&" and may contain quotes.
            appendEscaped(out, deleteQuery(place, calls_.line(i)));
            out += "\"><font color=\"#FF0000\">Delete</font></a>";
        });
        out += "</tr>\r\n";
    }

    const mdlCalls::RecentCalls& calls_;
    const mdlContacts::ContactNames contactNames_;
    std::vector<QByteArray> hrefs_; // each folder's message link, escaped
    std::vector<qsizetype> shown_;
};

// Rows each thread makes at a time, and the threads: a few blocks in flight
// keep a long page's memory small.
constexpr qsizetype kBlockRows = 2048;
constexpr int kMostThreads = 4;

// False when cancelled on the way.
bool writeCallRows(KeptPageWriter& out, const mdlCalls::RecentCalls& calls, const std::atomic_bool* cancel) {
    const CallRows rows(calls);
    // The thread count comes from idealThreadCount, kept between 1 and kMostThreads.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
    // Each round covers threads * kBlockRows rows. For example, with 4 threads and 10000 rows,
    // round one makes blocks from 0, 2048, 4096 and 6144; round two starts at 8192 and makes only
    // block 0, which holds 1808 rows.
    for (qsizetype first = 0; first < rows.count(); first += threads * kBlockRows) {
        // Cancel is looked at only between rounds, so a round already started runs to its end.
        if (cancel && *cancel)
            return false;
        const auto block = [&](int t) {
            const qsizetype from = std::min(rows.count(), first + t * kBlockRows);
            return rows.make(from, std::min(rows.count(), from + kBlockRows) - from);
        };
        std::vector<std::future<QByteArray>> others;
        // Other blocks are started only where rows remain for them.
        for (int t = 1; t < threads && first + t * kBlockRows < rows.count(); ++t)
            others.push_back(std::async(std::launch::async, block, t));
        // Block 0 is made on this thread while the others run. Taking get() in t order keeps the
        // rows in list order.
        out.appendUtf8(block(0));
        for (auto& other : others)
            out.appendUtf8(other.get());
    }
    return true;
}

} // namespace

QString GetTypeString(const QString& sType) {
    if (sType == calltype::kOutgoing)
        return QStringLiteral("Empty Out");
    if (sType == calltype::kMessage)
        return QStringLiteral("Message");
    if (sType == calltype::kRecorded)
        return QStringLiteral("Record In");
    if (sType == calltype::kOutgoingRecorded)
        return QStringLiteral("Record Out");
    return {};
}

QString deleteQuery(int place, const QString& entry) {
    return QString::number(place) + QStringLiteral("&id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(entry));
}

bool LastCalls(KeptPageWriter& out, const mdlCalls::RecentCalls& calls, const QString& nowHtml,
               QStringList& dropped, const std::atomic_bool* cancel) {
    out.append(titleBar(QStringLiteral("Calls") + kEnd + QStringLiteral("List -"),
                        QStringLiteral("| <font size=\"2\">") + QString::number(calls.size()) +
                            QStringLiteral(" Calls</font>"),
                        nowHtml));
    out.append(
        QStringLiteral("<table width=\"600\" border=\"1\" style=\"border-collapse: collapse\" "
                       "bordercolor=\"#EAEFF2\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#FEBE47\">") +
        kEnd + headerRow());
    if (!writeCallRows(out, calls, cancel))
        return false;
    out.append(QStringLiteral("</table>") + kEnd);
    // These are the entries that are not calls, handed back for the caller to drop once the page
    // is done.
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (!calls.entry(i).isCall())
            dropped.append(calls.line(i));
    }
    return true;
}

std::optional<DeleteLink> parseDeleteQuery(const QString& query) {
    // For example, "3&id=a%20b" gives place 3 and entry "a b".
    const qsizetype amp = query.indexOf(QStringLiteral("&id="));
    if (amp < 0)
        return std::nullopt;
    DeleteLink link;
    link.entry = QString::fromUtf8(QByteArray::fromPercentEncoding(query.mid(amp + 4).toLatin1()));
    if (link.entry.isEmpty())
        return std::nullopt;
    bool ok = false;
    // A place that is not a number leaves place empty, and deleteNamedEntry then refuses the link.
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
    // Only reached when the entry still appears among the list's lines. DeleteLastEntry is given
    // both the place and the entry.
    return mdlCalls::DeleteLastEntry(*link.place, link.entry);
}

} // namespace zolt::web
