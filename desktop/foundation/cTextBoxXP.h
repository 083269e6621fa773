#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QTimer;

namespace zolt::desktop {

// A speech-bubble hint under a text box: icon, bold title and text. It closes
// when clicked, when the box's text is edited, on HideBalloonTip, or after a
// while; it goes with its text box.
class BalloonTip : public QFrame {
    Q_OBJECT
public:
    static constexpr int kShownMs = 10000;

    BalloonTip(QLineEdit* box, const QString& title, const QString& text, long icon);

    QString title() const;
    QString text() const;
    long icon() const { return icon_; }
    // Places it under the box and shows it.
    void popUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QLineEdit> box_;
    QLabel* iconLabel_;
    QLabel* titleLabel_;
    QLabel* textLabel_;
    QTimer* timer_;
    long icon_;
};

// Gives one text box a cue banner and balloon tips. Binding sends nothing: a
// cue banner set before binding (or before rebinding to another box) reaches
// the box only when CueBanner is written again.
class cTextBoxXP : public QObject {
    Q_OBJECT
public:
    // Balloon icon codes.
    static constexpr long kIconNone = 0;
    static constexpr long kIconInfo = 1;
    static constexpr long kIconWarning = 2;
    static constexpr long kIconError = 3;

    explicit cTextBoxXP(QObject* parent = nullptr);

    // The write-only TextBox property.
    void setTextBox(QLineEdit* box);

    QString CueBanner() const { return cueBanner_; }
    void setCueBanner(const QString& text);
    QString BalloonTipTitle() const { return balloonTitle_; }
    void setBalloonTipTitle(const QString& text) { balloonTitle_ = text; }
    QString BalloonTipText() const { return balloonText_; }
    void setBalloonTipText(const QString& text) { balloonText_ = text; }
    long BalloonTipIcon() const { return balloonIcon_; }
    void setBalloonTipIcon(long icon) { balloonIcon_ = icon; }

    // Shows a balloon with the title, text and icon as they are now; replaces
    // a balloon the bound box already shows. No effect while unbound.
    void ShowBalloonTip();
    // Hides the bound box's balloon.
    void HideBalloonTip();

    // The balloon the bound box shows now, nullptr when none.
    BalloonTip* balloon() const;

private:
    QPointer<QLineEdit> box_;
    QString cueBanner_;
    QString balloonTitle_;
    QString balloonText_;
    long balloonIcon_ = kIconNone;
};

} // namespace zolt::desktop
