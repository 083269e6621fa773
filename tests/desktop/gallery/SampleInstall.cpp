/*
 * Fills an installation folder with sample data so gallery windows show real rows: six recent
 * calls over today and yesterday, one call in the saved Family folder, an empty Work folder, three
 * contacts, journal lines and a German translation file. Calls are filed under keys in the
 * application's backslash form and stored through mdlCalls::AddCallRecord. Each call's folder is
 * first created on disk by turning its key into a path under appFolder. Dates count back from
 * now(), so the samples always fall on the current day and the days just before it.
 */
#include "tests/desktop/gallery/SampleInstall.h"

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/ContactRecord.h"
#include "common/Cp1252.h"
#include "common/DateFormats.h"
#include "common/JournalFormat.h"

#include <QDir>
#include <QFile>

namespace zolt::desktop::gallery {

namespace {

// One sample call: daysAgo counts back from today, so 0 is today. type, number and length are
// stored as given.
struct SampleCall {
    const char* type;
    const char* name;
    const char* number;
    int daysAgo;
    QTime time;
    const char* length;
    bool read;
    const char* notes;
};

// Builds a day folder's key with zero-padded parts: year in four digits, month and day in two, so
// month 3 day 7 give \03\07\.
QString dayKey(const QDate& day) {
    return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString nativeFolder(const QString& appFolder, const QString& key) {
    QString relative = key;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return appFolder + relative;
}

void addCall(const QString& appFolder, const QString& key, const SampleCall& c) {
    // The key's folder is made before the record is added to it.
    QDir().mkpath(nativeFolder(appFolder, key));
    // The call date comes from daysAgo, not from the key, so the Family call is dated three days
    // back whichever folder holds it.
    const QDate day = now().date().addDays(-c.daysAgo);
    CallRecord rec;
    rec.Emergency = QStringLiteral("0");
    rec.Flag = QStringLiteral("0");
    rec.CallType = QString::fromLatin1(c.type);
    rec.CallerName = QString::fromUtf8(c.name);
    rec.CallerNumber = QString::fromLatin1(c.number);
    rec.CallDate = shortDate(day);
    rec.CallTime = systemTime(c.time);
    rec.MsgLength = QString::fromLatin1(c.length);
    rec.LineIndex = QStringLiteral("0");
    // ReadMark is 1 for a read call and 0 for an unread one.
    rec.ReadMark = c.read ? QStringLiteral("1") : QStringLiteral("0");
    rec.Response = QStringLiteral("Answering machine");
    rec.Notes = QString::fromUtf8(c.notes);
    // Calls of the day folders are recent calls, as the service lists them.
    mdlCalls::AddCallRecord(rec, key, !key.startsWith(QStringLiteral("\\Data\\Log\\")), 20);
}

// Writes one encoded contact straight into the already open file, so records follow one another in
// call order.
void addContact(QFile& file, const char* contact, const char* name, const char* number, const char* notes) {
    ContactRecord rec;
    rec.ContactName = QString::fromUtf8(contact);
    rec.CallerName = QString::fromUtf8(name);
    rec.CallerNumber = QString::fromLatin1(number);
    rec.Notes = QString::fromUtf8(notes);
    file.write(rec.encode());
}

// When journal::filePath yields no path the lines are dropped. Otherwise they are appended, so
// several calls for the same day and kind build up one file.
void appendJournal(const QString& appFolder, journal::Kind kind, const QDate& day, const QByteArray& lines) {
    const auto path = journal::filePath(appFolder, kind, day);
    if (!path)
        return;
    QFile file(*path);
    if (file.open(QIODevice::Append))
        file.write(lines);
}

// A user-made translation (line 1 "1") whose category lines group the
// menus' texts, for the translation editor.
void addTranslation(const QString& appFolder) {
    // Line numbers not listed here stay empty strings in the file.
    const std::pair<int, const char*> lines[] = {
        {1, "1"},
        {10, "LTR"},
        {11, "OK"},
        {12, "Abbrechen"},
        {13, "Ausgehender Anruf"},
        {14, "Der Anrufbeantworter arbeitet weiter"},
        {15, "Ung\u00fcltige Eingabe"},
        {16, "Hier k\u00f6nnen nur die Ziffern 0 bis 9 eingegeben werden."},
        {17, "''Hauptfenster"},
        {18, "Verbindung zum Anrufbeantworter, bitte warten..."},
        {19, "Anrufe"},
        {20, "''Men\u00fc Datei"},
        {21, "Datei"},
        {22, "Details"},
        {23, "In Ordner speichern"},
        {24, "L\u00f6schen"},
        {25, "Neuer Ordner"},
        {26, "Ordner umbenennen"},
        {27, "Ordner l\u00f6schen"},
        {28, "Ausblenden"},
        {29, "Beenden"},
        {34, "''Men\u00fc Bearbeiten"},
        {35, "Bearbeiten"},
        {36, "Vorheriger Anruf"},
        {37, "N\u00e4chster Anruf"},
        {40, "Als gelesen markieren"},
        {41, "Als ungelesen markieren"},
        {49, "''Men\u00fc Ansicht"},
        {50, "Ansicht"},
        {59, "''Men\u00fc Extras"},
        {60, "Extras"},
        {61, "Antwortmodus"},
        {62, "Anrufereignisse"},
        {63, "Weiterleitung"},
    };
    // Sized 1001 so indexes 1 to 1000 are used directly; index 0 is never written.
    QStringList texts(1001);
    for (const auto& [n, text] : lines)
        texts[n] = QString::fromUtf8(text);
    QByteArray bytes;
    // All 1000 lines are written in Windows-1252 with CRLF ends, empty ones included, so line n of
    // the file holds texts[n].
    for (int n = 1; n <= 1000; ++n)
        bytes += toCp1252(texts.at(n)) + "\r\n";
    // An existing Deutsch file is overwritten. If it cannot be opened, no translation is written.
    QFile file(appFolder + QStringLiteral("/Trans/Deutsch"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

void fillSampleInstall(const QString& appFolder) {
    const QDate today = now().date();
    const SampleCall calls[] = {
        {"2", "Ann Example", "5551234", 1, QTime(9, 12, 40), "0:00:42", true, ""},
        {"0", "UNKNOWN", "UNKNOWN", 1, QTime(17, 3, 5), "0:00:00", true, ""},
        {"1", "Garden Shop", "5550199", 0, QTime(8, 30, 0), "0:02:10", true, ""},
        {"2", "Bob Sample", "5557788", 0, QTime(10, 45, 12), "0:00:18", false,
         "Call back about the invoice\r\nBefore Friday"},
        {"3", "Carol Test", "5553344", 0, QTime(11, 2, 55), "0:03:31", false, ""},
        {"2", "Ann Example", "5551234", 0, QTime(12, 20, 1), "0:00:09", false, ""},
    };
    // Each call's day folder follows its own daysAgo, so yesterday's two calls land in yesterday's
    // folder and today's four in today's.
    for (const SampleCall& c : calls)
        addCall(appFolder, dayKey(today.addDays(-c.daysAgo)), c);
    addCall(appFolder, QStringLiteral("\\Data\\Saved\\Family\\"),
            {"2", "Dan Sample", "5552020", 3, QTime(19, 0, 0), "0:01:02", true, "Birthday wishes"});
    // Work is only created, with no calls, so the tree shows an empty saved folder beside Family.
    QDir().mkpath(nativeFolder(appFolder, QStringLiteral("\\Data\\Saved\\Work\\")));

    // The contacts file is rewritten from scratch. If it cannot be opened, no contacts are added.
    QFile contacts(appFolder + QStringLiteral("/Data/Contactes"));
    if (contacts.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        addContact(contacts, "Ann", "Ann Example", "5551234", "Neighbour");
        addContact(contacts, "Garden Shop", "Garden Shop", "5550199", "Open 8 to 6");
        addContact(contacts, "Bob", "Bob Sample", "5557788", "");
    }

    // Journal times are offsets from t: plus 4 seconds gives 10:45:34, plus 3600 gives 11:45:30,
    // and plus 900 gives 11:00:30.
    const QTime t(10, 45, 30);
    appendJournal(appFolder, journal::Kind::Sys, today,
                  journal::sysLine(t, QStringLiteral("Line open"), 0, QStringLiteral("OpenLine")));
    appendJournal(
        appFolder, journal::Kind::Sys, today,
        journal::sysLine(t.addSecs(4), QStringLiteral("Simulated line"), 0, QStringLiteral("Init Tapi")));
    appendJournal(appFolder, journal::Kind::Sys, today,
                  journal::sysLine(t.addSecs(3600), QStringLiteral("Can't open comm without TAPI"), 0,
                                   QStringLiteral("LineOpen:CommConnect")));
    appendJournal(appFolder, journal::Kind::Calls, today,
                  journal::textLine(t, QStringLiteral("Incoming call from Bob Sample (5557788)")));
    appendJournal(appFolder, journal::Kind::Calls, today,
                  journal::textLine(t.addSecs(900),
                                    QStringLiteral("Caller Name : Carol Test     Caller Number : 5553344")));
    // The WWW line goes into yesterday's journal rather than today's.
    appendJournal(appFolder, journal::Kind::WWW, today.addDays(-1),
                  journal::textLine(t, QStringLiteral("GET / 200")));
    addTranslation(appFolder);
}

} // namespace zolt::desktop::gallery
