/*
 * Sets up the sample contacts on disk and builds the contact list and contact card windows over
 * them. prepareContacts rewrites the contacts file from sampleContacts and adds the first
 * contact's portrait and ring sound when they are absent. Every builder calls it before making its
 * window. Edit cards are filled from the same in-memory records, chosen by a 1-based number that
 * matches their order in the file.
 */
#include "common/AppFolder.h"
#include "common/ContactRecord.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/frmContactList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/SampleContact.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace zolt::desktop::gallery {

namespace {

using zolt::test::sampleContact;

// A portrait drawn in code: a head and shoulders on a soft background.
void drawPortrait(const QString& path) {
    // The body ellipse runs from y 58 to 118, past the 96-pixel bottom edge, so it is cut off like
    // shoulders. The head ellipse sits above it from y 16 to 58.
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(0xcf, 0xe3, 0xf5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3d, 0x6f, 0xa8));
    p.drawEllipse(QRectF(14, 58, 68, 60));
    p.setBrush(QColor(0xf1, 0xc2, 0x9b));
    p.drawEllipse(QRectF(30, 16, 36, 42));
    p.end();
    image.save(path, "PNG");
}

// The sample's contacts as the card saves them, with a picture, a sound and
// each mode in use.
std::vector<ContactRecord> sampleContacts() {
    // Ann is given the picture and sound file names that prepareContacts creates under Pics and
    // Sound.
    ContactRecord ann =
        sampleContact(QStringLiteral("Ann"), QStringLiteral("Ann Example"), QStringLiteral("5551234"));
    ann.PicFileName = QStringLiteral("Ann.png");
    ann.Emergency = QStringLiteral("1");
    ann.EventsMode = QStringLiteral("3");
    ann.PlaySound = QStringLiteral("1");
    ann.SoundFile = QStringLiteral("Ring.wav");
    ann.Notes = QStringLiteral("Neighbour, number 12.\r\nHas a spare key.");
    ContactRecord shop = sampleContact(QStringLiteral("Garden Shop"), QStringLiteral("Garden Shop"),
                                       QStringLiteral("5550199"));
    shop.AnsweringMode = QStringLiteral("4");
    shop.RunAnsweringMachine = QStringLiteral("1");
    shop.Greeting = QStringLiteral("Default");
    shop.NumOfRings = QStringLiteral("2");
    shop.RecordMessage = QStringLiteral("1");
    shop.ActionsMode = QStringLiteral("3");
    shop.SendToMail = QStringLiteral("1");
    shop.MailTo = QStringLiteral("orders@example.org");
    ContactRecord bob =
        sampleContact(QStringLiteral("Bob"), QStringLiteral("Bob Sample"), QStringLiteral("5557788"));
    bob.AnsweringMode = QStringLiteral("3");
    bob.EventsMode = QStringLiteral("2");
    bob.ActionsMode = QStringLiteral("2");
    // The order fixes the record numbers: Ann is 1, the shop 2 and Bob 3, which contactCard relies
    // on.
    return {ann, shop, bob};
}

void prepareContacts() {
    const QString folder = appFolder();
    // Truncating removes any earlier contacts, so the list shows only these three. If the file
    // cannot be opened nothing is written, and the windows open over whatever file is there.
    QFile file(folder + QStringLiteral("/Data/Contactes"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const ContactRecord& r : sampleContacts())
            file.write(r.encode());
    }
    QDir().mkpath(folder + QStringLiteral("/Pics"));
    // The portrait is drawn only when missing, so a file already in place is left as it is.
    if (!QFile::exists(folder + QStringLiteral("/Pics/Ann.png")))
        drawPortrait(folder + QStringLiteral("/Pics/Ann.png"));
    QDir().mkpath(folder + QStringLiteral("/Sound"));
    // Beep.wav from the application folder becomes the ring sound. QFile::copy does not replace an
    // existing file and fails without a sign when the source is absent.
    if (!QFile::exists(folder + QStringLiteral("/Sound/Ring.wav")))
        QFile::copy(folder + QStringLiteral("/Beep.wav"), folder + QStringLiteral("/Sound/Ring.wav"));
}

std::unique_ptr<QWidget> contactList() {
    prepareContacts();
    auto window = std::make_unique<frmContactList>();
    return window;
}

// The card opened on one of the sample contacts, at a tab.
std::unique_ptr<QWidget> contactCard(int recordNumber, int tab) {
    prepareContacts();
    auto card = std::make_unique<frmContact>();
    // Set before FillEdit so the card is filled as an edit of an existing record.
    card->NewOrEdit = QStringLiteral("EDIT");
    // The record number is 1-based; numbers outside 1 to 3 make at() throw std::out_of_range.
    card->FillEdit(sampleContacts().at(size_t(recordNumber - 1)), recordNumber);
    card->TabClick(tab);
    return card;
}

std::unique_ptr<QWidget> newCard() {
    prepareContacts();
    auto card = std::make_unique<frmContact>();
    // A new card gets only a typed name and number; the other fields stay as the form makes them.
    card->NewOrEdit = QStringLiteral("NEW");
    test::control<QLineEdit>(*card, "txtCallerName")->setText(QStringLiteral("Carol Test"));
    test::control<QLineEdit>(*card, "txtCallerNumber")->setText(QStringLiteral("5553344"));
    return card;
}

} // namespace

// Cards for record 1 show Ann's general, events and notes pages, and cards for record 2 show the
// shop's answering and actions pages.
std::vector<Shot> contactsShots() {
    return {
        {QStringLiteral("frmContactList"), [] { return contactList(); }},
        {QStringLiteral("frmContact-new"), [] { return newCard(); }},
        {QStringLiteral("frmContact-general"), [] { return contactCard(1, frmContact::General); }},
        {QStringLiteral("frmContact-answering"), [] { return contactCard(2, frmContact::AnsweringMode); }},
        {QStringLiteral("frmContact-events"), [] { return contactCard(1, frmContact::Events); }},
        {QStringLiteral("frmContact-actions"), [] { return contactCard(2, frmContact::Actions); }},
        {QStringLiteral("frmContact-notes"), [] { return contactCard(1, frmContact::Notes); }},
    };
}

} // namespace zolt::desktop::gallery
