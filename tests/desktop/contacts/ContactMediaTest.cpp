/*
 * Tests how the contact card handles pictures, greetings and sounds on disk, driving it through
 * the fixture's card() and answers_. A picture is chosen by queuing a file answer and clicking
 * Image1. The chosen file is copied into Pics without overwriting another file there, and a
 * replaced copy is deleted only when no saved record names it. The delete tests empty the Greets
 * or Sound folder, lay out files for each case, and store one record that may use the chosen item.
 * They then check the first message shown and the files left on disk and in the combo box.
 */
#include "tests/desktop/contacts/ContactsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QRadioButton>

#include <functional>

namespace zolt::desktop::test {
namespace {

// Returns the whole file, or an empty array if it can't be opened.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ContactMediaTest : public ContactsFixture {
protected:
    QStringList pics() const {
        // Every file but the placeholder that keeps the folder in the installation.
        QStringList names = QDir(file(QStringLiteral("Pics")))
                                .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        names.removeAll(QStringLiteral(".keep"));
        return names;
    }
    // Queues path as the file dialog's answer before the click, so Image1_Click takes it without
    // asking.
    void choose(frmContact& c, const QString& path) {
        answers_.queueFile(path);
        c.Image1_Click();
    }
};

TEST_F(ContactMediaTest, AChosenPictureIsCopiedIntoPicsUnderItsOwnName) {
    frmContact& c = card();
    const QString source = makePicture(QStringLiteral("face.bmp"), Qt::red);
    choose(c, source);
    // Only the bare file name is kept on the card.
    EXPECT_EQ(c.PicFileName, QStringLiteral("face.bmp"));
    EXPECT_TRUE(c.HasPicture());
    EXPECT_EQ(pics(), QStringList{QStringLiteral("face.bmp")});
    EXPECT_EQ(read(QStringLiteral("Pics/face.bmp")), readBytes(source));

    // Choosing the same source again leaves a single file in Pics, with no numbered copy.
    choose(c, source); // the same file again
    EXPECT_EQ(pics(), QStringList{QStringLiteral("face.bmp")});

    // A cancelled dialog keeps the current picture.
    answers_.queueFile(std::nullopt); // cancelled
    c.Image1_Click();
    EXPECT_EQ(c.PicFileName, QStringLiteral("face.bmp"));

    // Remove clears the name but leaves the file in Pics. A second Remove, with nothing set,
    // changes nothing.
    c.cmdRemove_Click();
    EXPECT_TRUE(c.PicFileName.isEmpty());
    EXPECT_FALSE(c.HasPicture());
    EXPECT_EQ(pics(), QStringList{QStringLiteral("face.bmp")}); // removing deletes no file
    c.cmdRemove_Click();
    EXPECT_TRUE(c.PicFileName.isEmpty());
}

TEST_F(ContactMediaTest, APictureNameFromOutsideBecomesAPlainFileName) {
    frmContact& c = card();
    // The source name starts with dots. The test checks only that the kept name starts with no dot
    // and holds no slash, and that it is the one file in Pics.
    choose(c, makePicture(QStringLiteral("..hidden.bmp"), Qt::blue));
    EXPECT_FALSE(c.PicFileName.startsWith(QLatin1Char('.')));
    EXPECT_FALSE(c.PicFileName.contains(QLatin1Char('/')));
    EXPECT_EQ(pics(), QStringList{c.PicFileName});
}

TEST_F(ContactMediaTest, AReplacedPictureGoesOnlyWhenNoSavedContactNamesIt) {
    storeContacts({contact(QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("ann.bmp")),
                   contact(QStringLiteral("Ben"), QStringLiteral("2"), QStringLiteral("ben.bmp"))});
    // Both records' pictures are already in Pics before the card opens.
    QFile::copy(makePicture(QStringLiteral("ann.bmp"), Qt::green), file(QStringLiteral("Pics/ann.bmp")));
    QFile::copy(makePicture(QStringLiteral("ben.bmp"), Qt::yellow), file(QStringLiteral("Pics/ben.bmp")));

    struct Step {
        const char* name;
        std::function<void(frmContact&)> act;
        QStringList pics;
    };
    frmContact& c = card();
    c.NewOrEdit = QStringLiteral("EDIT");
    // The card edits record 1, Ann, whose saved picture is ann.bmp.
    c.FillEdit(contact(QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("ann.bmp")), 1);
    ASSERT_TRUE(c.HasPicture());
    // ann.bmp stays because the saved record 1 still names it. first.bmp was copied by this card
    // and no record names it, so choosing second.bmp deletes it. ben.bmp chosen from Pics is
    // reused in place and, since Ben names it, it survives being replaced by third.bmp.
    const std::vector<Step> steps = {
        {"the saved picture stays while its record names it",
         [&](frmContact& card) { choose(card, makePicture(QStringLiteral("first.bmp"), Qt::red)); },
         {"ann.bmp", "ben.bmp", "first.bmp"}},
        {"an unsaved copy goes when replaced",
         [&](frmContact& card) { choose(card, makePicture(QStringLiteral("second.bmp"), Qt::blue)); },
         {"ann.bmp", "ben.bmp", "second.bmp"}},
        {"another contact's picture is shared, not copied",
         [&](frmContact& card) { choose(card, file(QStringLiteral("Pics/ben.bmp"))); },
         {"ann.bmp", "ben.bmp"}},
        {"and stays when replaced",
         [&](frmContact& card) { choose(card, makePicture(QStringLiteral("third.bmp"), Qt::cyan)); },
         {"ann.bmp", "ben.bmp", "third.bmp"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(c);
        EXPECT_EQ(pics(), s.pics);
    }
    // After the save, record 1 names third.bmp, so no record names ann.bmp any more and it is
    // deleted, while ben.bmp stays for Ben.
    c.cmdOk_Click();
    // The test reads the picture name at byte 32 of record 1. Nine bytes is the length of
    // "third.bmp".
    EXPECT_EQ(recordBytes(1).mid(32, 9), QByteArray("third.bmp"));
    // Saved: the replaced picture no contact names any more goes.
    EXPECT_EQ(pics(), (QStringList{"ben.bmp", "third.bmp"}));
}

// The contact's own picture chosen again, from "Pics" or from where it came,
// is the one "Pics" holds: nothing is copied and nothing is left unused.
TEST_F(ContactMediaTest, ChoosingTheOwnPictureAgainCopiesNothing) {
    const QString original = makePicture(QStringLiteral("ann.bmp"), Qt::green);
    storeContacts({contact(QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("ann.bmp"))});
    QFile::copy(original, file(QStringLiteral("Pics/ann.bmp")));
    frmContact& c = card();
    c.NewOrEdit = QStringLiteral("EDIT");
    c.FillEdit(contact(QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("ann.bmp")), 1);
    // Alternates between the outside source and the copy in Pics (i == 1). Both resolve to ann.bmp
    // and nothing is copied.
    for (int i = 0; i < 3; ++i) {
        choose(c, i == 1 ? file(QStringLiteral("Pics/ann.bmp")) : original);
        EXPECT_EQ(c.PicFileName, QStringLiteral("ann.bmp"));
        EXPECT_EQ(pics(), QStringList{"ann.bmp"});
    }
    // first.bmp is an unsaved copy, so choosing the original again deletes it.
    choose(c, makePicture(QStringLiteral("first.bmp"), Qt::red));
    EXPECT_EQ(pics(), (QStringList{"ann.bmp", "first.bmp"}));
    choose(c, original);
    EXPECT_EQ(c.PicFileName, QStringLiteral("ann.bmp"));
    EXPECT_EQ(pics(), QStringList{"ann.bmp"});
    c.cmdOk_Click();
    EXPECT_EQ(pics(), QStringList{"ann.bmp"});
    // Seven bytes is the length of "ann.bmp".
    EXPECT_EQ(recordBytes(1).mid(32, 7), QByteArray("ann.bmp"));
}

TEST_F(ContactMediaTest, APictureNeverReplacesAnotherContactsPictureOfTheSameName) {
    storeContacts({contact(QStringLiteral("Ben"), QStringLiteral("2"), QStringLiteral("face.bmp"))});
    // Ben's record names face.bmp, a yellow image. A different, magenta face.bmp from another
    // folder must not overwrite it.
    QFile::copy(makePicture(QStringLiteral("ben.bmp"), Qt::yellow), file(QStringLiteral("Pics/face.bmp")));
    const QByteArray bens = read(QStringLiteral("Pics/face.bmp"));
    QDir(outside_.path()).mkdir(QStringLiteral("other"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    const QString mine = outside_.path() + QStringLiteral("/other/face.bmp");
    ASSERT_TRUE(image.save(mine, "BMP"));

    frmContact& c = card();
    choose(c, mine);
    // The clash adds _2 before the extension, so face.bmp becomes face_2.bmp.
    EXPECT_EQ(c.PicFileName, QStringLiteral("face_2.bmp"));
    EXPECT_EQ(read(QStringLiteral("Pics/face.bmp")), bens);
    EXPECT_EQ(read(QStringLiteral("Pics/face_2.bmp")), readBytes(mine));
}

TEST_F(ContactMediaTest, ARecordShowsOnlyPicturesInsidePics) {
    QFile::copy(makePicture(QStringLiteral("in.bmp"), Qt::red), file(QStringLiteral("Pics/in.bmp")));
    // out.bmp sits in the data folder one level above Pics, reachable as ../out.bmp.
    QFile::copy(makePicture(QStringLiteral("out.bmp"), Qt::red), file(QStringLiteral("out.bmp")));
    struct Case {
        const char* picture;
        bool shown;
    };
    // A name that leaves Pics, or a file that doesn't exist, shows no picture.
    for (const Case& k : {Case{"in.bmp", true}, Case{"../out.bmp", false}, Case{"missing.bmp", false}}) {
        SCOPED_TRACE(k.picture);
        frmContact& c = card();
        // ClearForm resets the one card the fixture hands out each time, before each case.
        c.ClearForm();
        c.NewOrEdit = QStringLiteral("EDIT");
        c.FillEdit(contact(QStringLiteral("Ann"), QStringLiteral("1"), QString::fromLatin1(k.picture)), 1);
        EXPECT_EQ(c.HasPicture(), k.shown);
        EXPECT_EQ(c.PicFileName, QString::fromLatin1(k.picture)); // kept for the save all the same
    }
}

TEST_F(ContactMediaTest, GreetingDeleteChecks) {
    struct Case {
        const char* name;
        QStringList greetings; // files in Greets besides Default
        QString chosen;
        bool usedByAnn;
        short answer; // to the question, when asked
        QString message;
        QStringList left;
    };
    // Deleting the only greeting is refused with a fixed text, and deleting a greeting a saved
    // contact uses is refused with that contact's name. Otherwise the yes/no question decides.
    const std::vector<Case> cases = {
        {"the last greeting", {}, QStringLiteral("Default"), false, 6, gsTextTable(831), {"Default"}},
        {"used by a contact",
         {"Other"},
         QStringLiteral("Other"),
         true,
         6,
         QStringLiteral("This greeting is used by the contact Ann and can't be deleted."),
         {"Default", "Other"}},
        {"answered no",
         {"Other"},
         QStringLiteral("Other"),
         false,
         7,
         QStringLiteral("Delete the greeting Other?"),
         {"Default", "Other"}},
        {"answered yes",
         {"Other"},
         QStringLiteral("Other"),
         false,
         6,
         QStringLiteral("Delete the greeting Other?"),
         {"Default"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Greets is cut back to Default.wav before each case, because the folder keeps files
        // between iterations.
        for (const QString& g : QDir(file(QStringLiteral("Greets"))).entryList(QDir::Files))
            if (g != QLatin1String("Default.wav"))
                QFile::remove(file(QStringLiteral("Greets/") + g));
        for (const QString& g : k.greetings)
            write(QStringLiteral("Greets/") + g + QStringLiteral(".wav"), "RIFF");
        ContactRecord ann = contact(QStringLiteral("Ann"), QStringLiteral("1"));
        if (k.usedByAnn) {
            // Ann's record gets both the answering mode and the greeting name, so she uses Other.
            ann.AnsweringMode = QStringLiteral("4");
            ann.Greeting = QStringLiteral("Other");
        }
        storeContacts({ann});
        frmContact& c = card();
        c.ClearForm();
        control<QComboBox>(c, "CmbGreetsMessages")
            ->setCurrentIndex(control<QComboBox>(c, "CmbGreetsMessages")->findText(k.chosen));
        // The message count is taken first, so the check reads this case's first message and not
        // an earlier one.
        const int before = int(answers_.messages().size());
        answers_.queueMessage(k.answer);
        c.tlbrCmbPlayerGRTN_ButtonClick(frmContact::Delete);
        ASSERT_GE(answers_.messages().size(), before + 1);
        EXPECT_EQ(answers_.messages().at(before).text, k.message);
        QStringList left;
        for (const QString& g : QDir(file(QStringLiteral("Greets"))).entryList(QDir::Files, QDir::Name))
            left << QFileInfo(g).completeBaseName();
        EXPECT_EQ(left, k.left);
        // The combo box is checked to list the same greetings as the folder.
        EXPECT_EQ(entryTexts(control<QComboBox>(c, "CmbGreetsMessages")), k.left);
    }
}

TEST_F(ContactMediaTest, SoundDeleteChecks) {
    // This file lies outside Sound and is the link's target. Every case checks that it survives.
    const QString outsideWav = outside_.path() + QStringLiteral("/keep.wav");
    QFile keep(outsideWav);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("RIFF");
    keep.close();

    struct Case {
        const char* name;
        QStringList sounds;
        QString chosen;
        bool usedByAnn;
        short answer;
        QString message;
        QStringList left;
    };
    // The last sound is refused, and a sound Ann uses is refused with her name. With no sounds at
    // all the question is still asked, with an empty name. A symbolic link is asked about yet
    // stays listed, and its target stays too.
    const std::vector<Case> cases = {
        {"the last sound",
         {"bell.wav"},
         QStringLiteral("bell.wav"),
         false,
         6,
         gsTextTable(840),
         {"bell.wav"}},
        {"used by a contact",
         {"bell.wav", "chime.wav"},
         QStringLiteral("chime.wav"),
         true,
         6,
         QStringLiteral("This sound is used by the contact Ann and can't be deleted."),
         {"bell.wav", "chime.wav"}},
        {"answered yes",
         {"bell.wav", "chime.wav"},
         QStringLiteral("chime.wav"),
         false,
         6,
         QStringLiteral("Delete the sound chime.wav?"),
         {"bell.wav"}},
        {"no sound at all", {}, QString(), false, 6, QStringLiteral("Delete the sound ?"), {}},
        {"a link is no sound file",
         {"bell.wav", "link.wav"},
         QStringLiteral("link.wav"),
         false,
         6,
         QStringLiteral("Delete the sound link.wav?"),
         {"bell.wav", "link.wav"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir sounds(file(QStringLiteral("Sound")));
        // QDir::System lists entries such as links, so a link left by the previous case is removed
        // as well.
        for (const QString& s : sounds.entryList(QDir::Files | QDir::System))
            sounds.remove(s);
        for (const QString& s : k.sounds) {
            if (s == QLatin1String("link.wav"))
                ASSERT_TRUE(QFile::link(outsideWav, sounds.filePath(s)));
            else
                write(QStringLiteral("Sound/") + s, "RIFF");
        }
        ContactRecord ann = contact(QStringLiteral("Ann"), QStringLiteral("1"));
        if (k.usedByAnn) {
            ann.EventsMode = QStringLiteral("3");
            ann.SoundFile = QStringLiteral("chime.wav");
        }
        storeContacts({ann});
        frmContact& c = card();
        c.ClearForm();
        control<QComboBox>(c, "CmbPlayWhen")
            ->setCurrentIndex(control<QComboBox>(c, "CmbPlayWhen")->findText(k.chosen));
        const int before = int(answers_.messages().size());
        answers_.queueMessage(k.answer);
        c.tlbrCmbPlayerINC_ButtonClick(frmContact::Delete);
        ASSERT_GE(answers_.messages().size(), before + 1);
        EXPECT_EQ(answers_.messages().at(before).text, k.message);
        EXPECT_EQ(sounds.entryList(QDir::Files | QDir::System, QDir::Name), k.left);
        // The Sound folder itself is never removed, even when it ends up empty.
        EXPECT_TRUE(QFileInfo(file(QStringLiteral("Sound"))).isDir());
        EXPECT_TRUE(QFileInfo::exists(outsideWav));
    }
}

TEST_F(ContactMediaTest, AddingASoundListsItSelectedAndANewGreetingGoesToTheGreetingMaker) {
    write(QStringLiteral("Sound/bell.wav"), "RIFF");
    const QString source = outside_.path() + QStringLiteral("/tada.wav");
    QFile wav(source);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF-tada");
    wav.close();
    frmContact& c = card();
    // Add copies the chosen wav into Sound, lists it and selects it.
    answers_.queueFile(source);
    c.tlbrCmbPlayerINC_ButtonClick(frmContact::Add);
    EXPECT_EQ(entryTexts(control<QComboBox>(c, "CmbPlayWhen")), (QStringList{"bell.wav", "tada.wav"}));
    EXPECT_EQ(control<QComboBox>(c, "CmbPlayWhen")->currentText(), QStringLiteral("tada.wav"));
    EXPECT_EQ(read(QStringLiteral("Sound/tada.wav")), QByteArray("RIFF-tada"));

    // A cancelled Add leaves the list at two entries.
    answers_.queueFile(std::nullopt);
    c.tlbrCmbPlayerINC_ButtonClick(frmContact::Add);
    EXPECT_EQ(control<QComboBox>(c, "CmbPlayWhen")->count(), 2);

    // Adding a greeting opens no file dialog. The answering recorder shows the greeting maker
    // opened with GREET and 1.
    c.tlbrCmbPlayerGRTN_ButtonClick(frmContact::Add);
    EXPECT_EQ(answering_.calls, QStringList{QStringLiteral("ShowGreetCreator(GREET|1)")});
}

} // namespace
} // namespace zolt::desktop::test
