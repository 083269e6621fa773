/*
 * Checks the fixed 1794-byte contact record and the search of the contacts file. A table of 27
 * fields, each with its offset and width, drives one test that sets each field alone. The test
 * then checks that the field lands at its place padded with blanks, that every other byte is NUL,
 * and that decode gives back the same record. The fixture keeps a temporary installation with a
 * Data folder, writes raw bytes to its contacts file and looks contacts up by caller number with
 * contacts::findFirst.
 */
#include "common/ContactRecord.h"
#include "common/ContactsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zolt;

namespace {

// Every field with its place in the 1794 bytes, as the contact card writes them.
struct Layout {
    const char* name;
    int offset;
    int width;
    // Sets the named field of a record to the given value.
    std::function<void(ContactRecord&, const QString&)> set;
};

// #f turns the member name into the text printed with failures, and the lambda assigns that
// member.
#define FIELD(f, offset, width)                                                                              \
    Layout {                                                                                                 \
#f, offset, width, [](ContactRecord & r, const QString& v) { r.f = v; }                              \
    }

const std::vector<Layout>& layout() {
    // Each offset is the previous offset plus its width, so the fields lie end to end from 0 up to
    // 770+1024=1794.
    static const std::vector<Layout> fields = {
        FIELD(ContactName, 0, 32),      FIELD(PicFileName, 32, 64),       FIELD(CallerName, 96, 40),
        FIELD(CallerNumber, 136, 40),   FIELD(AnsweringMode, 176, 1),     FIELD(RunAnsweringMachine, 177, 1),
        FIELD(AnswerReserved, 178, 1),  FIELD(Greeting, 179, 64),         FIELD(NumOfRings, 243, 2),
        FIELD(RecordMessage, 245, 1),   FIELD(Emergency, 246, 1),         FIELD(EventsMode, 247, 1),
        FIELD(ViewLineControl, 248, 1), FIELD(ViewCallerDetails, 249, 1), FIELD(CallDisplayStyle, 250, 1),
        FIELD(PlaySound, 251, 1),       FIELD(SoundFile, 252, 64),        FIELD(SayText, 316, 1),
        FIELD(TextToSay, 317, 128),     FIELD(ActionsMode, 445, 1),       FIELD(SendToMail, 446, 1),
        FIELD(MailAction, 447, 1),      FIELD(MailTo, 448, 64),           FIELD(NoticeApp, 512, 1),
        FIELD(AppAction, 513, 1),       FIELD(AppPath, 514, 256),         FIELD(Notes, 770, 1024),
    };
    return fields;
}

#undef FIELD

TEST(ContactRecordTest, EveryFieldAtItsOffset) {
    ASSERT_EQ(layout().size(), 27u);
    for (const auto& field : layout()) {
        ContactRecord r;
        field.set(r, QStringLiteral("ZZZZ"));
        const QByteArray bytes = r.encode();
        ASSERT_EQ(bytes.size(), 1794);
        // "ZZZZ" is padded and cut to the width, so a one-byte field expects "Z" and a two-byte
        // field expects "ZZ".
        const QByteArray expected = (QByteArray("ZZZZ") + QByteArray(field.width, ' ')).left(field.width);
        EXPECT_EQ(bytes.mid(field.offset, field.width), expected) << field.name;
        // Unset fields are written as NULs, not blanks.
        EXPECT_EQ(bytes.left(field.offset), QByteArray(field.offset, '\0')) << field.name;
        EXPECT_EQ(bytes.mid(field.offset + field.width), QByteArray(1794 - field.offset - field.width, '\0'))
            << field.name;
        const auto back = ContactRecord::decode(bytes);
        ASSERT_TRUE(back) << field.name;
        EXPECT_EQ(*back, r) << field.name;
    }
}

class ContactsFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(app_.path() + QStringLiteral("/Data"))); }
    QString file() const { return app_.path() + QStringLiteral("/Data/Contactes"); }
    static ContactRecord contact(const QString& name, const QString& number) {
        ContactRecord r;
        r.ContactName = name;
        r.CallerNumber = number;
        return r;
    }
    void write(const QByteArray& bytes) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The match uses text(), so " 200 " matches "200" because blanks are trimmed on read.
    std::optional<contacts::Found> byNumber(const QString& number) {
        return contacts::findFirst(app_.path(),
                                   [&](const ContactRecord& r) { return r.CallerNumber.text() == number; });
    }

    QTemporaryDir app_;
};

TEST_F(ContactsFileTest, FirstMatchInFileOrder) {
    write(contact(QStringLiteral("Ann"), QStringLiteral("100")).encode() +
          contact(QStringLiteral("Bob"), QStringLiteral(" 200 ")).encode() +
          contact(QStringLiteral("Bob twin"), QStringLiteral("200")).encode());
    const auto found = byNumber(QStringLiteral("200"));
    ASSERT_TRUE(found);
    // Record numbers start at 1, and Bob is the first match, ahead of Bob twin.
    EXPECT_EQ(found->recordNumber, 2);
    EXPECT_EQ(found->record.ContactName.text(), QStringLiteral("Bob"));
    EXPECT_FALSE(byNumber(QStringLiteral("300")));
}

TEST_F(ContactsFileTest, ATornLastRecordIsNoContact) {
    // 1.6 records: the second one is cut short, so it must not be read.
    const QByteArray second = contact(QStringLiteral("Cut"), QStringLiteral("555")).encode();
    // 1100 bytes is less than one record, so only the whole first record can be found.
    write(contact(QStringLiteral("Ann"), QStringLiteral("100")).encode() + second.left(1100));
    EXPECT_FALSE(byNumber(QStringLiteral("555")));
    EXPECT_TRUE(byNumber(QStringLiteral("100")));
}

// A lookup on a missing file creates that file empty and finds nothing.
TEST_F(ContactsFileTest, MissingFileIsCreatedEmpty) {
    EXPECT_FALSE(byNumber(QStringLiteral("100")));
    EXPECT_TRUE(QFile::exists(file()));
    EXPECT_EQ(QFileInfo(file()).size(), 0);
}

} // namespace
