/*
 * Builds a fixed-size dialog whose geometry is given in twips and converted to pixels. It holds
 * coloured panels, a title spread over several labels, the version from globals() and five
 * underlined link labels. The dialog filters the links' mouse events: moving over a link greys it
 * through highlight, moving over the dialog itself restores them all, and a left release inside a
 * link opens that link's address through openUrl_. aboutAddresses supplies the addresses from
 * build-time macros, and linkAddress maps each link label to one of them.
 */
#include "desktop/foundation/frmAbout.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/Twips.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrlQuery>

#include <algorithm>

namespace zolt::desktop {

namespace {

// Takes twips and converts the whole rect at once.
QRect twips(int left, int top, int width, int height) {
    return twipsToPixels(QRect(left, top, width, height));
}

QFont makeFont(const QString& family, qreal points, bool bold = false, bool underline = false) {
    // A family the system lacks is replaced by Qt with a substitute font.
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// WindowText is the palette role QLabel draws its text in.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// A label at a place in twips, sized to its text unless a size is given.
QLabel* label(QWidget* parent, const QString& text, int left, int top, const QFont& f, const QColor& color,
              int width = 0, int height = 0) {
    auto* l = new QLabel(text, parent);
    l->setFont(f);
    setTextColor(l, color);
    // With a width given, the height is used as well. Otherwise the label is placed and then sized
    // to its text in the font already set.
    if (width > 0)
        l->setGeometry(twips(left, top, width, height));
    else {
        l->move(twipsToPixels(left), twipsToPixels(top));
        l->adjustSize();
    }
    return l;
}

QLabel* panel(QWidget* parent, const QColor& color, int left, int top, int width, int height) {
    auto* l = new QLabel(parent);
    // The panel has no text, so without autoFillBackground its Window colour would never be
    // painted.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, color);
    l->setPalette(pal);
    l->setGeometry(twips(left, top, width, height));
    return l;
}

} // namespace

AboutAddresses aboutAddresses() {
    return {QStringLiteral(ZOLT_MAKER_URL), QStringLiteral(ZOLT_PRODUCT_URL), QStringLiteral(ZOLT_UPDATE_URL),
            QStringLiteral(ZOLT_SUPPORT_MAIL), QStringLiteral(ZOLT_COPYRIGHT)};
}

frmAbout::frmAbout(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(twipsToPixels(5790), twipsToPixels(4770));
    setMouseTracking(true);

    const QString tahoma = QStringLiteral("Tahoma");
    const AboutAddresses addresses = aboutAddresses();

    // The panels are made first because later siblings stack above earlier ones, so the white text
    // labels show on top of them.
    lblDescription = panel(this, QColor(128, 128, 0), 960, 840, 3885, 1770);
    lblInfo[8] = panel(this, QColor(192, 0, 0), 960, 660, 3885, 225);
    lblTitle = label(this, QStringLiteral("Brannock"), 600, 240, makeFont(tahoma, 18, true),
                     palette().color(QPalette::WindowText));
    // The product name spread over three lines.
    lblInfo[1] = label(this, QStringLiteral("Z"), 1080, 645, makeFont(tahoma, 27.75, true), Qt::white);
    lblInfo[0] = label(this, QStringLiteral("ol"), 1680, 1065, makeFont(tahoma, 27.75, true), Qt::white);
    lblInfo[3] = label(this, QStringLiteral("t"), 1080, 1485, makeFont(tahoma, 27.75, true), Qt::white);
    lblInfo[2] =
        label(this, QStringLiteral("Varnet Edition"), 1920, 2040, makeFont(tahoma, 15.75), Qt::white);
    const QFont dots = makeFont(QStringLiteral("Times New Roman"), 24);
    lblDotLine[0] = label(this, QStringLiteral(". . . ."), 480, 2040, dots, QColor(64, 64, 64));
    lblDotLine[1] = label(this, QStringLiteral(". . . . . ."), 3120, 360, dots, QColor(64, 64, 64));

    shpRect0 = new QFrame(this);
    shpRect0->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A plain 8-pixel box drawn in the palette's disabled text colour.
    shpRect0->setLineWidth(8);
    QPalette grey = shpRect0->palette();
    grey.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    shpRect0->setPalette(grey);
    shpRect0->setGeometry(twips(4560, 360, 615, 675));

    const QFont small = makeFont(tahoma, 8.25);
    // Texts follow the theme's text colour, so they read on a dark theme too.
    const QColor text = palette().color(QPalette::WindowText);
    lblVersion = label(this, QStringLiteral("Version:"), 720, 2865, small, text);
    lblVersionVal = label(this, globals().gsAppVersion, 1320, 2865, small, text);
    // The fallback for Tahoma can be wider than Tahoma: keep a gap after the label.
    lblVersionVal->move(std::max(lblVersionVal->x(), lblVersion->geometry().right() + 4), lblVersionVal->y());

    const QFont link = makeFont(tahoma, 8.25, false, true);
    lblProduct = label(this, QStringLiteral("Zolt - Varnet Edition Home Page"), 720, 3105, link, text);
    lblMailSupport = label(this, QStringLiteral("Support By Mail"), 720, 3360, link, text);
    lblCheckForNewVersion = label(this, QStringLiteral("Check For New Version"), 720, 3600, link, text);
    lblCopyright = label(this, addresses.copyright, 720, 3840, link, text);
    lblURL = label(this, addresses.home, 720, 4080, link, text);
    for (QLabel* l : links()) {
        // Mouse tracking makes MouseMove arrive with no button held, and the filter lets the
        // dialog handle each link's events.
        l->setCursor(Qt::PointingHandCursor);
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
    // Starts with every link in the plain colour.
    highlight(nullptr);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setGeometry(twips(3840, 4320, 1260, 345));
    // As the default button, OK is pressed by Enter.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    // Load: the main window's icon.
    setWindowIcon(mainWindow ? mainWindow->windowIcon() : programIcon());
    // Centred only after the fixed size is set, so the centring uses the final size.
    centreDialog(this, nullptr, false);
}

QList<QLabel*> frmAbout::links() const {
    return {lblProduct, lblMailSupport, lblCheckForNewVersion, lblCopyright, lblURL};
}

QUrl frmAbout::linkAddress(const QLabel* link) const {
    const AboutAddresses addresses = aboutAddresses();
    if (link == lblProduct)
        return QUrl(addresses.product);
    if (link == lblURL || link == lblCopyright)
        return QUrl(addresses.home);
    if (link == lblCheckForNewVersion) {
        QUrl url(addresses.update);
        // A query built from the URL keeps any items already in it; CurVer is appended.
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("CurVer"), globals().gsAppVersion);
        url.setQuery(query);
        return url;
    }
    if (link == lblMailSupport)
        return QUrl(QStringLiteral("mailto:") + addresses.supportMail +
                    QStringLiteral("?subject=Support from Zolt 2.0 - VE"));
    // Any other label gets an invalid QUrl, which Link_Click skips.
    return QUrl();
}

void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::Link_Click(QLabel* link) {
    const QUrl url = linkAddress(link);
    // Nothing happens for an invalid address or an empty opener.
    if (url.isValid() && openUrl_)
        openUrl_(url);
}

void frmAbout::highlight(QLabel* hovered) {
    // The hovered link takes the Dark colour; every other link takes ButtonText.
    const QColor plain = palette().color(QPalette::ButtonText);
    const QColor greyed = palette().color(QPalette::Dark);
    for (QLabel* l : links())
        setTextColor(l, l == hovered ? greyed : plain);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<QLabel*>(watched);
    // Events of objects other than the five links go to the base filter.
    if (!link || !links().contains(link))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        highlight(link);
        // Consuming the move keeps it from reaching the dialog, whose mouseMoveEvent would clear
        // the highlight again.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The release must land inside the label, so pressing, dragging off and releasing opens
        // nothing; the release is consumed either way.
        if (e->button() == Qt::LeftButton && link->rect().contains(e->position().toPoint()))
            Link_Click(link);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::mouseMoveEvent(QMouseEvent* event) {
    // The dialog has mouse tracking, so any move over its background clears the highlight.
    highlight(nullptr);
    QDialog::mouseMoveEvent(event);
}

} // namespace zolt::desktop
