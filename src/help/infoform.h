#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>

class QLabel;
class QPushButton;
class ShellOpener;

// The About box: program name, version and description, a pointer to the maker's web site, and
// links to ask the site for a newer version and to write a mail to the maker. Not modal: the
// main window and a running session go on while it is open. It deletes itself when closed.
class InfoForm : public QDialog {
    Q_OBJECT
public:
    InfoForm(ShellOpener& opener, QWidget* parent = nullptr);

    // Places the box on the given screen (pixels) and fills its caption and text. The box is
    // centred with its frame (title bar and borders). Before the box is first shown its frame
    // is not known yet: expectedFrame stands in for it (the main window's frame, say), and once
    // the window manager has framed the box, it is placed again by its own frame.
    void Load(const QRect& screen, const QMargins& expectedFrame = {});

    // The frame around a window's client area, as far as it is known (none before the window
    // has been shown).
    static QMargins FrameOf(const QWidget* window);

    // The box's placement and texts, as help/infobox.h has them.
    static QPoint PlacementOn(const QRect& screen, const QSize& clientSize, const QMargins& frame);
    static QString BracketedVersion();
    static QString BracketedVersion(int major, int minor, int revision);
    static QString InfoText(const QString& bracketedVersion);
    static QString MailLink(const QString& bracketedVersion, const QString& systemVersion);

    // Client size in twips.
    static constexpr int DesignClientWidth = 9405;
    static constexpr int DesignClientHeight = 5775;

protected:
    bool event(QEvent* event) override;

private:
    void ButtonClicked(int index);
    QPushButton* addLinkButton(int index, int top, QWidget* frame);
    QLabel* addCaption(int index, const QString& caption, int top, QPushButton* buddy,
                       QWidget* frame);

    ShellOpener& opener_;
    QLabel* image1_;
    QLabel* label_;
    QRect screen_;               // the screen the box was placed on
    QMargins placedFrame_;       // the frame the placement counted with
    bool awaitingFrame_ = false; // placed before its frame was known
};

namespace Help {

// The info button: shows the owner's About box, creating and placing it when none is open,
// otherwise only bringing it to the front. The box is a child of owner.
InfoForm* ShowInfoForm(QWidget* owner, ShellOpener& opener);

} // namespace Help
