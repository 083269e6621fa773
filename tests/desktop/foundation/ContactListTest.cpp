/*
 * Tests mdlContactList's lookups, deletions and card openers against contacts files built with
 * ContactRecord::encode. contact(Fields) writes mode-specific fields only when a greeting or sound
 * is given, so other fields stay zero bytes. CapturingCard keeps each record that Open receives.
 * The last test runs this same binary again as a reader, chosen by environment variables, while
 * this process deletes records, and judges the reader by its exit code and output.
 */
#include "common/ContactRecord.h"
#include "common/ContactsFile.h"
#include "desktop/foundation/mdlContactList.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace zolt::desktop::test {
namespace {

using namespace mdlContactList;

struct Fields {
    const char* name;
    const char* number;
    const char* pic = nullptr;
    const char* greeting = nullptr; // answering mode "4" when set
    const char* sound = nullptr;    // events mode "3" when set
};

// A record as the contact card writes it: fields of modes not chosen hold zero bytes.
ContactRecord contact(const Fields& f) {
    ContactRecord r;
    r.ContactName = QString::fromLatin1(f.name);
    r.PicFileName = QString::fromLatin1(f.pic ? f.pic : "");
    r.CallerName = QStringLiteral("Caller ") + QString::fromLatin1(f.name);
    r.CallerNumber = QString::fromLatin1(f.number);
    // A greeting selects specific answering and fills the run, greeting, rings and record fields.
    // Without one, those fields stay zero bytes.
    r.AnsweringMode = f.greeting ? ContactAnswerMode::Specific : ContactAnswerMode::AsDefault;
    r.AnswerReserved = QStringLiteral("0");
    if (f.greeting) {
        r.RunAnsweringMachine = QStringLiteral("1");
        r.Greeting = QString::fromLatin1(f.greeting);
        r.NumOfRings = QStringLiteral("3");
        r.RecordMessage = QStringLiteral("1");
    }
    r.Emergency = QStringLiteral("0");
    r.EventsMode = f.sound ? ContactActionMode::Specific : ContactActionMode::AsDefault;
    if (f.sound)
        r.SoundFile = QString::fromLatin1(f.sound);
    r.ActionsMode = ContactActionMode::AsDefault;
    r.Notes = QStringLiteral("About ") + QString::fromLatin1(f.name);
    return r;
}

// A contact card that keeps what it was opened with.
class CapturingCard : public RecordingContactCard {
public:
    void Open(const QString& newOrEdit, const ContactRecord& record, long contactListIndex) override {
        RecordingContactCard::Open(newOrEdit, record, contactListIndex);
        opened.push_back(record);
    }
    std::vector<ContactRecord> opened;
};

class ContactListTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("Data"))));
        // Removes any earlier contacts file, so each test starts with none.
        QFile::remove(contactsFile());
    }
    QString contactsFile() const { return file(QStringLiteral("Data/Contactes")); }
    void store(const std::vector<ContactRecord>& records) {
        QByteArray bytes;
        for (const ContactRecord& r : records)
            bytes += r.encode();
        write(QStringLiteral("Data/Contactes"), bytes);
    }
    QByteArray stored() const { return read(QStringLiteral("Data/Contactes")); }
};

TEST_F(ContactListTest, LookupsCompareTrimmedFieldsExactly) {
    ContactRecord padded = contact({"Ann", "100", "ann.jpg"});
    // Stored with blanks around the name: a writer outside the card.
    padded.ContactName = QStringLiteral("  Ann ");
    // Bob and Bob twin share number 200 and one picture. Cid has an empty number and an empty
    // picture.
    store({padded, contact({"Bob", "200", "shared.jpg", "Bob hello", "ring.wav"}),
           contact({"Bob twin", "200", "shared.jpg"}), contact({"Cid", "", ""})});

    struct Case {
        const char* name;
        std::function<QString()> ask;
        QString expected;
    } cases[] = {
        {"Exists, trimmed", [] { return QString::number(ContactExists(QStringLiteral("Ann"))); }, "1"},
        {"Exists, case counts", [] { return QString::number(ContactExists(QStringLiteral("ann"))); }, "0"},
        {"Exists, given text not trimmed",
         [] { return QString::number(ContactExists(QStringLiteral(" Ann"))); }, "0"},
        {"By number, first of two", [] { return GetContactByNumber(QStringLiteral("200")); }, "Bob"},
        {"By number, none", [] { return GetContactByNumber(QStringLiteral("999")); }, ""},
        // The blank number of Cid is nobody's number.
        {"By number, empty", [] { return GetContactByNumber(QString()); }, ""},
        {"Greeting of a mode-4 contact", [] { return GetContactByGreeting(QStringLiteral("Bob hello")); },
         "Bob"},
        {"Greeting, empty name never finds zero bytes", [] { return GetContactByGreeting(QString()); }, ""},
        {"Sound of an events-3 contact", [] { return GetContactBySound(QStringLiteral("ring.wav")); }, "Bob"},
        {"Sound, empty name never finds zero bytes", [] { return GetContactBySound(QString()); }, ""},
        {"Picture of another",
         [] { return QString::number(PicUsedByOther(QStringLiteral("Bob"), QStringLiteral("shared.jpg"))); },
         "1"},
        {"Own picture only",
         [] { return QString::number(PicUsedByOther(QStringLiteral("Ann"), QStringLiteral("ann.jpg"))); },
         "0"},
        {"No picture: another without one",
         [] { return QString::number(PicUsedByOther(QStringLiteral("Ann"), QString())); }, "1"},
    };
    // A failing case is reported by its name, and the remaining cases still run.
    for (const Case& c : cases)
        EXPECT_EQ(c.ask(), c.expected) << c.name;
}

