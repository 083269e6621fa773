// Moves, copies or deletes calls (or renames a folder) of the installation in ZOLT_HOME through the
// call store's own routines, or runs the recovery the programs run as they
// start; with ZOLT_TEST_CRASH_AT it dies at that step, as a crash would stop
// it, for the crash tests.
#include "calldata/CallMoves.h"
#include "calldata/mdlCalls.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString what = args.value(0);
    if (what == QLatin1String("recover")) {
        std::printf("%d\n", zolt::mdlCalls::RecoverCallChanges());
        return 0;
    }
    QList<int> numbers;
    for (const QString& n : args.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers << n.toInt();
    if ((what == QLatin1String("move") || what == QLatin1String("copy")) && args.size() == 4) {
        const auto moved =
            zolt::mdlCalls::MoveCalls(args[1], numbers, args[3], what == QLatin1String("copy"));
        return moved.placed == numbers.size() ? 0 : 1;
    }
    if (what == QLatin1String("rename") && args.size() == 3)
        return zolt::mdlCalls::RenameFolder(args[1], args[2]) ? 0 : 1;
    if (what == QLatin1String("delete") && args.size() == 3)
        return zolt::mdlCalls::DeleteCalls(args[1], numbers).size() == numbers.size() ? 0 : 1;
    std::fprintf(stderr,
                 "usage: call_mover move|copy SOURCE N,N.. DEST | delete FOLDER N,N.. | rename FOLDER NEW | "
                 "recover\n");
    return 2;
}
