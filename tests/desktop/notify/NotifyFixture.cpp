/*
 * Prepares the notification dialogs' test environment and removes it again, and gives the tests
 * small helpers over the settings and the queued messages. SetUp loads the English text table,
 * gives the status bar three panels and the menu six keyed items, and attaches both to the
 * recording main window before the main window, contact card and service link fakes are put in
 * place. It then redirects help pages, the browser and nested modal dialogs into lists the tests
 * inspect. TearDown removes those hooks first and then the fakes, before the base fixture's own
 * teardown.
 */
#include "tests/desktop/notify/NotifyFixture.h"

#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmAccess.h"
#include "platform/settings/RegistryRoutines.h"

namespace zolt::desktop::test {

void NotifyFixture::SetUp() {
    DesktopFixture::SetUp();
    // The test bodies compare messages with gsTextTable, so the English table must load; a
    // non-zero result stops the test here.
    ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    bar_.setImageList(sharedImages());
    for (int i = 0; i < 3; ++i)
        bar_.AddPanel(QString());
    menu_ = std::make_unique<TrellisPopupMenu>(&menuOwner_);
    // Each item's key is its own name, which is what menuChecked looks up through IndexForKey.
    for (const char* key : {"cpOpenVoiceMail", "cpCloseVoiceMail", "cpOpenWeb-Server", "cpCloseWeb-Server",
                            "cpOpenMailNotice", "cpCloseMailNotice"})
        menu_->AddItem(QString::fromLatin1(key), QString(), 0, 0, -1, false, true, QString::fromLatin1(key));
    // The fakes hand out the real status bar and menu, so the dialogs' indicator updates can be
    // read back through panelImage and menuChecked.
    main_.trlStatusBar1Answer = &bar_;
    main_.m_cMenuAnswer = menu_.get();
    mainScope_ = std::make_unique<ScopedNeighbour<MainWindow>>(main_);
    cardScope_ = std::make_unique<ScopedNeighbour<ContactCard>>(card_);
    linkScope_ = std::make_unique<ScopedNeighbour<ServiceLink>>(link_);
    setHelpOpener([this](const QUrl& url) {
        helpPages_ << url;
        return true;
    });
    frmAccess::setBrowserOpener([this](const QUrl& url) {
        browsed_ << url;
        return true;
    });
    // Every nested dialog is recorded by object name and answered by modalAnswer_ when one is set,
    // and otherwise rejected without running.
    notify::setModalRunner([this](QDialog& dialog) {
        modals_ << dialog.objectName();
        return modalAnswer_ ? modalAnswer_(dialog) : int(QDialog::Rejected);
    });
}

void NotifyFixture::TearDown() {
    // The hooks capture this fixture, so they are cleared before anything else, followed by the
    // scopes in the reverse of the order they were made.
    notify::setModalRunner({});
    frmAccess::setBrowserOpener({});
    setHelpOpener({});
    linkScope_.reset();
    cardScope_.reset();
    mainScope_.reset();
    DesktopFixture::TearDown();
}

QString NotifyFixture::value(const QString& subkey, const QString& name) const {
    return appSettings(subkey).text(name);
}

void NotifyFixture::setValue(const QString& subkey, const QString& name, const QString& text) const {
    appSettings(subkey).SetRegistryValue(name, text);
}

void NotifyFixture::deleteValue(const QString& subkey, const QString& name) const {
    appSettings(subkey).DeleteValue(name);
}

void NotifyFixture::writeSounds(const QStringList& names) const {
    // Each sound file holds only the four bytes RIFF.
    for (const QString& name : names)
        write(QStringLiteral("Sound/") + name, QByteArray("RIFF"));
}

QStringList NotifyFixture::messageTexts() const {
    QStringList texts;
    // Messages are never shown; answers_ only keeps each request, and this returns their texts in
    // the order they were asked.
    for (const MessageRequest& request : answers_.messages())
        texts << request.text;
    return texts;
}

} // namespace zolt::desktop::test
