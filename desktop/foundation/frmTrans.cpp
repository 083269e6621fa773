#include "desktop/foundation/frmTrans.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "ui_frmTrans.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::desktop {

frmTrans::frmTrans(QWidget* editor)
    : QDialog(editor,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmTrans>()) {
    ui_->setupUi(this);
    // Fixed English texts: the window reads left to right whatever the table says.
    setLayoutDirection(Qt::LeftToRight);
    // Read-only: drawn on the window colour, so it does not look like a box to type in.
    ui_->txtSrc->viewport()->setBackgroundRole(QPalette::Window);
    ui_->txtTrn->installEventFilter(this);
    ui_->txtTrn->setFocus();

    connect(ui_->cmdOK, &QPushButton::clicked, this, &frmTrans::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmTrans::cmdCancel_Click);
}

frmTrans::~frmTrans() = default;

void frmTrans::ShowEntry(const QString& code, const QString& category, const QString& source,
                         const QString& translation) {
    ui_->lblCode->setText(code);
    ui_->lblCat->setText(category);
    ui_->txtSrc->setPlainText(source);
    ui_->txtTrn->setPlainText(translation);
}

bool frmTrans::eventFilter(QObject* watched, QEvent* event) {
    // A translation is one line of its file: Enter accepts instead of breaking it.
    if (watched == ui_->txtTrn && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui_->cmdOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmTrans::cmdOK_Click() {
    // Saving writes all 1000 lines: over a target that could not be read it
    // would write empty texts in place of its own.
    if (!bTargetLoaded) {
        mdlFunctions::ShowMessage(QStringLiteral("The translation \"") + sTargetName +
                                      QStringLiteral("\" could not be read, so it cannot be saved."),
                                  false);
        return;
    }
    bool ok = false;
    const long n = ui_->lblCode->text().toLong(&ok);
    if (!ok || n < 1 || n > TextTable::kFileLines)
        return;
    QString text = ui_->txtTrn->toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    globals().gsTransLines[n] = text;
    mdlTrans::SaveTransFile(sTargetName);
    accept();
}

void frmTrans::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