TEST_F(ContactListTest, RecordLookupsFillTheRecordAndGiveItsNumber) {
    const ContactRecord bob = contact({"Bob", "200"});
    store({contact({"Ann", "100"}), bob, contact({"Cid", ""})});

    ContactRecord rec;
    // The result is the 1-based record number, 2 for Bob, and rec receives the whole stored
    // record.
    EXPECT_EQ(GetContactRecord(QStringLiteral("Bob"), rec), 2);
    EXPECT_EQ(rec, bob);
    ContactRecord byNumber;
    EXPECT_EQ(FindContactByNumber(QStringLiteral("whoever"), QStringLiteral("200"), byNumber), 2);
    EXPECT_EQ(byNumber, bob);

    ContactRecord untouched = contact({"Zed", "0"});
    const ContactRecord before = untouched;
    // With no match, both lookups return −1 and leave the record exactly as it was.
    EXPECT_EQ(GetContactRecord(QStringLiteral("Nobody"), untouched), -1);
    EXPECT_EQ(FindContactByNumber(QString(), QString(), untouched), -1);
    EXPECT_EQ(untouched, before);
}

TEST_F(ContactListTest, AMissingFileFindsNothingAndIsCreatedEmpty) {
    ContactRecord rec;
    EXPECT_FALSE(ContactExists(QStringLiteral("Ann")));
    EXPECT_EQ(GetContactByNumber(QStringLiteral("100")), QString());
    EXPECT_EQ(GetContactRecord(QStringLiteral("Ann"), rec), -1);
    EXPECT_FALSE(PicUsedByOther(QStringLiteral("Ann"), QString()));
    // The lookups leave behind an empty contacts file where none existed.
    EXPECT_TRUE(QFileInfo::exists(contactsFile()));
    EXPECT_EQ(QFileInfo(contactsFile()).size(), 0);
}

TEST_F(ContactListTest, DeleteContactShiftsTheLaterContacts) {
    const ContactRecord ann = contact({"Ann", "100"});
    const ContactRecord bob = contact({"Bob", "200"});
    const ContactRecord cid = contact({"Cid", "300"});
    store({ann, bob, cid});
    // Record numbers count from 1. After deleting Ann, two records of 1794 bytes remain, 3588 in
    // all. Numbers 0 and 3 then match no record and change nothing.
    DeleteContact(1);
    EXPECT_EQ(stored(), bob.encode() + cid.encode());
    EXPECT_EQ(stored().size(), 3588);
    DeleteContact(0);
    DeleteContact(3);
    EXPECT_EQ(stored(), bob.encode() + cid.encode());
    DeleteContact(2);
    EXPECT_EQ(stored(), bob.encode());
    DeleteContact(1);
    EXPECT_EQ(stored(), QByteArray());
}

TEST_F(ContactListTest, EditContactOpensTheCardOnTheNamedContactOnly) {
    const ContactRecord ann = contact({"Ann", "100"});
    const ContactRecord bob = contact({"Bob", "200"});
    store({ann, bob});
    CapturingCard card;
    ScopedNeighbour<ContactCard> registered(card);

    // Opens Bob at record 2. The last text is not passed on to the card.
    EditContact(QStringLiteral("Bob"), 2, QStringLiteral("Caller Bob"), QStringLiteral("ignored"));
    // A stale record number: the card edits Bob where he is, never Ann.
    EditContact(QStringLiteral("Bob"), 1, QString(), QString());
    // No such contact: no card, so its OK cannot write over anybody.
    EditContact(QStringLiteral("Nobody"), 1, QString(), QString());

    EXPECT_EQ(card.calls,
              (QStringList{QStringLiteral("Open(EDIT|Bob|2)"), QStringLiteral("Open(EDIT|Bob|2)")}));
    // Only the two Bob calls open the card, so the call for Nobody opened nothing.
    ASSERT_EQ(card.opened.size(), 2u);
    EXPECT_EQ(card.opened[0], bob);
}

