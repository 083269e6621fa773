/*
 * Tests the neighbour registry kept on the desktop globals. neighbour<T>() answers for an
 * interface T, and ScopedNeighbour registers an object for the length of its scope. With nothing
 * registered, each interface gives neutral answers: not loaded, null, zero or NOTHING, and its
 * void calls do nothing. A registered recording object receives each call until its scope ends,
 * and other interfaces stay unregistered.
 */
#include "desktop/foundation/DesktopGlobals.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using NeighboursTest = DesktopFixture;

TEST_F(NeighboursTest, AbsentNeighboursAnswerAsNotLoaded) {
    EXPECT_FALSE(neighbour<MainWindow>().IsLoaded());
    EXPECT_EQ(neighbour<MainWindow>().trlGrid1(), nullptr);
    EXPECT_EQ(neighbour<ServiceLink>().sCallStatus(), QStringLiteral("NOTHING"));
    EXPECT_FALSE(neighbour<ServiceLink>().SendLine(QStringLiteral("ON")));
    EXPECT_EQ(neighbour<CallViews>().FolderDataSize(QStringLiteral("\\Data\\Recycle\\")), 0);
    // Calls that change nothing are harmless.
    neighbour<ContactCard>().SetDefaultEvents();
    neighbour<AnsweringSettings>().GetOptions();
    neighbour<NotifySettings>().ShowEvents();
}

TEST_F(NeighboursTest, ARegisteredNeighbourIsCalledUntilItLeaves) {
    RecordingServiceLink link;
    link.sCallStatusAnswer = QStringLiteral("INCOME");
    {
        ScopedNeighbour<ServiceLink> registered(link);
        EXPECT_EQ(neighbour<ServiceLink>().sCallStatus(), QStringLiteral("INCOME"));
        neighbour<ServiceLink>().SetLineMode(2, QStringLiteral("4:00:00 PM"), QStringLiteral("8:00:00 AM"));
        // Another interface stays absent.
        EXPECT_FALSE(neighbour<MainWindow>().IsLoaded());
    }
    // The recorder logs each call by name, with its arguments joined by |.
    EXPECT_EQ(link.calls, QStringList({QStringLiteral("sCallStatus()"),
                                       QStringLiteral("SetLineMode(2|4:00:00 PM|8:00:00 AM)")}));
    // Once the scope has closed, the neutral answer comes back.
    EXPECT_EQ(neighbour<ServiceLink>().sCallStatus(), QStringLiteral("NOTHING"));
}

TEST_F(NeighboursTest, EachGlobalsInstanceKeepsItsOwnNeighbours) {
    RecordingCallViews views;
    ScopedNeighbour<CallViews> registered(views);
    // A second globals built on the same installation path starts with no neighbours, so a
    // registration belongs to one instance only.
    DesktopGlobals other(install_.path());
    EXPECT_TRUE(globals().neighbours.has<CallViews>());
    EXPECT_FALSE(other.neighbours.has<CallViews>());
}

} // namespace
} // namespace zolt::desktop::test
