#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/frmAbout.h"
#include "desktop/foundation/frmInfo.h"
#include "tests/desktop/gallery/Gallery.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zolt::desktop::gallery {

namespace {

std::unique_ptr<QWidget> infoBox(bool withCheckBox) {
    auto box = std::make_unique<frmInfo>();
    box->lblTitle->setText(gsTextTable(14));
    box->txtDetails->setPlainText(gsTextTable(15));
    box->chkDontShowAgain->setVisible(withCheckBox);
    return box;
}

std::unique_ptr<QWidget> slider() {
    auto host = std::make_unique<QWidget>();
    host->resize(320, 60);
    auto* layout = new QVBoxLayout(host.get());
    auto* s = new cSlider(host.get());
    s->setMax(100);
    s->setValue(35);
    s->setMinimumHeight(24);
    layout->addWidget(s);
    return host;
}

std::unique_ptr<QWidget> textBox(bool withBalloon) {
    auto host = std::make_unique<QWidget>();
    host->resize(360, withBalloon ? 150 : 60);
    auto* layout = new QVBoxLayout(host.get());
    auto* edit = new QLineEdit(host.get());
    layout->addWidget(edit);
    layout->addStretch();
    auto* cue = new cTextBoxXP(host.get());
    cue->setTextBox(edit);
    cue->setCueBanner(QStringLiteral("Caller number"));
    if (withBalloon) {
        cue->setBalloonTipTitle(QStringLiteral("Caller number"));
        cue->setBalloonTipText(QStringLiteral("Only digits, * and # are allowed."));
        cue->setBalloonTipIcon(cTextBoxXP::kIconWarning);
        cue->ShowBalloonTip();
    }
    return host;
}

} // namespace

std::vector<Shot> foundationShots() {
    return {
        {QStringLiteral("frmAbout"), [] { return std::unique_ptr<QWidget>(new frmAbout()); }},
        {QStringLiteral("frmInfo"), [] { return infoBox(false); }},
        {QStringLiteral("frmInfo-dont-show-again"), [] { return infoBox(true); }},
        {QStringLiteral("cSlider"), slider},
        {QStringLiteral("cTextBoxXP-cue"), [] { return textBox(false); }},
        {QStringLiteral("cTextBoxXP-balloon"), [] { return textBox(true); }},
    };
}

} // namespace zolt::desktop::gallery
