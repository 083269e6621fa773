/*
 * Holds the service's journal writers and routes the mdlLog free functions to them. A Journals
 * object checks each line against its kind's switch and hands it to its journal::Appender. A
 * process-wide atomic pointer, set by setJournals, lets the free functions find that object. While
 * the pointer is null they write nothing, except WriteSysLogAlways.
 */
#include "service/mdlLog.h"

#include "common/AppFolder.h"
#include "common/SettingNames.h"
#include "platform/settings/RegistryRoutines.h"

#include <atomic>

namespace zolt {

namespace service {

namespace {

// Atomic, so that a reader sees either null or a complete pointer. The object is owned elsewhere
// and must outlive every use through this pointer.
std::atomic<Journals*> gJournals{nullptr};

} // namespace

Journals::Journals(QString appFolder) : appender_(std::move(appFolder)) {}

void Journals::readSwitches(RegistryRoutines settings) {
    // Points the copy at the TabLog key before reading. Because settings is taken by value, the
    // caller's Subkey stays as it was.
    settings.Subkey = settings::TabLog::key;
    gbLogSys = settings.flag(settings::TabLog::chkLogSys);
    gbLogCalls = settings.flag(settings::TabLog::chkLogCalls);
    gbLogWWW = settings.flag(settings::TabLog::chkLogWWW);
}

void Journals::WriteSysLog(const QString& text, long code, const QString& source) {
    if (gbLogSys)
        WriteSysLogAlways(text, code, source);
}

void Journals::WriteSysLogAlways(const QString& text, long code, const QString& source) {
    appender_.writeSys(text, code, source);
}

void Journals::WriteCallsLog(const QString& text) {
    if (gbLogCalls)
        appender_.writeText(journal::Kind::Calls, text);
}

void Journals::WriteWWWLog(const QString& text) {
    if (gbLogWWW)
        appender_.writeText(journal::Kind::WWW, text);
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
    // With no instance set, a temporary Journals under the installation folder writes the line. It
    // is gone when the function returns.
    service::Journals fallback(appFolder());
    fallback.WriteSysLogAlways(text, code, source);
}

void LetGoOfRemovedJournals() {
    if (service::Journals* j = service::journals())
        j->appender().letGoOfRemoved();
}

// Binds to the appender that exists at construction, or to null when no Journals is set yet.
HeldLines::HeldLines()
    : journal::HeldLines(service::journals() ? &service::journals()->appender() : nullptr) {}

} // namespace mdlLog

} // namespace zolt
