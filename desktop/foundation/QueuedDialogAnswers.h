#pragma once

#include "desktop/foundation/DialogAnswers.h"

#include <QList>
#include <QQueue>

namespace zolt::desktop {

// Answers for tests: each question takes the next queued answer of its kind
// and is recorded. A question with nothing queued is answered as cancelled
// (0 for a message box) and counted in unanswered().
class QueuedDialogAnswers : public DialogAnswers {
public:
    void queueMessage(short button);
    // nullopt answers as a cancelled dialog.
    void queueFile(std::optional<QString> path);
    // No custom colours given: the dialog leaves them as it got them.
    void queueColor(std::optional<QColor> color, std::optional<std::array<QRgb, 16>> customColors = {});

    short message(const MessageRequest& request) override;
    std::optional<QString> file(const FileRequest& request) override;
    ColorAnswer color(const ColorRequest& request) override;

    const QList<MessageRequest>& messages() const { return messages_; }
    const QList<FileRequest>& files() const { return files_; }
    const QList<ColorRequest>& colors() const { return colors_; }
    int unanswered() const { return unanswered_; }

private:
    struct QueuedColor {
        std::optional<QColor> color;
        std::optional<std::array<QRgb, 16>> customColors;
    };

    QQueue<short> messageAnswers_;
    QQueue<std::optional<QString>> fileAnswers_;
    QQueue<QueuedColor> colorAnswers_;
    QList<MessageRequest> messages_;
    QList<FileRequest> files_;
    QList<ColorRequest> colors_;
    int unanswered_ = 0;
};

} // namespace zolt::desktop
