/*
 * Checks the contact card form: which of its governed controls are enabled for each mix of
 * answering, events and actions choices, and which defaults a freshly loaded card takes from the
 * stored settings. It also checks how the ContactCard routines refresh a hidden card, how the card
 * is filled for editing and then for a new contact, and how tab clicks show pages. The fixture
 * reloads the card through Unload for a clean start and writes or removes app settings.
 * enabledControls reduces the card to a set of names, so each case compares one set.
 */
#include "tests/desktop/contacts/ContactsFixture.h"
#include "tests/desktop/support/Controls.h"

#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <functional>
#include <set>

namespace zolt::desktop::test {
namespace {

// The fixture adds a reloaded card and two helpers that change the app settings under a key.
class ContactCardLoadTest : public ContactsFixture {
protected:
    // A card loaded afresh, as at the program's start.
    frmContact& freshCard() {
        // Each case needs this so that ticks and choices from the previous case do not carry over.
        impl_->Unload();
        return card();
    }
    void setValue(const QString& key, const QString& name, const QString& value) {
        RegistryRoutines reg = appSettings(key);
        // The ASSERT only returns from this helper when the write fails.
        ASSERT_TRUE(reg.SetRegistryValue(name, value));
    }
    void dropValue(const QString& key, const QString& name) {
        RegistryRoutines reg = appSettings(key);
        // The result is not checked, so removing a value that is already absent is fine.
        reg.DeleteValue(name);
    }
};

// The names of the governed controls that are enabled now; toolbar buttons
// as "GRTN<n>" and "INC<n>".
std::set<QString> enabledControls(const frmContact& c) {
    // The set holds the object names of the enabled widgets among these twenty. It also holds
    // entries for toolbar buttons 0, 1, 3 and 4 of the greeting player (GRTN) and the
    // incoming-call player (INC); button 2 is never checked.
    std::set<QString> on;
    const QList<QWidget*> controls = {control<QLabel>(c, "lblNumOfRings"),
                                      control<QComboBox>(c, "txtNumOfRing"),
                                      control<QLabel>(c, "lblGreeting"),
                                      control<QComboBox>(c, "CmbGreetsMessages"),
                                      control<QCheckBox>(c, "cmdRecordMessage"),
                                      control<QCheckBox>(c, "chkViewCD"),
                                      control<QComboBox>(c, "cmbCallDisplayStyle"),
                                      control<QCheckBox>(c, "chkViewLineControl"),
                                      control<QCheckBox>(c, "chkPlayIn"),
                                      control<QComboBox>(c, "CmbPlayWhen"),
                                      control<QCheckBox>(c, "chkSayInCall"),
                                      control<QPlainTextEdit>(c, "txtTTS"),
                                      control<QCheckBox>(c, "chkSendToMail"),
                                      control<QComboBox>(c, "cmbActMail"),
                                      control<QLabel>(c, "lblMailTo"),
                                      control<QLineEdit>(c, "txtMailTo"),
                                      control<QCheckBox>(c, "chkApp"),
                                      control<QComboBox>(c, "cmbApp"),
                                      control<QLabel>(c, "lblAppPath"),
                                      control<QLineEdit>(c, "txtAppTo")};
    for (QWidget* w : controls) {
        // Object names are used, so the set matches the strings written in the cases.
        if (w->isEnabled())
            on.insert(w->objectName());
    }
    for (int b : {0, 1, 3, 4}) {
        if (c.tlbrCmbPlayerGRTN->ButtonEnabled(b))
            on.insert(QStringLiteral("GRTN%1").arg(b));
        if (c.tlbrCmbPlayerINC->ButtonEnabled(b))
            on.insert(QStringLiteral("INC%1").arg(b));
    }
    return on;
}

TEST_F(ContactCardLoadTest, EnablingFollowsTheOptionsAndChecks) {
    // A contact with events mode "3", caller details off, and sound and speech on; used by the
    // last case through FillEdit.
    ContactRecord ownEvents = contact(QStringLiteral("Fay"), QStringLiteral("7"));
    ownEvents.EventsMode = QStringLiteral("3");
    ownEvents.ViewCallerDetails = QStringLiteral("0");
    ownEvents.PlaySound = QStringLiteral("1");
    ownEvents.SayText = QStringLiteral("1");

    struct Case {
        const char* name;
        std::function<void(frmContact&)> act;
        std::set<QString> enabled;
    };
    // A specific answer enables the ring count, the greeting, the record box and four greeting
    // player buttons.
    const std::set<QString> answering = {
        "lblNumOfRings", "txtNumOfRing", "lblGreeting", "CmbGreetsMessages", "cmdRecordMessage", "GRTN0",
        "GRTN1",         "GRTN3",        "GRTN4"};
    const std::set<QString> soundBar = {"INC0", "INC1", "INC3", "INC4"};
    // Returns the union of a and b; a is taken by value, so neither argument changes.
    const auto with = [](std::set<QString> a, const std::set<QString>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"after loading", [](frmContact&) {}, {}},
        {"specific answer",
         [](frmContact& c) { control<QRadioButton>(c, "ptnSpecAnswer")->setChecked(true); }, answering},
        {"specific answer, then drop",
         [](frmContact& c) {
             control<QRadioButton>(c, "ptnSpecAnswer")->setChecked(true);
             // Choosing Drop after the specific answer greys every answering control again.
             control<QRadioButton>(c, "ptnDrop")->setChecked(true);
         },
         {}},
        {"specific events, only play ticked",
         [](frmContact& c) {
             control<QCheckBox>(c, "chkViewCD")->setChecked(false);
             control<QCheckBox>(c, "chkPlayIn")->setChecked(true);
             control<QCheckBox>(c, "chkSayInCall")->setChecked(false);
             // Unticked chkViewCD keeps the display style and line control off, and unticked
             // speech keeps txtTTS off. Ticked play enables CmbPlayWhen and the sound bar.
             control<QRadioButton>(c, "ptnSpecificEvents")->setChecked(true);
         },
         with({"chkViewCD", "chkPlayIn", "chkSayInCall", "CmbPlayWhen"}, soundBar)},
        {"specific events with play ticked, then the default events",
         [](frmContact& c) {
             control<QCheckBox>(c, "chkPlayIn")->setChecked(true);
             control<QRadioButton>(c, "ptnSpecificEvents")->setChecked(true);
             // After the default events are chosen, the event boxes grey out but the sound bar
             // stays enabled, because play was ticked.
             control<QRadioButton>(c, "ptnEventsAsDefault")->setChecked(true);
         },
         soundBar},
        {"specific events, everything ticked",
         [](frmContact& c) {
             control<QCheckBox>(c, "chkViewCD")->setChecked(true);
             control<QCheckBox>(c, "chkPlayIn")->setChecked(true);
             control<QCheckBox>(c, "chkSayInCall")->setChecked(true);
             // With every box ticked, every events control and the sound bar are enabled.
             control<QRadioButton>(c, "ptnSpecificEvents")->setChecked(true);
         },
         with({"chkViewCD", "cmbCallDisplayStyle", "chkViewLineControl", "chkPlayIn", "CmbPlayWhen",
               "chkSayInCall", "txtTTS"},
              soundBar)},
        {"specific actions, mail ticked",
         [](frmContact& c) {
             control<QCheckBox>(c, "chkSendToMail")->setChecked(true);
             // Mail ticked: the mail controls and chkApp are enabled; the program's controls stay
             // off because chkApp is unticked.
             control<QRadioButton>(c, "ptnSpecificActions")->setChecked(true);
         },
         {"chkSendToMail", "cmbActMail", "lblMailTo", "txtMailTo", "chkApp"}},
        {"specific actions, the program ticked afterwards from code",
         [](frmContact& c) {
             control<QRadioButton>(c, "ptnSpecificActions")->setChecked(true);
             // Ticking chkApp in code after choosing specific actions still enables the program's
             // controls, while the mail controls stay off.
             control<QCheckBox>(c, "chkApp")->setChecked(true);
         },
         {"chkSendToMail", "chkApp", "cmbApp", "lblAppPath", "txtAppTo"}},
        {"specific actions, then nothing",
         [](frmContact& c) {
             control<QCheckBox>(c, "chkSendToMail")->setChecked(true);
             control<QRadioButton>(c, "ptnSpecificActions")->setChecked(true);
             // Nothing for actions greys all the action controls, even with mail ticked.
             control<QRadioButton>(c, "ptnNothingActions")->setChecked(true);
         },
         {}},
        {"a contact with its own events opened for editing",
         [&](frmContact& c) {
             c.NewOrEdit = QStringLiteral("EDIT");
             // Mode "3" enables what specific events enable. The display style and line control
             // stay off because ViewCallerDetails is "0".
             c.FillEdit(ownEvents, 1);
         },
         with({"chkViewCD", "chkPlayIn", "CmbPlayWhen", "chkSayInCall", "txtTTS"}, soundBar)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts on a new card.
        frmContact& c = freshCard();
        k.act(c);
        // The sets must match exactly, so an extra enabled control fails the case as surely as a
        // missing one.
        EXPECT_EQ(enabledControls(c), k.enabled);
    }
}

TEST_F(ContactCardLoadTest, LoadingShowsTheGeneralPageAndTheDefaults) {
    struct Case {
        const char* name;
        std::optional<QString> rings; // nullopt: no value stored
        QString shown;
    };
    const std::vector<Case> cases = {{"stored 7", QStringLiteral("7"), QStringLiteral("7")},
                                     {"nothing stored", std::nullopt, QStringLiteral("3")},
                                     {"outside the list", QStringLiteral("25"), QStringLiteral("3")}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The value is set or removed before the card loads, because the card reads it on loading.
        if (k.rings)
            setValue(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing"), *k.rings);
        else
            dropValue(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing"));
        frmContact& c = freshCard();
        // A stored value that is absent, or not among the 20 entries such as 25, shows 3.
        EXPECT_EQ(control<QComboBox>(c, "txtNumOfRing")->currentText(), k.shown);
        EXPECT_EQ(control<QComboBox>(c, "txtNumOfRing")->count(), 20);
        // Tabs count from 1, with General first and Notes fifth.
        EXPECT_EQ(control<TrellisTabControl>(c, "TabControl1")->SelectedTab(), int(frmContact::General));
        EXPECT_EQ(control<TrellisTabControl>(c, "TabControl1")->TabKey(5), QStringLiteral("Notes"));
        // A new card chooses the default for answering, events and actions, the Default greeting,
        // a ticked record box and the standard spoken text.
        EXPECT_TRUE(control<QRadioButton>(c, "ptnAsDefault")->isChecked());
        EXPECT_TRUE(control<QRadioButton>(c, "ptnEventsAsDefault")->isChecked());
        EXPECT_TRUE(control<QRadioButton>(c, "ptnActionAsDefault")->isChecked());
        EXPECT_EQ(control<QComboBox>(c, "CmbGreetsMessages")->currentText(), QStringLiteral("Default"));
        EXPECT_TRUE(control<QCheckBox>(c, "cmdRecordMessage")->isChecked());
        EXPECT_EQ(control<QPlainTextEdit>(c, "txtTTS")->toPlainText(),
                  QStringLiteral("Incoming call from <CALLER_NAME> <CALLER_NUMBER>"));
    }
}

TEST_F(ContactCardLoadTest, SettingsDialogsRefreshTheHiddenCard) {
    // These files let "Other" be chosen as a greeting and "chime.wav" as a sound.
    write(QStringLiteral("Greets/Other.wav"), "RIFF");
    write(QStringLiteral("Sound/bell.wav"), "RIFF");
    write(QStringLiteral("Sound/chime.wav"), "RIFF");
    // The card is loaded, and stays hidden, before the settings change.
    frmContact& c = card();
    const QString answer = QStringLiteral("Answer\\TabAnsweringMachine");
    const QString events = QStringLiteral("Events\\TabInCommingCall");
    setValue(answer, QStringLiteral("txtNumOfRing"), QStringLiteral("12"));
    setValue(answer, QStringLiteral("CmbGreetsMessages"), QStringLiteral("Other"));
    setValue(answer, QStringLiteral("cmdRecordMessage"), QStringLiteral("0"));
    setValue(events, QStringLiteral("chkViewLineControl_IC"), QStringLiteral("1"));
    setValue(events, QStringLiteral("chkICViewCD"), QStringLiteral("")); // not a number: unchanged
    setValue(events, QStringLiteral("cmbCallDisplayStyleIncomming"), QStringLiteral("0"));
    setValue(events, QStringLiteral("CmbPlayWhenCall"), QStringLiteral("chime.wav"));
    setValue(events, QStringLiteral("IC_txtTTS"), QStringLiteral("Hello <CALLER_NAME>"));
    dropValue(events, QStringLiteral("chkSayInCommingCall"));
    setValue(QStringLiteral("Forward\\Mail"), QStringLiteral("chkSendToMail"), QStringLiteral("1"));
    setValue(QStringLiteral("Forward\\Mail"), QStringLiteral("cmbActMail"), QStringLiteral("1"));
    setValue(QStringLiteral("Forward\\Mail"), QStringLiteral("txtMailTo"), QStringLiteral("me@example.org"));
    setValue(QStringLiteral("Forward\\App"), QStringLiteral("chkApp"), QStringLiteral("1"));
    setValue(QStringLiteral("Forward\\App"), QStringLiteral("cmbActApp"), QStringLiteral("1"));
    setValue(QStringLiteral("Forward\\App"), QStringLiteral("txtAppTo"),
             QStringLiteral("notify <CALLER_NUMBER>"));
    // Ticked by hand, so the check below shows that the refresh overwrites the card's own state.
    control<QCheckBox>(c, "chkSayInCall")->setChecked(true);

    // Refreshes the answering, events and notice parts of the card from the settings written
    // above.
    neighbour<ContactCard>().SetDefaultAnswering();
    neighbour<ContactCard>().SetDefaultEvents();
    neighbour<ContactCard>().SetDefaultNotice();

    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(control<QComboBox>(c, "txtNumOfRing")->currentText(), QStringLiteral("12"));
    EXPECT_EQ(control<QComboBox>(c, "CmbGreetsMessages")->currentText(), QStringLiteral("Other"));
    EXPECT_FALSE(control<QCheckBox>(c, "cmdRecordMessage")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(c, "chkViewLineControl")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(c, "chkViewCD")->isChecked()); // the stored default was "1"
    EXPECT_EQ(control<QComboBox>(c, "cmbCallDisplayStyle")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(c, "CmbPlayWhen")->currentText(), QStringLiteral("chime.wav"));
    EXPECT_FALSE(control<QCheckBox>(c, "chkSayInCall")->isChecked()); // missing: unticked
    EXPECT_EQ(control<QPlainTextEdit>(c, "txtTTS")->toPlainText(), QStringLiteral("Hello <CALLER_NAME>"));
    EXPECT_TRUE(control<QCheckBox>(c, "chkSendToMail")->isChecked());
    EXPECT_EQ(control<QComboBox>(c, "cmbActMail")->currentIndex(), 1);
    EXPECT_EQ(control<QLineEdit>(c, "txtMailTo")->text(), QStringLiteral("me@example.org"));
    EXPECT_TRUE(control<QCheckBox>(c, "chkApp")->isChecked());
    EXPECT_EQ(control<QComboBox>(c, "cmbApp")->currentIndex(),
              0); // the program's action is not a default of the card
    EXPECT_EQ(control<QLineEdit>(c, "txtAppTo")->text(), QStringLiteral("notify <CALLER_NUMBER>"));

    // A greeting that is gone leaves the selection as it was.
    setValue(answer, QStringLiteral("CmbGreetsMessages"), QStringLiteral("Gone"));
    // After ClearForm, with a stored greeting that has no file, the greeting list shows Default.
    c.ClearForm();
    EXPECT_EQ(control<QComboBox>(c, "CmbGreetsMessages")->currentText(), QStringLiteral("Default"));
}

TEST_F(ContactCardLoadTest, EditShowsTheRecordAndTheNextNewCardStartsClean) {
    write(QStringLiteral("Greets/Other.wav"), "RIFF");
    // A contact with the default answering, default events but its own stored values, specific
    // actions with mail, emergency on, and notes.
    ContactRecord r = contact(QStringLiteral("Gil"), QStringLiteral("555-0199"));
    r.EventsMode = QStringLiteral("1");
    r.ViewCallerDetails = QStringLiteral("0");
    r.CallDisplayStyle = QStringLiteral("1");
    r.TextToSay = QStringLiteral("line one\r\nline two");
    r.ActionsMode = QStringLiteral("3");
    r.SendToMail = QStringLiteral("1");
    r.MailAction = QStringLiteral("1");
    r.MailTo = QStringLiteral("gil@example.org");
    r.Emergency = QStringLiteral("1");
    r.Notes = QStringLiteral("Calls on Sundays");
    frmContact& c = card();
    c.NewOrEdit = QStringLiteral("EDIT");
    c.FillEdit(r, 4);

    // The title and the original name both come from the contact name. The original number and the
    // list index are kept for the save.
    EXPECT_EQ(c.windowTitle(), QStringLiteral("Gil"));
    EXPECT_EQ(c.OriginalContact, QStringLiteral("Gil"));
    EXPECT_EQ(c.OriginalCallerNumber, QStringLiteral("555-0199"));
    EXPECT_EQ(c.ContactListIndex, 4);
    // The caller name field shows "Gil caller", not the contact name used as the title.
    EXPECT_EQ(control<QLineEdit>(c, "txtCallerName")->text(), QStringLiteral("Gil caller"));
    EXPECT_TRUE(control<QRadioButton>(c, "ptnAsDefault")->isChecked());
    EXPECT_FALSE(control<QComboBox>(c, "txtNumOfRing")->isEnabled()); // the default answering, greyed
    EXPECT_EQ(control<QComboBox>(c, "txtNumOfRing")->currentText(), QStringLiteral("3"));
    EXPECT_EQ(control<QComboBox>(c, "CmbGreetsMessages")->currentText(), QStringLiteral("Default"));
    EXPECT_TRUE(control<QRadioButton>(c, "ptnEventsAsDefault")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(c, "chkViewCD")->isChecked()); // its own stored values, greyed
    EXPECT_FALSE(control<QCheckBox>(c, "chkViewCD")->isEnabled());
    EXPECT_EQ(control<QComboBox>(c, "cmbCallDisplayStyle")->currentIndex(), 1);
    // The record's CRLF comes back from the text box as a single newline.
    EXPECT_EQ(control<QPlainTextEdit>(c, "txtTTS")->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_TRUE(control<QRadioButton>(c, "ptnSpecificActions")->isChecked());
    // Specific actions enable the mail address, since mail is ticked.
    EXPECT_TRUE(control<QLineEdit>(c, "txtMailTo")->isEnabled());
    EXPECT_EQ(control<QComboBox>(c, "cmbActMail")->currentIndex(), 1);
    EXPECT_TRUE(control<QCheckBox>(c, "chkMrakAsErgancy")->isChecked());
    EXPECT_EQ(control<QPlainTextEdit>(c, "TabNotes")->toPlainText(), QStringLiteral("Calls on Sundays"));

    c.show();
    // Cancel closes the shown edit card before it is filled for a new contact.
    c.cmdCancel_Click();
    c.NewOrEdit = QStringLiteral("NEW");
    // A new contact with no name and only a number.
    c.FillNew(contact(QString(), QStringLiteral("555-0200")));
    EXPECT_TRUE(control<QLineEdit>(c, "txtContactName")->text().isEmpty());
    EXPECT_EQ(control<QLineEdit>(c, "txtCallerNumber")->text(), QStringLiteral("555-0200"));
    EXPECT_TRUE(control<QRadioButton>(c, "ptnActionAsDefault")->isChecked());
    // The edit's emergency tick, notes, original name and index are not carried into the new card,
    // and it returns to the General tab.
    EXPECT_FALSE(control<QCheckBox>(c, "chkMrakAsErgancy")->isChecked());
    EXPECT_TRUE(control<QPlainTextEdit>(c, "TabNotes")->toPlainText().isEmpty());
    EXPECT_TRUE(c.OriginalContact.isEmpty());
    EXPECT_EQ(c.ContactListIndex, 0);
    EXPECT_EQ(control<TrellisTabControl>(c, "TabControl1")->SelectedTab(), int(frmContact::General));
}

// Tabs count from 1: 3 shows Events, 5 shows Notes, and 7 is past the five pages, so every page is
// hidden.
TEST_F(ContactCardLoadTest, TabsOutsideTheFiveHideEveryPage) {
    frmContact& c = card();
    // The card is shown because widgets of a hidden window never report isVisible.
    c.show();
    c.TabClick(3);
    EXPECT_TRUE(control<QWidget>(c, "TabEvents")->isVisible());
    c.TabClick(7);
    for (QWidget* page : {control<QWidget>(c, "TabGeneral"), control<QWidget>(c, "TabAnsweringMode"),
                          control<QWidget>(c, "TabEvents"), control<QWidget>(c, "TabActions"),
                          static_cast<QWidget*>(control<QPlainTextEdit>(c, "TabNotes"))})
        EXPECT_FALSE(page->isVisible());
    c.TabClick(5);
    EXPECT_TRUE(control<QPlainTextEdit>(c, "TabNotes")->isVisible());
    // Closes the shown card.
    c.cmdCancel_Click();
}

} // namespace
} // namespace zolt::desktop::test
