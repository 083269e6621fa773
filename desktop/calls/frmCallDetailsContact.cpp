// The call details window's contact link: the caller's contact by number, its picture, balloon and card.
#include "desktop/calls/frmCallDetails.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/mdlContactList.h"

#include "common/ContactRecord.h"

#include "ui_frmCallDetails.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolTip>

namespace zolt::desktop {

namespace {

// A contact field without the blanks and zero bytes that pad it.
QString field(const QString& text) {
    // Zero bytes become blanks and only the ends are trimmed, so "Ann\0\0" gives "Ann", while a
    // zero byte between words stays as a blank.
    QString out = text;
    out.replace(QChar(0), QLatin1Char(' '));
    return out.trimmed();
}

} // namespace

using namespace mdlCallsList;

// With no selected row it returns at once, so the previous contact's link, picture and
// lContactIndex stay; a lookup result of -1 means no contact matched the row's name and number.
void frmCallDetails::GetContact() {
    if (!grid_ || grid_->SelectedRow() < 1)
        return;
    const int row = grid_->SelectedRow();
    ContactRecord rec;
    lContactIndex = mdlContactList::FindContactByNumber(grid_->CellText(row, kColCallerName),
                                                        grid_->CellText(row, kColCallerNumber), rec);
    // Cleared before both branches, so a previous contact's picture never stays next to another
    // caller.
    ui_->imgContact->clear();
    if (lContactIndex == -1) {
        ui_->lblContactInf->hide();
        ui_->lblContactInf->clear();
        ui_->lblContact->hide();
        return;
    }
    ui_->lblContactInf->setText(field(rec.ContactName.text()));
    ui_->lblContactInf->show();
    ui_->lblContact->show();
    const QString pic = field(rec.PicFileName.text());
    if (!pic.isEmpty()) {
        QPixmap picture;
        // A bare file name in the pictures folder, nothing elsewhere.
        if (QFileInfo(pic).fileName() == pic &&
            picture.load(QDir(globals().gsAppFolder).filePath(QStringLiteral("Pics/") + pic)))
            ui_->imgContact->setPixmap(picture);
    }
    // Called only to refresh sContactTip, which ShowContactBalloon reads; the returned text is not
    // used here.
    ContactTipText(rec);
}

QString frmCallDetails::ContactTipText(const ContactRecord& rec) {
    // Maps a mode value to its text-table entry; a value not in the list gives an empty string, so
    // that line shows its heading and colon with nothing after them.
    const auto pick = [](const QString& value, const QList<QPair<QString, int>>& texts) {
        for (const auto& [v, text] : texts) {
            if (v == value)
                return gsTextTable(text);
        }
        return QString();
    };
    // The answering mode goes through toInt and back, so a padded "01" matches "1" and a
    // non-number becomes "0", which matches nothing; the other two modes are compared as text.
    const QString answering = QString::number(field(rec.AnsweringMode.text()).toInt());
    const QString events = field(rec.EventsMode.text());
    const QString actions = field(rec.ActionsMode.text());
    const QString crlf = QStringLiteral("\r\n");
    // The lines are joined with CR LF; ShowContactBalloon turns each CR LF into a line break.
    QString tip =
        gsTextTable(407) + QStringLiteral(": ") +
        pick(answering, {{QStringLiteral("1"), 1},
                         {QStringLiteral("2"), 674},
                         {QStringLiteral("3"), 5},
                         {QStringLiteral("4"), 6}}) +
        crlf + gsTextTable(408) + QStringLiteral(": ") +
        pick(events, {{QStringLiteral("1"), 1}, {QStringLiteral("2"), 675}, {QStringLiteral("3"), 6}}) +
        crlf + gsTextTable(491) + QStringLiteral(": ") +
        pick(actions, {{QStringLiteral("1"), 1}, {QStringLiteral("2"), 675}, {QStringLiteral("3"), 6}});
    const QString notes = field(rec.Notes.text());
    // The notes section appears only when the contact has notes, after one blank line.
    if (!notes.isEmpty())
        tip += crlf + crlf + gsTextTable(511) + QLatin1Char(':') + crlf + notes;
    sContactTip = tip;
    return tip;
}

void frmCallDetails::lblContactInf_Click() {
    // A pointer other than the default means a click is already being handled.
    if (cursor().shape() != Qt::ArrowCursor) {
        unsetCursor();
        return;
    }
    if (!grid_ || grid_->SelectedRow() < 1)
        return;
    const int row = grid_->SelectedRow();
    // The wait pointer also marks the click as busy: a second click while EditContact runs only
    // restores the pointer.
    setCursor(Qt::WaitCursor);
    ui_->txtNote->setFocus();
    mdlContactList::EditContact(ui_->lblContactInf->text(), lContactIndex,
                                grid_->CellText(row, kColCallerName), grid_->CellText(row, kColCallerNumber));
    unsetCursor();
}

// Expects a bound grid, because grid_ is used without the null check the other handlers make. With
// no contact found it creates one from the caller's name and number; otherwise it edits the found
// contact.
void frmCallDetails::ContactCommand() {
    const int row = grid_->SelectedRow();
    if (row < 1)
        return;
    if (lContactIndex == -1)
        mdlContactList::NewContact(grid_->CellText(row, kColCallerName),
                                   grid_->CellText(row, kColCallerNumber), QString());
    else
        mdlContactList::EditContact(ui_->lblContactInf->text(), lContactIndex,
                                    grid_->CellText(row, kColCallerName),
                                    grid_->CellText(row, kColCallerNumber));
}

void frmCallDetails::ShowContactBalloon() {
    // Once each time the pointer reaches the link.
    if (bBalloonShown || sContactTip.isEmpty())
        return;
    // Stays set until cleared elsewhere (FocusNotes, as declared), so moving the pointer over the
    // link again shows nothing.
    bBalloonShown = true;
    // The balloon sits below the link's lower-left corner. Both texts are HTML-escaped before CR
    // LF becomes <br>, so a "<" or "&" in the notes shows as typed.
    QToolTip::showText(
        ui_->lblContactInf->mapToGlobal(QPoint(0, ui_->lblContactInf->height())),
        QStringLiteral("<b>%1</b><br>%2")
            .arg(ui_->lblContactInf->text().toHtmlEscaped(),
                 sContactTip.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))),
        ui_->lblContactInf);
}

} // namespace zolt::desktop
