// The first start's last word, with the real answering service run as a
// process and then as the unit the stand-in manager starts: the program says
// it is ready to answer calls only when the service that runs reports its
// line open.

#include "desktop/foundation/mdlFunctions.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/support/Programs.h"

#include <QSignalSpy>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

class FirstStartProgramTest : public ProgramFixture {};

TEST_F(FirstStartProgramTest, SaysItIsReadyOnlyWithTheLineOpenAndSaysWhatHappenedOtherwise) {
    const struct {
        const char* name;
        const char* lineStat; // the owner's line state, as stored
        bool unitEndsAtOnce;
        long lastText;
        bool serviceMode; // afterwards
    } cases[] = {
        {"the line left open", "0", false, 396, true},
        {"the line the owner closed", "1", false, 994, true},
        // Its program says "This program must be started as a service." and
        // ends: the service runs as a process again, and answers.
        {"a unit whose service ends at once", "0", true, 396, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        globals().gbServiceMode = false;
        systemctl_.setUnitWithoutNotify(c.unitEndsAtOnce);
        RegistryRoutines reg = appSettings(QStringLiteral("Properties\\TabLineStat"));
        reg.SetRegistryValue(QStringLiteral("cmbLineStat"), QString::fromLatin1(c.lineStat));
        appSettings(QStringLiteral("Properties\\TabGeneral"))
            .SetRegistryValue(QStringLiteral("ChkRunAsProc"), QStringLiteral("0"));
        const qsizetype messagesBefore = answers_.messages().size();

        Program program;
        QSignalSpy said(&program.routine, &StartRoutine::balloonShown);
        systemctl_.setRunsUnit(true);
        appSettings().SetRegistryValue(QStringLiteral("First"), QStringLiteral("1"));
        start(program, QString(), 10);
        ASSERT_TRUE(
            zolt::test::waitUntil([&] { return !program.routine.isPreparing(); }, std::chrono::seconds(90)))
            << systemctl_.unitOutput().toStdString();

        QStringList texts;
        for (const QList<QVariant>& notice : said)
            texts << notice.at(0).toString();
        const QString title = globals().gsAppTitle;
        const QString ready = mdlFunctions::InsertParam(gsTextTable(396), title);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.last(), mdlFunctions::InsertParam(gsTextTable(c.lastText), title))
            << qPrintable(texts.join(QLatin1Char('|')));
        EXPECT_EQ(texts.contains(ready), c.lastText == 396) << qPrintable(texts.join(QLatin1Char('|')));
        // Never that it runs as a service when its service did not stay up.
        EXPECT_EQ(texts.contains(mdlFunctions::InsertParam(gsTextTable(394), title)), c.serviceMode)
            << qPrintable(texts.join(QLatin1Char('|')));
        EXPECT_EQ(globals().gbServiceMode, c.serviceMode);
        if (c.unitEndsAtOnce) {
            EXPECT_TRUE(systemctl_.unitOutput().contains(QStringLiteral("must be started as a service")))
                << systemctl_.unitOutput().toStdString();
            ASSERT_TRUE(zolt::test::waitUntil([&] { return answers_.messages().size() > messagesBefore; }));
            EXPECT_TRUE(answers_.messages().last().text.contains(QStringLiteral("ended as soon as")))
                << answers_.messages().last().text.toStdString();
        }
        program.window.ExitApp();
        systemctl_.stopUnit();
        ASSERT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }, std::chrono::seconds(30)));
        // The next case installs anew.
        QFile::remove(systemctl_.unitFolder() + QStringLiteral("/zoltsvc.service"));
        systemctl_.setLoadState(QStringLiteral("not-found"));
        systemctl_.setActiveState(QStringLiteral("inactive"));
    }
}

} // namespace
} // namespace zolt::desktop::test
