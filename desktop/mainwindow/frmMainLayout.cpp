// The main window's arrangement: Form_Resize's formulas (in twips, see
// MainLayout), the splitter between the folder tree and the calls list, the
// top strip's height and the toolbar chevrons. The areas are placed by hand,
// mirrored when the window reads right to left.
#include "desktop/mainwindow/frmMain.h"

#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisReBar.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"

#include "ui_frmMain.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>

namespace zolt::desktop {

namespace {

// The busy mark's place on the status bar.
const QRect kProgressPlace(3840, 45, 2055, 300);

int heightOf(const QWidget* widget) {
    return widget->height() > 0 ? widget->height() : widget->sizeHint().height();
}

int twipsWidth(const QWidget* widget) {
    return pixelsToTwips(widget->sizeHint().width());
}

} // namespace

// The places the window's design gives, taken from the form as built.
void frmMain::captureDesignPlaces() {
    const auto keep = [this](QWidget* widget) { design_.insert(widget, pixelsToTwips(widget->geometry())); };
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->lblRings), static_cast<QWidget*>(ui_->cmbRings),
          static_cast<QWidget*>(ui_->lblGreets), static_cast<QWidget*>(ui_->chkGetMessages),
          static_cast<QWidget*>(ui_->lblTopPathMSG), ui_->cToolbarHost1, static_cast<QWidget*>(ui_->cSlider1),
          ui_->Picture1, static_cast<QWidget*>(ui_->lblTimeRun), static_cast<QWidget*>(ui_->Label2),
          static_cast<QWidget*>(ui_->lblLength), static_cast<QWidget*>(ui_->lblNoItems)})
        keep(widget);
    design_.insert(trlProgressBar1_, kProgressPlace);

    const auto area = [](const QWidget* widget) { return pixelsToTwips(widget->geometry()); };
    layout_.quickBar = area(ui_->picDefaultAnswering);
    layout_.daRings = area(ui_->picDA_Rings);
    layout_.daGreets = area(ui_->picDA_Greets);
    layout_.daRecMessage = area(ui_->picDA_RecMessage);
    layout_.cmbGreets = area(ui_->cmbGreets);
    layout_.hostGreets = area(ui_->tlbrHostCmbPlayerGRTN);
    layout_.caption = area(ui_->PicPlace);
    layout_.tree = area(ui_->trlTreeView1);
    layout_.grid = area(ui_->trlGrid1);
    layout_.player = area(ui_->PicPlayer);
    layout_.noItems = area(ui_->picNoItems);
    layout_.tree.setWidth(0);
}

QSize frmMain::windowTwips() const {
    return {pixelsToTwips(width()) + MainLayout::kFrameWidth,
            pixelsToTwips(height()) + MainLayout::kFrameHeight};
}

void frmMain::Form_Resize() {
    const QSize size = windowTwips();
    layout_.W = size.width();
    layout_.H = size.height();
    layout_.topStripHeight = pixelsToTwips(ui_->picSurface->y());
    layout_.statusBarHeight = pixelsToTwips(heightOf(ui_->trlStatusBar1));

    // The quick answering bar's panels are as wide as their captions need,
    // never narrower than designed.
    const QRect rings = design_.value(ui_->lblRings);
    const QRect ringsList = design_.value(ui_->cmbRings);
    ringsListPlace_ = QRect(std::max(ringsList.x(), rings.x() + twipsWidth(ui_->lblRings) + 60), 0,
                            std::max(ringsList.width(), twipsWidth(ui_->cmbRings)), 0);
    layout_.daRings.setWidth(std::max(1695, ringsListPlace_.x() + ringsListPlace_.width() + 120));
    layout_.daGreets.moveLeft(layout_.daRings.width() - 15);
    layout_.lblGreetsWidth = twipsWidth(ui_->lblGreets);
    layout_.cmbGreets.moveLeft(std::max(840, layout_.lblGreetsWidth + 60));
    // The host reaches past its panel by the greeting label's width and 180
    // twips (the formula's offset): its toolbar shows in full before that.
    if (tlbrCmbPlayerGRTN)
        layout_.hostGreets.setWidth(twipsWidth(tlbrCmbPlayerGRTN) + layout_.lblGreetsWidth + 180);
    const QRect check = design_.value(ui_->chkGetMessages);
    layout_.daRecMessage.setWidth(std::max(2655, check.x() + twipsWidth(ui_->chkGetMessages) + 120));

    layOutMainWindow(layout_);
    applyLayout();
}

void frmMain::SetDefaultAnsweringHeight(int twips) {
    if (twips >= 0)
        layout_.quickBar.setHeight(twips);
}

void frmMain::place(QWidget* widget, const QRect& twips) {
    QRect pixels = twipsToPixels(twips);
    const QWidget* parent = widget->parentWidget();
    if (parent && parent->isRightToLeft())
        pixels.moveLeft(parent->width() - pixels.x() - pixels.width());
    widget->setGeometry(pixels);
}

