#pragma once

#include "desktop/foundation/DesktopGlobals.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace zolt::desktop {

// Buttons as the message box reports them.
inline constexpr short vbOK = 1;
inline constexpr short vbYes = 6;
inline constexpr short vbNo = 7;

// Icons of the message box.
enum class MessageIcon { None, Information, Warning, Critical, Question };

struct MessageRequest {
    QPointer<QWidget> owner;
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Information;
    bool yesNo = false;
    // Yes/No: No is the button Enter presses.
    bool defaultNo = false;
    bool rightToLeft = false;
};

enum class FileDialogKind { Open, Save };

struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QPointer<QWidget> owner;
    QString title;
    QList<FileFilter> filters;
    // The path the dialog offers: a full path, or a bare name.
    QString offered;
    // Where a bare name is offered: the folder chosen last (empty: the dialog's own choice).
    QString folder;
    // Open: a name that does not exist may be chosen after a question.
    bool createPrompt = false;
    // Save: ask before replacing an existing file.
    bool overwritePrompt = false;
    // Centred on the owner rather than on the screen.
    bool centreOnOwner = false;
};

struct ColorRequest {
    QPointer<QWidget> owner;
    QColor initial;
    std::array<QRgb, 16> customColors{};
    bool centreOnOwner = false;
};

struct ColorAnswer {
    // nullopt: cancelled.
    std::optional<QColor> color;
    // The custom colours as the dialog left them.
    std::array<QRgb, 16> customColors{};
};

// The one place that shows message boxes and file and colour dialogs, so that
// every window can be driven from tests (see QueuedDialogAnswers).
class DialogAnswers {
public:
    virtual ~DialogAnswers() = default;
    // vbOK, vbYes or vbNo; 0 when no box could be shown.
    virtual short message(const MessageRequest& request) = 0;
    // The chosen file as a full native path; nullopt when cancelled or failed.
    virtual std::optional<QString> file(const FileRequest& request) = 0;
    virtual ColorAnswer color(const ColorRequest& request) = 0;
};

// Real, modal Qt dialogs.
class RealDialogs : public DialogAnswers {
public:
    short message(const MessageRequest& request) override;
    std::optional<QString> file(const FileRequest& request) override;
    ColorAnswer color(const ColorRequest& request) override;
};

// The Qt filter line of one filter pair: "wav (*.wav)".
QString qtFilter(const FileFilter& filter);

// Moves a dialog so its centre lies on the owner's centre (or the screen's,
// when centreOnOwner is false or there is no owner), even when that puts part
// of it off screen.
void centreDialog(QWidget* dialog, QWidget* owner, bool centreOnOwner);

} // namespace zolt::desktop
