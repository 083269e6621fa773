#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::desktop {

// The modem's command script "AT_Commands_Scenario.txt" in the installation
// folder: single-byte text, one command a line, lines ended by CR LF.
namespace ATScenario {

inline const QString kFileName = QStringLiteral("AT_Commands_Scenario.txt");

// The script of the installed program (its name matched without regard to case).
QString scenarioPath();

// The editor's text from the file: every line joined by line breaks, without
// the last one; nullopt when the file holds no more than one empty line or
// cannot be read. A missing file is created empty first.
std::optional<QString> LoadScenario(const QString& path);
// Replaces the file with the text (line breaks written as CR LF) and one
// CR LF more. False when it cannot be written.
bool SaveScenario(const QString& text, const QString& path);

// The commands of a script text in order: every line that is not empty and
// does not begin with an apostrophe. A line of blanks is a command.
QStringList Commands(const QString& text);

} // namespace ATScenario

// Collects the modem's characters into replies and tells when a reply lets
// the script go on. A reply ends at CR; DLE and the character after it are
// left out. A reply whose characters from the second on begin with "OK" and
// end there, or begin with "ERRO", answers a command (a modem frames its
// answers CR LF text CR LF, so the first character is the LF).
class ModemReplyReader {
public:
    static constexpr char16_t kDLE = 16;
    static constexpr char16_t kCR = 13;

    // True when this character completed a reply that answers a command.
    bool feed(QChar c);
    // The reply rule alone.
    static bool answersCommand(const QString& reply);

private:
    QString reply_;
    bool skip_ = false;
};

} // namespace zolt::desktop
