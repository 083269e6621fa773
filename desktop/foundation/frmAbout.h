#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace zolt::desktop {

// The maker's addresses, set when the program is built.
struct AboutAddresses {
    QString home;
    QString product;
    QString update;
    QString supportMail;
    QString copyright;
};
AboutAddresses aboutAddresses();

// The About box: product name, version and the maker's links. Shown modal
// from the main window, whose icon it takes.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* mainWindow = nullptr);

    // Opens an address; the shell by default. A failure leaves the box open.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    // The address a link label opens; empty for any other widget.
    QUrl linkAddress(const QLabel* link) const;

    QLabel* lblTitle;
    QLabel* lblInfo[9] = {};
    QLabel* lblDescription;
    QLabel* lblDotLine[2] = {};
    QFrame* shpRect0;
    QLabel* lblVersion;
    QLabel* lblVersionVal;
    QLabel* lblProduct;
    QLabel* lblMailSupport;
    QLabel* lblCheckForNewVersion;
    QLabel* lblCopyright;
    QLabel* lblURL;
    QPushButton* cmdOK;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void cmdOK_Click();
    void Link_Click(QLabel* link);
    // Greys the link under the mouse and shows the others plain; nullptr shows all plain.
    void highlight(QLabel* hovered);
    QList<QLabel*> links() const;

    std::function<bool(const QUrl&)> openUrl_;
};

} // namespace zolt::desktop
