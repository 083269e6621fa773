/*
 * Builds a fixed-size information dialog whose positions and sizes are all given in twips and
 * turned into pixels: a painted notice picture, a bold title, a scrolling text, a hidden check box
 * and a default OK button. The constructor lays these out, takes the button and check box texts
 * from the text table and centres the box. OK writes the check box state to the settings value
 * named by sReg and then closes.
 */
#include "desktop/foundation/frmInfo.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/mdlTrans.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::desktop {

namespace {

// Takes a designer rectangle in twips and returns it in pixels, so each geometry below keeps the
// layout's twip numbers.
QRect twips(int left, int top, int width, int height) {
    return twipsToPixels(QRect(left, top, width, height));
}

// A blue circular sign with a white exclamation mark.
QPixmap notice(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    // Inset by one pixel: for side 48 the circle spans 1 to 47, so the antialiased edge stays
    // inside the pixmap.
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    p.setBrush(Qt::white);
    const qreal s = side;
    // Bar and dot are both centred on s/2: for side 48 the bar starts at x 21.12 and is 5.76 wide,
    // and the dot starts at 20.64 and is 6.72 wide.
    p.drawRoundedRect(QRectF(s * 0.44, s * 0.18, s * 0.12, s * 0.44), s * 0.05, s * 0.05);
    p.drawEllipse(QRectF(s * 0.43, s * 0.68, s * 0.14, s * 0.14));
    return pixmap;
}

} // namespace

frmInfo::frmInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Image1(new QLabel(this)), lblTitle(new QLabel(this)), txtDetails(new QPlainTextEdit(this)),
      chkDontShowAgain(new QCheckBox(this)), cmdOK(new QPushButton(this)) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QString());
    setFixedSize(twipsToPixels(6000), twipsToPixels(4005));
    // A white box on a light theme; on a dark one the theme's own text
    // background, so the title stays readable.
    QPalette white = palette();
    white.setColor(QPalette::Window, white.color(QPalette::Base));
    white.setColor(QPalette::WindowText, white.color(QPalette::Text));
    setPalette(white);
    setAutoFillBackground(true);

    Image1->setGeometry(twips(4800, 120, 720, 720));
    // Drawn after setGeometry, since the picture's side is the label's width in pixels.
    Image1->setPixmap(notice(Image1->width()));

    QFont bold(QStringLiteral("Tahoma"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->setGeometry(twips(120, 720, 4485, 300));

    txtDetails->setGeometry(twips(120, 1080, 5775, 2175));
    txtDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    chkDontShowAgain->move(twipsToPixels(240), twipsToPixels(3480));
    chkDontShowAgain->setAutoFillBackground(true);
    chkDontShowAgain->hide();

    cmdOK->setGeometry(twips(4560, 3480, 1215, 375));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmInfo::cmdOK_Click);

    // Load.
    ApplyRTL(this);
    cmdOK->setText(gsTextTable(11));
    chkDontShowAgain->setText(gsTextTable(431));
    // The check box was only moved, so its size comes from the text just set.
    chkDontShowAgain->adjustSize();
    centreDialog(this, nullptr, false);
}

void frmInfo::cmdOK_Click() {
    // The value is "1" or "0" and is written whether or not the check box was shown; OK closes
    // with accept either way.
    if (!sReg.isEmpty()) {
        RegistryRoutines settings = appSettings();
        settings.SetRegistryValue(sReg,
                                  chkDontShowAgain->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    accept();
}

} // namespace zolt::desktop
