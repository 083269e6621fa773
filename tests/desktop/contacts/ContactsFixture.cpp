/*
 * Sets up the contacts tests. It loads the English text table and puts a ContactCardImpl behind
 * the ContactCard interface. It registers recorders for the service link, call views and answering
 * settings, each through a ScopedNeighbour held for the test's length. TearDown undoes these steps
 * in reverse before handing over to DesktopFixture. Helpers build records, store them in
 * Data/Contactes and read them back in ContactRecord::kSize slices.
 */
#include "tests/desktop/contacts/ContactsFixture.h"

#include "desktop/foundation/mdlTrans.h"
#include "tests/support/SampleContact.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace zolt::desktop::test {

ContactRecord contact(const QString& name, const QString& number, const QString& picture) {
    return zolt::test::sampleContact(name, name + QStringLiteral(" caller"), number, picture);
}

// Cuts the text at width, then pads it with blanks. For example, put(0, 32, "Alice") writes 5
// letters and 27 blanks over bytes 0 to 31.
void ExpectedRecord::put(int offset, int width, const QByteArray& text) {
    QByteArray field = text.left(width);
    field.append(QByteArray(width - field.size(), ' '));
    bytes.replace(offset, width, field);
}

const zolt::test::SoundServer* contactsSoundServer() {
    // The static local starts the server once per process, on the first call, and keeps it for
    // every later test.
    static const std::unique_ptr<zolt::test::SoundServer> server =
        zolt::test::SoundServer::startForTests({{QStringLiteral("zolt_contacts_out"), QString()}});
    return server.get();
}

void ContactsFixture::SetUp() {
    // Called before DesktopFixture::SetUp, so the server exists before any window can ask for
    // sound devices.
    contactsSoundServer();
    DesktopFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(outside_.isValid());
    ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    impl_ = std::make_unique<ContactCardImpl>();
    cardScope_ = std::make_unique<ScopedNeighbour<ContactCard>>(*impl_);
    linkScope_ = std::make_unique<ScopedNeighbour<ServiceLink>>(link_);
    viewsScope_ = std::make_unique<ScopedNeighbour<CallViews>>(views_);
    answeringScope_ = std::make_unique<ScopedNeighbour<AnsweringSettings>>(answering_);
}

// The scopes are released before impl_, because the card scope refers to *impl_.
void ContactsFixture::TearDown() {
    answeringScope_.reset();
    viewsScope_.reset();
    linkScope_.reset();
    cardScope_.reset();
    impl_.reset();
    DesktopFixture::TearDown();
}

frmContact& ContactsFixture::card() {
    // Load runs on every call, before the card is returned.
    impl_->Load();
    return *impl_->Card();
}

void ContactsFixture::storeContacts(const std::vector<ContactRecord>& records) const {
    QByteArray bytes;
    for (const ContactRecord& r : records)
        bytes += r.encode();
    write(QStringLiteral("Data/Contactes"), bytes);
}

QByteArray ContactsFixture::recordBytes(int n) const {
    const QByteArray all = contactsFile();
    // n counts from 1. The 64-bit product keeps a large n from overflowing; such an n, or one
    // below 1, gives an empty array. For n = 2, the record is bytes kSize to 2·kSize−1.
    if (n < 1 || qint64(n) * ContactRecord::kSize > all.size())
        return QByteArray();
    return all.mid((n - 1) * ContactRecord::kSize, ContactRecord::kSize);
}

QString ContactsFixture::makePicture(const QString& name, Qt::GlobalColor colour) const {
    // An 8×8 picture filled with one colour is saved as BMP in outside_, a folder apart from the
    // installation.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(outside_.path()).filePath(name);
    image.save(path, "BMP");
    return path;
}

QStringList ContactsFixture::messageTexts() const {
    QStringList texts;
    for (const auto& request : answers_.messages())
        texts << request.text;
    return texts;
}

} // namespace zolt::desktop::test
