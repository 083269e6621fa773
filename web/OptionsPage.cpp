/*
 * Builds the answering options page and applies a posted copy of its form. readAnsweringOptions
 * reads the three stored values, OptionsPage renders them as three drop-down lists with the stored
 * choice marked, and SetOptions decodes the url-encoded body and writes each recognized field back
 * as text. The reader and the writer both set reg.Subkey first, because the subkey is state held
 * on reg that decides where every read and write goes.
 */
#include "web/OptionsPage.h"

#include "common/SettingNames.h"
#include "web/PageFrame.h"

#include <QUrl>

namespace zolt::web {

namespace {

// Every row ends with CR LF, like the page frame pieces it is joined to.
const QString kEnd = QStringLiteral("\r\n");
// This range both limits the ring choices shown and decides which posted counts SetOptions stores,
// so the page never offers a count that would be refused.
constexpr int kMinRings = 1;
constexpr int kMaxRings = 20;

// The text goes into the page as HTML; the callers here pass only fixed words and numbers.
QString option(const QString& text, bool selected) {
    return (selected ? QStringLiteral("<option selected>") : QStringLiteral("<option>")) + text +
           QStringLiteral("</option>");
}

// An empty grey row that separates the settings rows.
QString spacerRow() {
    return QStringLiteral("<tr><td width=\"50%\" valign=\"top\" bgcolor=\"#F2F4F7\">&nbsp;</td>"
                          "<td width=\"50%\" valign=\"top\" bgcolor=\"#F2F4F7\">&nbsp;</td></tr>") +
           kEnd;
}

// left is inserted as HTML; right is wrapped in an Arial font element.
QString row(const QString& left, const QString& right) {
    return QStringLiteral("<tr><td width=\"50%\" valign=\"top\">") + left +
           QStringLiteral("</td><td width=\"50%\" valign=\"top\"><font face=\"Arial\">") + right +
           QStringLiteral("</font></td></tr>") + kEnd;
}

// Form decoding turns '+' into a space before percent-decoding, so an encoded plus survives:
// "a+b%2B" becomes "a b+". Doing it in the other order would turn that decoded '+' into a space
// too.
QString formValue(const QByteArray& raw) {
    QByteArray value = raw;
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

} // namespace

// Only the exact text "1" counts as on, so a missing or different value shows as off.
AnsweringOptions readAnsweringOptions(RegistryRoutines& reg) {
    reg.Subkey = settings::TabAnsweringMachine::key;
    AnsweringOptions values;
    values.run = reg.text(settings::TabAnsweringMachine::chkRunAnsIfNotAnswered) == QStringLiteral("1");
    values.rings = reg.number(settings::TabAnsweringMachine::txtNumOfRing);
    values.messages = reg.text(settings::TabAnsweringMachine::cmdRecordMessage) == QStringLiteral("1");
    return values;
}

const QString kOptionsKeptNotice = QStringLiteral(
    "Your change is not stored yet: another program holds the settings locked just now. The "
    "service answers calls with it from now on and stores it as soon as the settings are free.");
const QString kOptionsKeptFullNotice = QStringLiteral(
    "Your change is not stored yet: the disk holding the settings is full. The service answers "
    "calls with it from now on and stores it as soon as the disk has room.");
const QString kOptionsHeldFullNotice = QStringLiteral(
    "Your change is not stored: the disk holding the settings is full and has no room set aside to keep "
    "it. The service answers calls with it while it runs; if it stops before the disk has room, the "
    "change is lost. Make room on the disk and send it again.");

// nowHtml goes into the title bar unescaped; PageCache passes kNowMark there so the time can be
// put in for each request.
QString OptionsPage(const AnsweringOptions& values, const QString& nowHtml, const QString& notice) {
    const bool run = values.run;
    const long rings = values.rings;
    const bool messages = values.messages;

    QString out = titleBar(QStringLiteral("Options"), QString(), nowHtml);
    // The notice is plain text, so it is escaped before it is shown in red bold above the form.
    if (!notice.isEmpty())
        out += QStringLiteral("<p><font face=\"Arial\" color=\"#C00000\"><b>") + escapeHtml(notice) +
               QStringLiteral("</b></font></p>") + kEnd;
    out += QStringLiteral("<form method=\"POST\">") + kEnd;
    out += QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                          "collapse\" bordercolor=\"#111111\" width=\"600\" height=\"60\">") +
           kEnd;
    out += spacerRow();
    out += row(QStringLiteral("Run answering machine"),
               QStringLiteral("<select size=\"1\" name=\"RunAnsweringMachine\">") +
                   option(QStringLiteral("On"), run) + option(QStringLiteral("Off"), !run) +
                   QStringLiteral("</select>"));
    out += spacerRow();
    QString ringOptions;
    // Only the option equal to rings is marked: rings 3 marks "3". A stored 0 or 25 marks none,
    // and the browser then shows the first option.
    for (int n = kMinRings; n <= kMaxRings; ++n)
        ringOptions += option(QString::number(n), n == rings);
    out += row(QStringLiteral("Ring to answer"), QStringLiteral("<font size=\"1\"><select size=\"1\" "
                                                                "name=\"NumOfRings\">") +
                                                     ringOptions + QStringLiteral("</select></font>"));
    out += spacerRow();
    out += row(QStringLiteral("Get Messages from caller"),
               QStringLiteral("<font size=\"1\"><select size=\"1\" name=\"GetMessages\">") +
                   option(QStringLiteral("Yes"), messages) + option(QStringLiteral("No"), !messages) +
                   QStringLiteral("</select></font>"));
    out += spacerRow();
    out += row(QStringLiteral("&nbsp;"), QStringLiteral("<input type=\"submit\" value=\"Update\" "
                                                        "style=\"float: right\">"));
    out += QStringLiteral("</table>") + kEnd + QStringLiteral("</form>") + kEnd;
    return out;
}

// Fields are handled one at a time in body order, so a repeated name is written twice and the last
// write stays. Names are compared as raw bytes without decoding, and unknown names are skipped. A
// failed write is noted and the loop goes on with the next field.
QStringList SetOptions(RegistryRoutines& reg, const QByteArray& body) {
    QStringList problems;
    // The subkey is set again before every write, so each value lands under the answering-machine
    // key even if reg was pointed elsewhere in between.
    auto write = [&](const QString& name, const QString& value) {
        reg.Subkey = settings::TabAnsweringMachine::key;
        if (!reg.SetRegistryValue(name, value, settings::REG_SZ))
            problems.append(QStringLiteral("Cannot write ") + name);
    };
    for (const QByteArray& field : body.split('&')) {
        // A field without '=' is skipped; an empty body gives one empty field and writes nothing.
        const qsizetype eq = field.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = field.left(eq);
        const QString value = formValue(field.mid(eq + 1));
        if (name == "RunAnsweringMachine") {
            // "on" in any letter case stores "1"; anything else, including an empty value, stores
            // "0".
            write(settings::TabAnsweringMachine::chkRunAnsIfNotAnswered,
                  value.compare(QStringLiteral("on"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                                : QStringLiteral("0"));
        } else if (name == "NumOfRings") {
            bool ok = false;
            const int rings = value.toInt(&ok);
            // The comparison with the number's own text refuses forms such as "05" that toInt
            // accepts, so only the plain digits the page offers are stored. The problem text keeps
            // at most 32 characters of the posted value.
            if (ok && rings >= kMinRings && rings <= kMaxRings && value == QString::number(rings))
                write(settings::TabAnsweringMachine::txtNumOfRing, value);
            else
                problems.append(QStringLiteral("Ring count out of range: ") + value.left(32));
        } else if (name == "GetMessages") {
            write(settings::TabAnsweringMachine::cmdRecordMessage,
                  value.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                                 : QStringLiteral("0"));
        }
    }
    return problems;
}

} // namespace zolt::web
