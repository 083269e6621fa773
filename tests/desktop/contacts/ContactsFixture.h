#pragma once

#include "common/ContactRecord.h"
#include "desktop/contacts/ContactCardImpl.h"
#include "desktop/contacts/frmContact.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"
#include "tests/support/SoundServer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace zolt::desktop::test {

// A contact record as the card writes one for a plain contact: every mode
// "as default", the events and actions fields filled.
ContactRecord contact(const QString& name, const QString& number, const QString& picture = QString());

// 1794 zero bytes that a test fills field by field, as the file must hold them.
struct ExpectedRecord {
    QByteArray bytes = QByteArray(ContactRecord::kSize, '\0');
    // text (already single-byte) cut at width and padded with blanks.
    void put(int offset, int width, const QByteArray& text);
};

// An installation with the English text table, the real contact card behind
// the card interface, and recording stand-ins for the service link, the call
// views and the answering settings.
// The binary's private sound server with one null sink, started before any
// window asks for sound devices (Qt lists them once per process); nullptr
// where pulseaudio is missing.
const zolt::test::SoundServer* contactsSoundServer();

class ContactsFixture : public DesktopFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The card, loaded on first use as the main window loads it.
    frmContact& card();
    void storeContacts(const std::vector<ContactRecord>& records) const;
    QByteArray contactsFile() const { return read(QStringLiteral("Data/Contactes")); }
    // Record n (from 1) of the contacts file; empty when there is none.
    QByteArray recordBytes(int n) const;
    int recordCount() const { return int(contactsFile().size() / ContactRecord::kSize); }
    // A small picture file outside the installation.
    QString makePicture(const QString& name, Qt::GlobalColor colour) const;
    // The texts of the message boxes shown so far.
    QStringList messageTexts() const;

    std::unique_ptr<ContactCardImpl> impl_;
    RecordingServiceLink link_;
    RecordingCallViews views_;
    RecordingAnsweringSettings answering_;
    std::unique_ptr<ScopedNeighbour<ContactCard>> cardScope_;
    std::unique_ptr<ScopedNeighbour<ServiceLink>> linkScope_;
    std::unique_ptr<ScopedNeighbour<CallViews>> viewsScope_;
    std::unique_ptr<ScopedNeighbour<AnsweringSettings>> answeringScope_;
    QTemporaryDir outside_;
};

} // namespace zolt::desktop::test
