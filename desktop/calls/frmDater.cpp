#include "desktop/calls/frmDater.h"

#include "common/Clock.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/WindowPlace.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <cmath>

namespace zolt::desktop {

namespace {

const QString kDater = QStringLiteral("Dater");

// Centred on the screen, reckoned in twips with the design size.
QPoint centred() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->geometry();
    const long left = std::lround((area.width() * double(kTwipsPerPixel) - frmDater::kDesignWidth) / 2);
    const long top = std::lround((area.height() * double(kTwipsPerPixel) - frmDater::kDesignHeight) / 2);
    return area.topLeft() + QPoint(twipsToPixels(left), twipsToPixels(top));
}

} // namespace

frmDater::frmDater(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      MonthCal1(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("frmDater"));
    MonthCal1->setObjectName(QStringLiteral("MonthCal1"));
    ApplyRTL(this);
    // The window has no caption of its own: it opens the call log's days.
    setWindowTitle(gsTextTable(125));

    Reg = appSettings(kDater);
    const QString left = Reg.text(QStringLiteral("Left"));
    const QString top = Reg.text(QStringLiteral("Top"));
    QPoint place = centred();
    if (!left.isEmpty() && !top.isEmpty()) {
        const QPoint kept(twipsToPixels(settingNumber(left)), twipsToPixels(settingNumber(top)));
        // A place no screen shows any more (a screen taken away) would hide the window.
        if (QGuiApplication::screenAt(kept))
            place = kept;
    }
    move(place);

    MonthCal1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate today = now().date();
    MonthCal1->setSelectedDate(today);
    QTextCharFormat todayFormat = MonthCal1->dateTextFormat(today);
    todayFormat.setFontWeight(QFont::Bold);
    todayFormat.setFontUnderline(true);
    MonthCal1->setDateTextFormat(today, todayFormat);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MonthCal1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setFocusProxy(MonthCal1);

    // A click on a day, or Enter on the day the keys moved to.
    connect(MonthCal1, &QCalendarWidget::clicked, this, &frmDater::MonthCal1_DateClick);
    connect(MonthCal1, &QCalendarWidget::activated, this, &frmDater::MonthCal1_DateClick);
}

frmDater::~frmDater() = default;

QString frmDater::DayFolderKey(const QDate& date) {
    return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

void frmDater::MonthCal1_DateClick(const QDate& date) {
    if (!date.isValid())
        return;
    const QString key = DayFolderKey(date);
    DesktopGlobals& g = globals();
    if (key == g.gsCurrentFolder)
        return;
    g.gsCurrentFolder = key;
    neighbour<MainWindow>().CreateCallsList(g.gsAppFolder + key);
}

void frmDater::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    saveWindowPlace(Reg, pos());
}

void frmDater::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmDater::keyPressEvent(QKeyEvent* event) {
    // Reaches here only when the calendar did not take the key (its year
    // box takes Escape while the year is being typed).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zolt::desktop