void frmMain::applyLayout() {
    // The areas are in the client area's twips; the surface starts below the top strip.
    const int surfaceTop = pixelsToTwips(ui_->picSurface->y());
    const auto area = [&](QWidget* widget, const QRect& twips) {
        place(widget, twips.translated(0, -surfaceTop));
    };
    const auto fixed = [&](QWidget* widget) { place(widget, design_.value(widget)); };

    area(ui_->picDefaultAnswering, layout_.quickBar);
    placeQuickBarControls();
    area(ui_->PicPlace, layout_.caption);
    const QRect caption = design_.value(ui_->lblTopPathMSG);
    place(ui_->lblTopPathMSG,
          QRect(caption.topLeft(),
                pixelsToTwips(QSize(ui_->lblTopPathMSG->sizeHint().width(), ui_->PicPlace->height()))));
    area(ui_->trlTreeView1, layout_.tree);
    area(ui_->trlGrid1, layout_.grid);
    // The strip ends at the window's edge, so that mirrored for right to left
    // its controls stay in view.
    QRect player = layout_.player;
    const int visible = pixelsToTwips(ui_->picSurface->width()) - player.x();
    if (visible > 0 && player.width() > visible)
        player.setWidth(visible);
    area(ui_->PicPlayer, player);
    if (cReBar2)
        cReBar2->setGeometry(0, 0, ui_->PicPlayer->width(), cReBar2->sizeHint().height());
    fixed(ui_->cToolbarHost1);
    fixed(ui_->cSlider1);
    // The times one after the other, each as wide as its text needs.
    int timesRight = 0;
    QList<QRect> times;
    for (QLabel* label : {ui_->lblTimeRun, ui_->Label2, ui_->lblLength}) {
        QRect place = design_.value(label);
        place.moveLeft(std::max(place.x(), timesRight));
        place.setWidth(std::max(place.width(), twipsWidth(label)));
        timesRight = place.x() + place.width() + 60;
        times.append(place);
    }
    QRect timesPanel = design_.value(ui_->Picture1);
    timesPanel.setWidth(std::max(timesPanel.width(), times.last().x() + times.last().width()));
    // Wider than designed, the panel stays inside the strip with a margin
    // (on either reading side).
    const int timesRoom = pixelsToTwips(ui_->PicPlayer->width()) - timesPanel.width() - 120;
    timesPanel.moveLeft(std::max(0, std::min(timesPanel.x(), timesRoom)));
    place(ui_->Picture1, timesPanel);
    place(ui_->lblTimeRun, times.at(0));
    place(ui_->Label2, times.at(1));
    place(ui_->lblLength, times.at(2));
    area(ui_->picNoItems, layout_.noItems);
    place(ui_->lblNoItems, QRect(QPoint(0, 0), layout_.noItems.size()));
    fixed(trlProgressBar1_);
    trlProgressBar1_->raise();
}

// The bar's controls at their designed distances across, centred down the bar.
void frmMain::placeQuickBarControls() {
    const int bar = layout_.quickBar.height();
    const auto across = [bar](QWidget* widget, int left, int width) {
        const int height = std::min(bar, pixelsToTwips(widget->sizeHint().height()));
        return QRect(left, (bar - height) / 2, width, height);
    };
    place(ui_->picDA_Rings, QRect(layout_.daRings.x(), 0, layout_.daRings.width(), bar));
    place(ui_->picDA_Greets, QRect(layout_.daGreets.x(), 0, layout_.daGreets.width(), bar));
    place(ui_->picDA_RecMessage, QRect(layout_.daRecMessage.x(), 0, layout_.daRecMessage.width(), bar));

    place(ui_->lblRings, across(ui_->lblRings, design_.value(ui_->lblRings).x(), twipsWidth(ui_->lblRings)));
    place(ui_->cmbRings, across(ui_->cmbRings, ringsListPlace_.x(), ringsListPlace_.width()));

    place(ui_->lblGreets, across(ui_->lblGreets, 0, layout_.lblGreetsWidth));
    place(ui_->cmbGreets, across(ui_->cmbGreets, layout_.cmbGreets.x(), layout_.cmbGreets.width()));
    const int hostHeight =
        std::max(360, tlbrCmbPlayerGRTN ? pixelsToTwips(tlbrCmbPlayerGRTN->sizeHint().height()) : 0);
    place(ui_->tlbrHostCmbPlayerGRTN, QRect(layout_.hostGreets.x(), (bar - std::min(bar, hostHeight)) / 2,
                                            layout_.hostGreets.width(), std::min(bar, hostHeight)));

    const QRect check = design_.value(ui_->chkGetMessages);
    place(ui_->chkGetMessages, across(ui_->chkGetMessages, check.x(), twipsWidth(ui_->chkGetMessages)));
}

void frmMain::Form_MouseMove(int button, int /*shift*/, int x, int y) {
    if (!inSplitterBand(layout_, y)) {
        ui_->picSurface->unsetCursor();
        return;
    }
    ui_->picSurface->setCursor(Qt::SizeHorCursor);
    if (button == 1 && x >= 0) {
        layout_.tree.setWidth(x);
        Form_Resize();
    }
}

void frmMain::picHolder_Resize() {
    if (!cReBar1)
        return;
    cReBar1->FitToParent();
    picHolder->setFixedHeight(cReBar1->RebarHeight());
}

void frmMain::cReBar1_HeightChanged(int newHeight) {
    if (picHolder && newHeight >= 0)
        picHolder->setFixedHeight(newHeight);
}

// What a band's chevron drops down: the menus or the buttons that do not fit,
// beside the chevron.
void frmMain::cReBar1_ChevronClick(int bandId, int left, int top, int right, int /*bottom*/) {
    const QString tag = cReBar1 ? cReBar1->BandTag(bandId) : QString();
    if (tag.isEmpty())
        return;
    const QPoint at = isRightToLeft() ? QPoint(left / kTwipsPerPixel - 1, top / kTwipsPerPixel)
                                      : QPoint(right / kTwipsPerPixel + 1, top / kTwipsPerPixel);
    if (tag == QStringLiteral("MenuBar")) {
        const QToolButton* chevron = cReBar1->Chevron(bandId);
        if (chevron && chevron->menu() && !chevron->menu()->isEmpty())
            chevron->menu()->popup(at);
    } else if (tag == QStringLiteral("Toolbar1") && cToolbar1_) {
        cToolbar1_->ShowChevron(at);
    }
}

} // namespace zolt::desktop
