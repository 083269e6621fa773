/*
 * Shows modal Qt message boxes, file dialogs and colour dialogs and turns each answer into plain
 * values. Each box is made on the heap under its owner and watched through a QPointer, so after
 * its event loop the code can tell whether the owner took it away; a box still there is deleted
 * here. File and colour dialogs are sized and centred before they run.
 */
#include "desktop/foundation/DialogAnswers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include <cmath>

namespace zolt::desktop {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the enum's named ones.
    return QMessageBox::Information;
}

// Uses the current rounding mode, by default nearest with halves to even: 349.5 and 350.5 both
// give 350.
int halfEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// {"Wave files", "*.wav"} gives "Wave files (*.wav)"; a description already holding "(*.wav)" is
// used as it stands.
QString qtFilter(const FileFilter& filter) {
    const QString inParens = QLatin1Char('(') + filter.pattern + QLatin1Char(')');
    if (filter.description.contains(inParens))
        return filter.description;
    return filter.description + QLatin1Char(' ') + inParens;
}

void centreDialog(QWidget* dialog, QWidget* owner, bool centreOnOwner) {
    if (!dialog)
        return;
    QRect area;
    if (owner && centreOnOwner) {
        area = owner->window()->frameGeometry();
    } else {
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->geometry();
    }
    const QSize size = dialog->frameGeometry().size();
    // An area at x 100 and 800 wide, with a dialog 301 wide: 100 + 400 - 150.5 = 349.5, placed at
    // 350.
    dialog->move(halfEven(area.x() + area.width() / 2.0 - size.width() / 2.0),
                 halfEven(area.y() + area.height() / 2.0 - size.height() / 2.0));
}

short RealDialogs::message(const MessageRequest& request) {
    const auto buttons = request.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    // On the heap: an owner deleted while the box waits takes the box with
    // it, which a box on this stack would not survive.
    QPointer<QMessageBox> box =
        new QMessageBox(boxIcon(request.icon), request.title, request.text, buttons, request.owner);
    if (request.rightToLeft)
        box->setLayoutDirection(Qt::RightToLeft);
    if (request.yesNo && request.defaultNo)
        box->setDefaultButton(QMessageBox::No);
    const int answer = box->exec();
    // The owner went away during exec and took the box with it: answered as 0, as if no box were
    // shown.
    if (!box)
        return 0;
    // Still alive, so it is deleted here; otherwise the owner would keep it until the owner itself
    // goes.
    delete box.data();
    switch (answer) {
    case QMessageBox::Ok:
        return vbOK;
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    default:
        return 0;
    }
}

std::optional<QString> RealDialogs::file(const FileRequest& request) {
    // On the heap, as the message box: its owner may go while it waits.
    QPointer<QFileDialog> shown = new QFileDialog(request.owner, request.title);
    // Deletes the dialog on every return; if the owner already deleted it, data() is null and the
    // delete does nothing.
    const auto drop = qScopeGuard([&] { delete shown.data(); });
    QFileDialog& dialog = *shown;
    // Qt's own dialog, so that it can be centred like every other box.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters.append(qtFilter(f));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.createPrompt ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    }
    // Text with a slash is taken as a path: "/home/a/b.wav" opens in /home/a with b.wav selected,
    // and folder is ignored.
    const QString offered = request.offered.trimmed();
    if (offered.contains(QLatin1Char('/'))) {
        const QFileInfo info(offered);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else {
        if (!request.folder.isEmpty())
            dialog.setDirectory(request.folder);
        if (!offered.isEmpty())
            dialog.selectFile(offered);
    }
    dialog.adjustSize();
    centreDialog(&dialog, request.owner, request.centreOnOwner);

    // Runs again after a refused Create question; a rejected dialog, or one its owner deleted,
    // ends in nullopt.
    while (dialog.exec() == QDialog::Accepted && shown) {
        const QString chosen = dialog.selectedFiles().value(0);
        if (chosen.isEmpty())
            return std::nullopt;
        if (request.kind == FileDialogKind::Open && !QFileInfo::exists(chosen)) {
            MessageRequest question;
            // The question is owned by the file dialog, so it goes away together with it.
            question.owner = &dialog;
            question.title = request.title;
            question.text = QFileInfo(chosen).fileName() +
                            QStringLiteral("\nThis file does not exist.\nCreate the file?");
            question.icon = MessageIcon::Question;
            question.yesNo = true;
            const short answer = message(question);
            if (!shown)
                return std::nullopt;
            // No, or 0 from a box that vanished, shows the file dialog again.
            if (answer != vbYes)
                continue;
        }
        return chosen;
    }
    return std::nullopt;
}

ColorAnswer RealDialogs::color(const ColorRequest& request) {
    // These are QColorDialog's static custom colours, shared by every colour dialog in the
    // application.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgb(request.customColors[static_cast<size_t>(i)]));
    QPointer<QColorDialog> shown = new QColorDialog(request.initial, request.owner);
    const auto drop = qScopeGuard([&] { delete shown.data(); });
    QColorDialog& dialog = *shown;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.adjustSize();
    centreDialog(&dialog, request.owner, request.centreOnOwner);
    ColorAnswer answer;
    if (dialog.exec() == QDialog::Accepted && shown)
        answer.color = shown->selectedColor();
    // Read back even when cancelled, so the answer always carries the custom colours as the dialog
    // left them.
    for (int i = 0; i < 16; ++i)
        answer.customColors[static_cast<size_t>(i)] = QColorDialog::customColor(i).rgb();
    return answer;
}

} // namespace zolt::desktop