TEST_F(ContactListTest, NewContactPassesOnlyTheGivenTexts) {
    CapturingCard card;
    ScopedNeighbour<ContactCard> registered(card);
    // The arguments are caller name, caller number and contact name. The card is opened as NEW
    // with record number 0.
    NewContact(QStringLiteral("Garden Shop"), QStringLiteral("5550199"), QString());
    NewContact(QString(), QString(), QStringLiteral("Dan"));
    ASSERT_EQ(card.opened.size(), 2u);
    EXPECT_TRUE(card.calls.value(0).startsWith(QStringLiteral("Open(NEW|")));
    EXPECT_EQ(card.calls.value(1), QStringLiteral("Open(NEW|Dan|0)"));
    const ContactRecord& first = card.opened[0];
    EXPECT_EQ(first.CallerName.text(), QStringLiteral("Garden Shop"));
    EXPECT_EQ(first.CallerNumber.text(), QStringLiteral("5550199"));
    // An empty text leaves the card's own box: its field is unset.
    EXPECT_EQ(first.ContactName.bytes(), QByteArray(32, '\0'));
    const ContactRecord& second = card.opened[1];
    EXPECT_EQ(second.ContactName.text(), QStringLiteral("Dan"));
    EXPECT_EQ(second.CallerName.bytes(), QByteArray(40, '\0'));
    EXPECT_EQ(second.CallerNumber.bytes(), QByteArray(40, '\0'));
}

// The reader of ContactListTest.AnotherProcessNeverSeesAHalfDoneDelete: reads
// the file over and over until the stop file appears and checks that every
// reading is the file before or after some whole deletion.
void readUntilStopped(const QString& appFolder, const QString& stopFile) {
    // Each reading must show record 1 as C000 followed by an unbroken run ending at C199. With 50
    // records, first = 200 − 50 + 1 = 151, so the run is C151 to C199. The loop stops at the stop
    // file or after 200000 rounds.
    int readings = 0;
    for (int round = 0; round < 200000 && !QFileInfo::exists(stopFile); ++round) {
        const std::vector<ContactRecord> all = contacts::readAll(appFolder);
        ++readings;
        ASSERT_FALSE(all.empty());
        // Record 1 stays; the rest run on without a gap or a repeat up to C199.
        ASSERT_EQ(all.front().ContactName.text(), QStringLiteral("C000"));
        const int first = 200 - int(all.size()) + 1;
        for (size_t i = 1; i < all.size(); ++i) {
            const QString name = QStringLiteral("C%1").arg(first + int(i) - 1, 3, 10, QLatin1Char('0'));
            ASSERT_EQ(all[i].ContactName.text(), name) << "reading " << readings;
            ASSERT_EQ(all[i].Notes.text(), QStringLiteral("About ") + name);
        }
    }
    // The reading count is printed to standard output, which the parent shows when the child
    // fails.
    std::printf("readings: %d\n", readings);
}

TEST_F(ContactListTest, AnotherProcessNeverSeesAHalfDoneDelete) {
    const QByteArray folder = qgetenv("ZOLT_CONTACTS_READER");
    // If the variable is set, this process is the reader started below. It reads and returns
    // instead of running the deletions.
    if (!folder.isEmpty()) {
        readUntilStopped(QString::fromLocal8Bit(folder),
                         QString::fromLocal8Bit(qgetenv("ZOLT_CONTACTS_STOP")));
        return;
    }
    std::vector<ContactRecord> all;
    std::vector<QByteArray> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
        all.push_back(contact({names.back().constData(), "1"}));
    }
    store(all);
    const QString stop = file(QStringLiteral("stop"));

    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_CONTACTS_READER"), install_.path());
    env.insert(QStringLiteral("ZOLT_CONTACTS_STOP"), stop);
    reader.setProcessEnvironment(env);
    reader.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ContactListTest.AnotherProcessNeverSeesAHalfDoneDelete")});
    ASSERT_TRUE(reader.waitForStarted());
    // Let the reader begin before the deletions start.
    QThread::msleep(200);
    // Record 2 is deleted 150 times, so C000 stays and C151 to C199 remain: 50 records of 1794
    // bytes each.
    for (int i = 0; i < 150; ++i)
        DeleteContact(2);
    write(QStringLiteral("stop"), "");
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QByteArray output = reader.readAllStandardOutput();
    EXPECT_EQ(reader.exitCode(), 0) << output.constData();
    // A failed assertion in the child shows in its own test summary, so the parent requires the
    // child's pass line.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_EQ(QFileInfo(contactsFile()).size(), 50 * 1794);
}

} // namespace
} // namespace zolt::desktop::test
