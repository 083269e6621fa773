/*
 * Stands in for DialogAnswers in tests: the queue methods fill one first-in first-out queue per
 * kind of question, and each question is first recorded, then takes the head of its queue or, when
 * that queue is empty, a cancelled answer and a count in unanswered_.
 */
#include "desktop/foundation/QueuedDialogAnswers.h"

namespace zolt::desktop {

void QueuedDialogAnswers::queueMessage(short button) {
    messageAnswers_.enqueue(button);
}

void QueuedDialogAnswers::queueFile(std::optional<QString> path) {
    fileAnswers_.enqueue(std::move(path));
}

void QueuedDialogAnswers::queueColor(std::optional<QColor> color,
                                     std::optional<std::array<QRgb, 16>> customColors) {
    colorAnswers_.enqueue({std::move(color), customColors});
}

short QueuedDialogAnswers::message(const MessageRequest& request) {
    messages_.append(request);
    if (messageAnswers_.isEmpty()) {
        ++unanswered_;
        return 0;
    }
    return messageAnswers_.dequeue();
}

std::optional<QString> QueuedDialogAnswers::file(const FileRequest& request) {
    files_.append(request);
    if (fileAnswers_.isEmpty()) {
        ++unanswered_;
        return std::nullopt;
    }
    return fileAnswers_.dequeue();
}

ColorAnswer QueuedDialogAnswers::color(const ColorRequest& request) {
    colors_.append(request);
    ColorAnswer answer;
    // Starts from the request's custom colours, so an empty queue or a queued answer without
    // custom colours hands them back unchanged.
    answer.customColors = request.customColors;
    if (colorAnswers_.isEmpty()) {
        ++unanswered_;
        return answer;
    }
    const QueuedColor queued = colorAnswers_.dequeue();
    answer.color = queued.color;
    if (queued.customColors)
        answer.customColors = *queued.customColors;
    return answer;
}

} // namespace zolt::desktop
