#pragma once

#include <QString>
#include <QWidget>

class QStyleOptionGroupBox;

// A frame with a caption that looks like a group box. A group box repaints itself and
// everything inside it whenever its title changes; this frame repaints only the caption's
// strip, so a caption that counts along with a busy list leaves the list's drawing alone.
// The caption is plain text, never markup; it gets no keyboard shortcut, so it holds no '&'.
class CaptionedFrame : public QWidget {
    Q_OBJECT
public:
    explicit CaptionedFrame(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void initStyleOption(QStyleOptionGroupBox* option) const;

    QString caption_;
};
