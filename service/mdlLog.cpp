#include "service/mdlLog.h"

#include "common/AppFolder.h"
#include "common/Clock.h"
#include "platform/settings/RegistryRoutines.h"

#include <QFile>

#include <atomic>

namespace zolt {

namespace service {

namespace {

std::atomic<Journals*> gJournals{nullptr};

} // namespace

Journals::Journals(QString appFolder) : appFolder_(std::move(appFolder)) {}

void Journals::readSwitches(RegistryRoutines settings) {
    settings.Subkey = QStringLiteral("Properties\\TabLog");
    gbLogSys = settings.flag(QStringLiteral("chkLogSys"));
    gbLogCalls = settings.flag(QStringLiteral("chkLogCalls"));
    gbLogWWW = settings.flag(QStringLiteral("chkLogWWW"));
}

void Journals::WriteSysLog(const QString& text, long code, const QString& source) {
    if (gbLogSys)
        WriteSysLogAlways(text, code, source);
}

void Journals::WriteSysLogAlways(const QString& text, long code, const QString& source) {
    // Date and time from one reading, so a line just after midnight goes to the new day's file.
    const QDateTime t = now();
    appendLine(journal::Kind::Sys, t.date(), journal::sysLine(t.time(), text, code, source));
}

void Journals::WriteCallsLog(const QString& text) {
    if (!gbLogCalls)
        return;
    const QDateTime t = now();
    appendLine(journal::Kind::Calls, t.date(), journal::textLine(t.time(), text));
}

void Journals::WriteWWWLog(const QString& text) {
    if (!gbLogWWW)
        return;
    const QDateTime t = now();
    appendLine(journal::Kind::WWW, t.date(), journal::textLine(t.time(), text));
}

void Journals::appendLine(journal::Kind kind, const QDate& day, const QByteArray& line) {
    const auto path = journal::filePath(appFolder_, kind, day);
    if (!path)
        return;
    std::lock_guard lock(mutex_);
    // Opened and closed for each line, so the files are complete if the service ends abruptly.
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.write(line);
    file.close();
}

Journals* journals() {
    return gJournals.load();
}

void setJournals(Journals* journals) {
    gJournals.store(journals);
}

} // namespace service

namespace mdlLog {

void WriteSysLog(const QString& text, long code, const QString& source) {
    if (service::Journals* j = service::journals())
        j->WriteSysLog(text, code, source);
}

void WriteCallsLog(const QString& text) {
    if (service::Journals* j = service::journals())
        j->WriteCallsLog(text);
}

void WriteWWWLog(const QString& text) {
    if (service::Journals* j = service::journals())
        j->WriteWWWLog(text);
}

void WriteSysLogAlways(const QString& text, long code, const QString& source) {
    if (service::Journals* j = service::journals()) {
        j->WriteSysLogAlways(text, code, source);
        return;
    }
    service::Journals fallback(appFolder());
    fallback.WriteSysLogAlways(text, code, source);
}

} // namespace mdlLog

} // namespace zolt
