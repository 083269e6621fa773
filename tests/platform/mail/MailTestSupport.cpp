/*
 * Helpers for the mail tests. send passes a MailArgs bundle to Mail::Send in Send's fixed argument
 * order. MailEvents records each Progress and Done signal of one Mail in a single ordered list,
 * which dones and progress filter and waitDone polls. binaryBytes and writeFile make and store
 * attachment data.
 */
#include "tests/platform/mail/MailTestSupport.h"

#include "tests/support/Programs.h"

#include <QFile>

namespace zolt::test {

void send(mail::Mail& mail, const MailArgs& a) {
    mail.Send(a.server, a.fromAddress, a.fromName, a.recipient, a.subject, a.body, a.attachmentPath,
              a.userName, a.password, a.text1, a.text2);
}

MailEvents::MailEvents(mail::Mail& mail) {
    QObject::connect(&mail, &mail::Mail::Progress, &mail, [this](qint64 total, qint64 sent) {
        // Progress entries keep done false, which is how progress() tells them from Done entries;
        // success and error stay at their defaults.
        events_.append({false, total, sent, false, {}});
    });
    QObject::connect(&mail, &mail::Mail::Done, &mail, [this](bool success, const QString& error) {
        events_.append({true, 0, 0, success, error});
    });
}

QList<MailEvents::Event> MailEvents::dones() const {
    QList<Event> list;
    for (const Event& e : events_) {
        if (e.done) {
            list.append(e);
        }
    }
    return list;
}

QList<MailEvents::Event> MailEvents::progress() const {
    QList<Event> list;
    for (const Event& e : events_) {
        if (!e.done) {
            list.append(e);
        }
    }
    return list;
}

bool MailEvents::waitDone(int n, std::chrono::milliseconds limit) {
    // Counts every Done since construction, not since the call, so waitDone(2) after one earlier
    // Done waits for just one more.
    return waitUntil([&] { return dones().size() >= n; }, limit);
}

QByteArray binaryBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        // Multiplying by an odd 7 walks all 256 byte values within each block of 256, and i / 256
        // shifts each block: i=1 gives 7, i=37 gives 259 & 0xFF = 3, i=256 gives 1793 & 0xFF = 1.
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure: the result is true only if the open succeeds and write
    // reports every byte.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace zolt::test
